/*
 * Runs the commands that edit the post-processing settings against the fixture's app handle and
 * compares each outcome with its exact message. The state is then read back afresh from the
 * settings, and for API keys from the secret store too. Several tests build up the record step by
 * step, so their later checks depend on what the earlier calls left there. One test edits the same
 * record from eight threads to show that no change is lost, and the last one exercises the
 * fallback used when the cloud model list cannot be fetched.
 */
#include "commands/post_processing/post_processing_commands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "dictation/post_processing_fixture.h"
#include "settings/builtin_post_process.h"
#include "support/log_capture.h"

namespace brindlow::commands::post_processing {
namespace {

using dictation::post_processing_tests::PostProcessingFixture;

// Stands in for the shortcut backend and writes down each call before deciding its outcome, so
// attempts that fail are listed too. Setting fail makes both operations return an error.
class RecordingRegistrar final : public ShortcutRegistrar {
 public:
  Result<void> register_shortcut(const shell::AppHandle&, const settings::ShortcutBinding& b) override {
    calls.push_back("register " + b.id);
    return fail ? Result<void>(err("backend not ready")) : ok();
  }
  Result<void> unregister_shortcut(const shell::AppHandle&, const settings::ShortcutBinding& b) override {
    calls.push_back("unregister " + b.id);
    return fail ? Result<void>(err("backend not ready")) : ok();
  }
  std::vector<std::string> calls;
  bool fail = false;
};

// Inheriting the fixture, instead of holding it as a member, lets the tests use its app, clock and
// secret store by their plain names.
class ConfigCommandsTest : public ::testing::Test, protected PostProcessingFixture {
 protected:
  // Fetches the settings again on each call, so a check after a command does not look at an old
  // copy.
  settings::AppSettings read() const { return settings::get_settings(app); }
  // Calls read() while the object is still being built. That works because base classes are
  // constructed before members, so app already exists.
  const std::string cloud_label = read().post_process_providers.at(0).label;
};

// Reduces an outcome to one string, "ok" or the error, so that a check covers both success and the
// exact wording. For Result<void> this overload is preferred over the template, which serves the
// commands that return a value.
std::string command_message(const Result<void>& r) { return r.is_err() ? r.error() : "ok"; }
template <class T>
std::string command_message(const Result<T>& r) {
  return r.is_err() ? r.error() : "ok";
}

TEST(CustomBaseUrl, OnlyHttpsOrPlainLoopback) {
  const std::pair<const char*, bool> cases[] = {
      {"https://api.example.com/v1", true},
      {"http://localhost", true},
      {"http://localhost:11434/v1", true},
      {"http://127.0.0.1:8788", true},
      {"http://127.0.0.1/v1", true},
      {"http://192.168.1.5:8080/v1", false},
      {"http://localhost.evil.example", false},
      {"http://127.0.0.1.nip.io", false},
      {"http://localhost:1@evil.example", false},
      {"http://user@localhost/v1", false},
      {"http://localhost:/v1", false},
      {"http://localhost?x=1", false},
      {"HTTPS://api.example.com", false},
      {"api.example.com", false},
      {"ftp://localhost", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(is_allowed_custom_base_url(url), allowed) << url;
}

TEST_F(ConfigCommandsTest, ProviderCommandsCheckTheProviderFirst) {
  // The fixture's record has no provider called "custom", so even an https URL ends in the lookup
  // error.
  EXPECT_EQ(command_message(change_post_process_base_url_setting(app, "custom", "https://x")),
            "Provider 'custom' not found");
  // The text is no URL at all, yet the answer is about editing: whether the provider allows a
  // change is decided before the URL is looked at.
  EXPECT_EQ(command_message(change_post_process_base_url_setting(app, "brindlow-cloud", "not a url")),
            "Provider '" + cloud_label + "' does not allow editing the base URL");
  EXPECT_EQ(command_message(change_post_process_model_setting(app, "nope", "m")), "Provider 'nope' not found");
  EXPECT_EQ(command_message(change_post_process_model_setting(app, "brindlow-cloud", "qwen/qwen3-32b")), "ok");
  EXPECT_EQ(read().post_process_models.at("brindlow-cloud"), "qwen/qwen3-32b");
  EXPECT_EQ(command_message(set_post_process_provider(app, "nope")), "Provider 'nope' not found");
  EXPECT_EQ(command_message(set_post_process_provider(app, "")), "ok");
}

TEST_F(ConfigCommandsTest, ApiKeyGoesToTheSecureStoreFromTheMainWindowOnly) {
  // Both the window and the provider are wrong here. The window error must win, so a window
  // without access learns nothing about which providers exist.
  EXPECT_EQ(command_message(change_post_process_api_key_setting(app, "recording_overlay", "nope", "k")),
            "Secure settings command is not available from this window");
  EXPECT_EQ(command_message(change_post_process_api_key_setting(app, "main", "nope", "k")), "Provider 'nope' not found");
  EXPECT_EQ(command_message(change_post_process_api_key_setting(app, "main", "brindlow-cloud", "sk-live")), "ok");
  const std::string account = security::post_process_api_key_account("brindlow-cloud");
  EXPECT_EQ(secure->get_secret_value(account), "sk-live");
  EXPECT_EQ(read().post_process_api_keys.at("brindlow-cloud"), "sk-live");  // filled from the store when read
  // A key made of blanks deletes the stored secret instead of saving the blanks.
  EXPECT_EQ(command_message(change_post_process_api_key_setting(app, "main", "brindlow-cloud", "  ")), "ok");
  EXPECT_FALSE(secure->get_secret_value(account));
}

TEST_F(ConfigCommandsTest, SwitchStoresFirstAndIgnoresTheShortcutOutcome) {
  auto registrar = std::make_shared<RecordingRegistrar>();
  // Each shortcut call will now fail, and the switch must still report "ok" and keep its new value
  // in both directions.
  registrar->fail = true;
  app.manage<ShortcutRegistrar>(registrar);
  EXPECT_EQ(command_message(change_post_process_enabled_setting(app, true)), "ok");
  EXPECT_TRUE(read().post_process_enabled);
  EXPECT_EQ(command_message(change_post_process_enabled_setting(app, false)), "ok");
  EXPECT_FALSE(read().post_process_enabled);
  // The failed calls are in this list as well, which shows that the shortcut was attempted and its
  // error dropped, not that the step was skipped.
  EXPECT_EQ(registrar->calls, (std::vector<std::string>{"register transcribe_with_post_process",
                                                        "unregister transcribe_with_post_process"}));
}

TEST_F(ConfigCommandsTest, Prompts) {
  auto first = add_post_process_prompt(app, *clock, "One", "Do one");
  auto second = add_post_process_prompt(app, *clock, "Two", "Do two");  // same millisecond
  ASSERT_TRUE(first.is_ok() && second.is_ok());
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock->system_now().time_since_epoch());
  // The id is built from the clock's milliseconds. The second prompt would get the same one, so
  // the command has to make it different.
  EXPECT_EQ(first->id, "prompt_" + std::to_string(ms.count()));
  EXPECT_NE(first->id, second->id);

  EXPECT_EQ(command_message(update_post_process_prompt(app, "nope", "n", "p")), "Prompt with id 'nope' not found");
  EXPECT_EQ(command_message(update_post_process_prompt(app, second->id, "Two!", "Do two!")), "ok");
  EXPECT_EQ(command_message(set_post_process_selected_prompt(app, "nope")), "Prompt with id 'nope' not found");
  // Selecting the second prompt prepares the deletion below, which must then move the selection
  // elsewhere.
  EXPECT_EQ(command_message(set_post_process_selected_prompt(app, second->id)), "ok");

  // Deleting the selected prompt selects the first remaining one.
  const auto before = read().post_process_prompts;
  EXPECT_EQ(command_message(delete_post_process_prompt(app, "nope")), "Prompt with id 'nope' not found");
  EXPECT_EQ(command_message(delete_post_process_prompt(app, second->id)), "ok");
  const auto after = read();
  EXPECT_EQ(after.post_process_prompts.size(), before.size() - 1);
  EXPECT_EQ(after.post_process_selected_prompt_id, after.post_process_prompts.front().id);
  // The settings are read again in every round because each deletion changes the list. The ASSERT
  // also ends the loop when a deletion is refused; otherwise the size would stop shrinking and the
  // loop would never finish.
  while (read().post_process_prompts.size() > 1)
    ASSERT_EQ(command_message(delete_post_process_prompt(app, read().post_process_prompts.back().id)), "ok");
  // With one prompt left, the last-prompt rule comes before the id check.
  EXPECT_EQ(command_message(delete_post_process_prompt(app, "nope")), "Cannot delete the last prompt");
  EXPECT_EQ(command_message(delete_post_process_prompt(app, read().post_process_prompts.front().id)),
            "Cannot delete the last prompt");
}

// Eight threads make 40 attempts to add a prompt, more than the 24 the record may hold, so some
// must be refused. Which ones depends on timing, so the test checks totals and not individual
// outcomes.
TEST_F(ConfigCommandsTest, ConcurrentEditsAreEachKeptOrRefused) {
  const std::size_t initial = read().post_process_prompts.size();
  constexpr int THREADS = 8;
  constexpr int ADDS = 5;
  std::atomic<int> added{0};
  std::atomic<int> refused{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    // The thread number is captured by value because the loop goes on changing t while the thread
    // runs. Everything else is shared by reference and outlives the threads, which are joined
    // before the test ends.
    threads.emplace_back([&, t] {
      for (int i = 0; i < ADDS; ++i) {
        auto outcome = add_post_process_prompt(app, *clock, "P" + std::to_string(t), "Do " + std::to_string(i));
        if (outcome.is_ok()) {
          ++added;
        } else {
          // The limit is the one acceptable reason for a refusal; an error caused by two edits
          // colliding would fail here.
          EXPECT_EQ(outcome.error(), "At most 24 prompts can be saved");
          ++refused;
        }
      }
      // Each thread also edits the one record field every other thread edits.
      EXPECT_EQ(command_message(change_post_process_model_setting(app, "brindlow-cloud", "m" + std::to_string(t))),
                "ok");
    });
  }
  for (auto& thread : threads) thread.join();
  const auto after = read();
  // Every success is in the record: no edit replaced another's.
  EXPECT_EQ(after.post_process_prompts.size(), initial + static_cast<std::size_t>(added.load()));
  // Additions must fill the list exactly to the limit. Checking the limit outside the step that
  // writes could let two threads both take the last place.
  EXPECT_EQ(after.post_process_prompts.size(), std::min<std::size_t>(PROMPTS_MAX_COUNT, initial + THREADS * ADDS));
  EXPECT_EQ(added + refused, THREADS * ADDS);
  // Prompts added within one millisecond start from the same id, so a set as large as the list
  // proves that each was given its own.
  std::set<std::string> ids;
  for (const auto& prompt : after.post_process_prompts) ids.insert(prompt.id);
  EXPECT_EQ(ids.size(), after.post_process_prompts.size());
}

TEST_F(ConfigCommandsTest, TextsAndListsAreBoundedWhereTheyEnterTheRecord) {
  const std::size_t actions_before = read().post_process_actions.size();
  // Bytes as JSON writes them: a quote takes two.
  const std::string longest_prompt(PROMPT_MAX_BYTES / 2, '"');
  const std::string too_long_prompt = longest_prompt + "x";
  const std::string long_model(MODEL_NAME_MAX_BYTES + 1, 'm');
  const std::string long_name(NAME_MAX_BYTES + 1, 'n');
  struct Case {
    const char* what;
    // Holding the calls as functions delays them until the loop runs, so they happen in table
    // order and not while the table is being built.
    std::function<std::string()> call;
    const char* message;
  };
  const Case cases[] = {
      {"prompt at the bound", [&] { return command_message(add_post_process_prompt(app, *clock, "n", longest_prompt)); },
       "ok"},
      {"prompt past it", [&] { return command_message(add_post_process_prompt(app, *clock, "n", too_long_prompt)); },
       "Prompt exceeds the 4096 byte limit"},
      {"prompt name", [&] { return command_message(add_post_process_prompt(app, *clock, long_name, "p")); },
       "Prompt name exceeds the 128 byte limit"},
      {"updated prompt",
       [&] {
         return command_message(
             update_post_process_prompt(app, read().post_process_prompts.front().id, "n", too_long_prompt));
       },
       "Prompt exceeds the 4096 byte limit"},
      {"model", [&] { return command_message(change_post_process_model_setting(app, "brindlow-cloud", long_model)); },
       "Model name exceeds the 256 byte limit"},
      {"action prompt",
       [&] { return command_message(add_post_process_action(app, 3, "a", too_long_prompt, std::nullopt, std::nullopt)); },
       "Prompt exceeds the 4096 byte limit"},
      {"action model",
       [&] {
         return command_message(add_post_process_action(app, 3, "a", "p", long_model, std::nullopt));
       },
       "Model name exceeds the 256 byte limit"},
      {"saved model label",
       [&] { return command_message(add_saved_processing_model(app, "brindlow-cloud", "m", long_name)); },
       "Model label exceeds the 128 byte limit"},
      {"control bytes count as written",
       [&] { return command_message(add_post_process_prompt(app, *clock, std::string(22, '\x01'), "p")); },
       "Prompt name exceeds the 128 byte limit"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.message) << c.what;
  // A refused edit leaves the record as it was.
  EXPECT_EQ(read().post_process_prompts.back().prompt, longest_prompt);
  EXPECT_EQ(read().post_process_actions.size(), actions_before);

  // Starts at the current count and adds until the list is full. The number in the model name
  // keeps the entries distinct, since saving the same model twice is refused.
  for (std::size_t i = read().saved_processing_models.size(); i < SAVED_MODELS_MAX_COUNT; ++i)
    ASSERT_EQ(command_message(add_saved_processing_model(app, "brindlow-cloud", "m" + std::to_string(i), "l")), "ok");
  EXPECT_EQ(command_message(add_saved_processing_model(app, "brindlow-cloud", "one-more", "l")),
            "At most 32 models can be saved");
}

TEST_F(ConfigCommandsTest, ActionsAndSavedModels) {
  // 0 and 10 are the nearest values outside the permitted range of 1 to 9.
  EXPECT_EQ(command_message(add_post_process_action(app, 0, "n", "p", std::nullopt, std::nullopt)),
            "Action key must be between 1 and 9");
  EXPECT_EQ(command_message(add_post_process_action(app, 10, "n", "p", std::nullopt, std::nullopt)),
            "Action key must be between 1 and 9");
  // A model of blanks is stored as no model at all, so the action does not carry an unusable name.
  auto added = add_post_process_action(app, 8, "Mine", "Do it", std::string("   "), std::nullopt);
  ASSERT_TRUE(added.is_ok()) << added.error();
  EXPECT_FALSE(added->model);
  EXPECT_FALSE(added->provider_id);
  EXPECT_EQ(command_message(add_post_process_action(app, 8, "Again", "p", std::nullopt, std::nullopt)),
            "Action with key 8 already exists");
  EXPECT_EQ(command_message(update_post_process_action(app, 42, "n", "p", std::nullopt, std::nullopt)),
            "Action with key 42 not found");
  EXPECT_EQ(command_message(delete_post_process_action(app, 42)), "Action with key 42 not found");

  // Sets up three actions around the model that is deleted later: key 6 has the same provider and
  // model, key 7 shares the provider but has the shorter name "qwen3", and key 8 has the same
  // model under another provider. Only key 6 may be affected.
  ASSERT_EQ(command_message(add_post_process_action(app, 6, "A", "p", std::string("qwen3:0.6b"), std::string("ollama"))),
            "ok");
  ASSERT_EQ(command_message(add_post_process_action(app, 7, "B", "p", std::string("qwen3"), std::string("ollama"))), "ok");
  ASSERT_EQ(command_message(update_post_process_action(app, 8, "Mine", "p", std::string("qwen3:0.6b"),
                                                  std::string("custom"))),
            "ok");
  auto saved = add_saved_processing_model(app, "ollama", "qwen3:0.6b", "Small");
  ASSERT_TRUE(saved.is_ok());
  // The id is the provider, a colon and the model. The model name contains a colon of its own, so
  // just the first one separates the two parts.
  EXPECT_EQ(saved->id, "ollama:qwen3:0.6b");
  // Provider and model decide whether an entry is a duplicate, so a new label does not help. The
  // message quotes the label just given, not the stored one.
  EXPECT_EQ(command_message(add_saved_processing_model(app, "ollama", "qwen3:0.6b", "Small again")),
            "Model 'Small again' is already saved");
  EXPECT_EQ(command_message(delete_saved_processing_model(app, "ollama:none")), "Saved model 'ollama:none' not found");
  EXPECT_EQ(command_message(delete_saved_processing_model(app, "ollama:qwen3:0.6b")), "ok");
  const auto s = read();
  EXPECT_TRUE(s.saved_processing_models.empty());
  for (const auto& action : s.post_process_actions) {
    if (action.key == 6) {
      // Deleting the saved model clears model and provider together, so no action is left with
      // half a choice, and the action itself stays with its name.
      EXPECT_FALSE(action.model);
      EXPECT_FALSE(action.provider_id);
      EXPECT_EQ(action.name, "A");
    }
    if (action.key == 7) {
      EXPECT_EQ(action.model, "qwen3");
    }
    if (action.key == 8) {
      EXPECT_EQ(action.provider_id, "custom");
    }
  }
  EXPECT_EQ(command_message(delete_post_process_action(app, 8)), "ok");
}

TEST_F(ConfigCommandsTest, CloudModelListNeedsSignInAndFallsBack) {
  EXPECT_EQ(command_message(fetch_post_process_models(app, "nope")), "Provider 'nope' not found");
  EXPECT_EQ(command_message(fetch_post_process_models(app, "brindlow-cloud")),
            "Sign in to Brindlow Cloud to list available cloud models.");
  // A token made of blanks counts as not being signed in.
  sign_in("   ");
  EXPECT_EQ(command_message(fetch_post_process_models(app, "brindlow-cloud")),
            "Sign in to Brindlow Cloud to list available cloud models.");
  sign_in("account-token");
  // Starts after signing in, so it captures what the fetch itself logs.
  testing::LogCapture logs;
  // The fetch of the cloud list fails in this test, as the log check below confirms, and the
  // command still succeeds by returning the built-in list.
  auto listed = fetch_post_process_models(app, "brindlow-cloud");
  ASSERT_TRUE(listed.is_ok()) << listed.error();
  EXPECT_EQ(*listed, settings::known_brindlow_cloud_models());
  EXPECT_EQ(listed->size(), 5u);
  EXPECT_TRUE(logs.contains("Brindlow Cloud model discovery failed ("));
  // The failure is logged with a reason, and that reason must not contain the account token.
  EXPECT_FALSE(logs.contains("account-token"));
}

}  // namespace
}  // namespace brindlow::commands::post_processing
