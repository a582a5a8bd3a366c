#include "dictation/post_processing.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>

#include <nlohmann/json.hpp>

#include "llm/llm_client.h"
#include "insertion/insertion_dispatch.h"
#include "text/dictionary.h"
#include "text/post_processing_prompts.h"
#include "observability/telemetry.h"
#include "text/vocabulary/voice_profile.h"
#include "shell/fake/fake_shell.h"
#include "support/fake_clock.h"
#include "support/llm_stand_in.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace brindlow::dictation::post_processing {
namespace {

using context::AppContextCategory;
using context::AppTranscriptionContext;
namespace prompts = text::post_processing;

// Counts the stops, which lets a test tell a dictation that reached the language-model step from
// one that bypassed it.
class RecordingLocalServer final : public LocalLlmServer {
 public:
  void shutdown() override { ++stops; }
  int stops = 0;
};

// Reports operation 7 as the active one, the same id that run() puts in its input, and keeps each
// lifecycle transition for comparison.
class RecordingCoordinator final : public insertion::InsertionCoordinator {
 public:
  std::optional<std::uint64_t> active_operation_id() const override { return 7; }
  bool transition_active(const shell::AppHandle&, std::uint64_t id, observability::TranscriptionLifecycleState state,
                         std::string_view detail) override {
    // Id, state and detail are joined with spaces, so one string such as "7 Processing
    // post-process" checks all three.
    transitions.push_back(std::to_string(id) + " " + std::string(observability::lifecycle_state_text(state)) + " " +
                          std::string(detail));
    return true;
  }
  void complete_operation(const shell::AppHandle&, std::uint64_t, std::string_view) override {}
  void fail_operation(const shell::AppHandle&, std::uint64_t, std::string_view) override {}
  std::vector<std::string> transitions;
};

class PipelineTest : public ::testing::Test {
 protected:
  PipelineTest() {
    settings::PostProcessProvider custom;
    custom.id = "custom";
    custom.label = "Custom";
    custom.base_url = stand_in.base_url();
    stored.post_process_providers = {custom};
    stored.post_process_provider_id = "custom";
    stored.post_process_models = {{"custom", "stand-in-small"}};
    stored.post_process_api_keys = {{"custom", "sk-test"}};
    stored.post_process_prompts = {{"p1", "Clean", "Clean up: ${output}"}};
    stored.post_process_selected_prompt_id = "p1";
    stored.selected_language = "en";
    stored.selected_model = "parakeet-tdt-0.6b-v3";
    deps.clock = clock;
    // Returns a copy of the settings as they are at the call, so a change to stored between two
    // runs takes effect in the second.
    deps.read_settings = [this] { return stored; };
    // Applies the change in place and counts it, which is how a test proves that a setting was
    // saved exactly once.
    deps.update_settings = [this](const std::function<void(settings::AppSettings&)>& change) {
      change(stored);
      ++writes;
      return stored;
    };
    // The type is spelled out because deduction would register the fake under its own class
    // instead of the interface.
    app.manage<LocalLlmServer>(server);
    app.manage<insertion::InsertionCoordinator>(coordinator);
  }

  // The defaults ask for no model step, no application context and no action. Operation 7 matches
  // the recording coordinator, and session 42 is what the telemetry test looks for in each record.
  text::ProcessedTranscription run(std::string text, bool post_process = false,
                                      std::optional<AppContextCategory> category = std::nullopt,
                                      std::optional<std::uint8_t> action_key = std::nullopt) {
    text::PostProcessingInput input;
    input.transcription = std::move(text);
    input.samples = samples;
    input.post_process = post_process;
    input.selected_action_key = action_key;
    input.operation_id = 7;
    input.telemetry_session_id = 42;
    input.profiler = profiler;
    // Without a category the context stays absent, which is a different input from a context whose
    // category is Unknown.
    if (category) input.app_context = AppTranscriptionContext{"proc", "title", *category, /*code_language=*/std::nullopt};
    return process_transcription_text(app, input, deps);
  }

  // Flattens each step to its name, a space and its detail; a step without detail would end in the
  // space. The steps of all runs since the last clear are included.
  std::vector<std::string> profile_steps() {
    return profiler->with([](observability::PipelineProfiler& p) {
      std::vector<std::string> steps;
      for (const auto& step : p.steps) steps.push_back(step.step + " " + step.detail.value_or(""));
      return steps;
    });
  }

  // Members are initialised in this order: the clock must come before the profiler that takes it,
  // and the fake shell before the handle built on it.
  std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
  std::shared_ptr<shell::fake::FakeShell> fake_shell = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake_shell};
  testing::LlmStandIn stand_in{testing::StandInCredential::Bearer, "sk-test"};
  settings::AppSettings stored;
  int writes = 0;
  PipelineDeps deps;
  std::vector<float> samples = std::vector<float>(1600, 0.1f);
  std::shared_ptr<observability::SharedPipelineProfiler> profiler = std::make_shared<observability::SharedPipelineProfiler>(
      observability::PipelineProfiler(clock, "transcribe", "single-shot"));
  std::shared_ptr<RecordingLocalServer> server = std::make_shared<RecordingLocalServer>();
  std::shared_ptr<RecordingCoordinator> coordinator = std::make_shared<RecordingCoordinator>();
};

// The rows run from the strongest rule to the weakest. The first flag alone settles SnippetOnly.
// VoiceToCode needs the second and third flags together: with only the third, row four gives
// SelectedAction and row seven SkipForCodeContext, and with only the second, row eight gives None.
// The fourth flag beats the fifth, as row three shows.
TEST(DecideMode, PrecedenceTable) {
  struct Case {
    ModeInputs in;
    PostProcessMode mode;
  };
  const Case cases[] = {
      {{true, true, true, true, true}, PostProcessMode::SnippetOnly},
      {{false, true, true, true, true}, PostProcessMode::VoiceToCode},
      {{false, true, false, true, true}, PostProcessMode::SelectedAction},
      {{false, false, true, true, false}, PostProcessMode::SelectedAction},
      {{false, false, true, false, true}, PostProcessMode::StandardPrompt},
      {{false, false, false, false, true}, PostProcessMode::StandardPrompt},
      {{false, false, true, false, false}, PostProcessMode::SkipForCodeContext},
      {{false, true, false, false, false}, PostProcessMode::None},
      {{false, false, false, false, false}, PostProcessMode::None},
  };
  for (const Case& c : cases) {
    // The expected mode's name is printed because the case itself has no label to tell which row
    // failed.
    EXPECT_EQ(decide_mode(c.in), c.mode) << prompts::post_process_mode_name(c.mode);
  }
}

// The filler stage reads the language from the text: "um" is the English
// filler and the Portuguese article.
TEST_F(PipelineTest, RuleStagesTakeTheLanguageOfTheText) {
  // The selected language is "en" here, yet the article "um" survives, so the filler stage cannot
  // be relying on the setting.
  EXPECT_EQ(run("ele comprou um livro para a filha").final_text, "Ele comprou um livro para a filha.");
  // The comma after the filler goes with it, and the capital moves to the new first word.
  EXPECT_EQ(run("um, send the report to the team").final_text, "Send the report to the team.");
}

TEST_F(PipelineTest, StandardPromptRewritesThroughTheProvider) {
  auto out = run("um send the api report", true, AppContextCategory::Chat);
  EXPECT_EQ(out.final_text, "SEND THE API REPORT");
  EXPECT_EQ(out.post_processed_text, "SEND THE API REPORT");
  EXPECT_EQ(out.post_process_prompt, "Clean up: ${output}");

  // The size is asserted first because the next line indexes the list.
  ASSERT_EQ(stand_in.chat_requests().size(), 1u);
  const auto body = stand_in.chat_requests()[0].body;
  // The rule stages ran first: the filler went and the vocabulary applied.
  EXPECT_EQ(body["messages"][1]["content"], "send the API report");
  // The stored prompt ends in a placeholder for the text. It is cut off here, leaving "Clean up:",
  // because the dictation travels in the second message.
  EXPECT_EQ(body["messages"][0]["content"],
            prompts::compose_standard_system_prompt_for_model(
                "Clean up:", {prompts::FIDELITY_FIRST_RULES, prompts::app_context_hint(AppContextCategory::Chat)},
                "stand-in-small"));
  EXPECT_EQ(server->stops, 1);
  EXPECT_EQ(coordinator->transitions, (std::vector<std::string>{"7 Processing post-process"}));
}

// Three replies are queued and each run consumes one: an error status, a reply of 2 MiB and a
// reply just over the client's limit. In each case the user must get back the text as the rule
// stages left it.
TEST_F(PipelineTest, AFailedOrRunawayReplyKeepsTheTextAndLeavesItOutOfTheLog) {
  testing::LogCapture capture;
  // A refusal that echoes the dictation, padded far past any excerpt.
  stand_in.queue_chat_raw(400, R"({"error":{"message":"content rejected: confidential zebra words"}})" +
                                   std::string(1024 * 1024, ' '));
  // A reply far beyond the 500 tokens asked.
  stand_in.queue_chat_content(std::string(2 * 1024 * 1024, 'w'));
  // One byte over the limit tests the boundary itself, where the 2 MiB reply only tests a gross
  // excess.
  stand_in.queue_chat_content(std::string(llm::MAX_REPLY_TEXT_BYTES + 1, 'w'));
  for (int i = 0; i < 3; ++i) {
    auto out = run("confidential zebra words", true, AppContextCategory::Chat);
    // Exactly one more request per run also shows that a bad reply is not retried.
    ASSERT_EQ(stand_in.chat_requests().size(), static_cast<std::size_t>(i + 1));
    const std::string sent = stand_in.chat_requests()[i].body["messages"][1]["content"];
    EXPECT_EQ(out.final_text, sent) << i;
    // A recorded prompt would claim that the model shaped the text, so it stays absent after a
    // failure.
    EXPECT_FALSE(out.post_process_prompt) << i;
  }
  // Proves that the failure was logged at all; without it the absence checks below could pass on a
  // log that says nothing.
  ASSERT_TRUE(capture.contains("400 Bad Request"));
  for (const auto& message : capture.messages()) {
    EXPECT_EQ(message.find("zebra"), std::string::npos) << message;
    EXPECT_EQ(message.find("confidential"), std::string::npos) << message;
    // The error body is padded with 1 MiB of spaces, so a message that copied it whole would break
    // this limit.
    EXPECT_LT(message.size(), 4096u);
  }
}

TEST_F(PipelineTest, WithoutAProviderTheTextKeepsTheRuleStagesOnly) {
  stored.post_process_provider_id = "";
  auto out = run("the report is ready", true);
  EXPECT_EQ(out.final_text, "The report is ready.");
  // The field is set although no model ran, because the rule stages changed the text by adding the
  // capital and the full stop.
  EXPECT_EQ(out.post_processed_text, "The report is ready.");
  EXPECT_FALSE(out.post_process_prompt);
  EXPECT_TRUE(stand_in.chat_requests().empty());
  EXPECT_EQ(server->stops, 1);  // the local server stops after any language-model step, even a skipped one

  // Nothing changed and no model step: both optional fields stay absent.
  stored.post_process_provider_id = "custom";
  // This text already has its capital and full stop, so the rule stages leave it alone.
  auto unchanged = run("Done.");
  EXPECT_EQ(unchanged.final_text, "Done.");
  EXPECT_FALSE(unchanged.post_processed_text);
  EXPECT_FALSE(unchanged.post_process_prompt);
  // Still 1 from the first run: a dictation that never asked for the model step does not stop the
  // server.
  EXPECT_EQ(server->stops, 1);

  // Empty input must stay empty and not come back as a lone full stop.
  auto empty = run("");
  EXPECT_EQ(empty.final_text, "");
  EXPECT_FALSE(empty.post_processed_text);
}

// The user's dictionary as a broken build of it would answer: it throws,
// quoting what it was given.
class ThrowingDictionary final : public text::dictionary::CompiledDictionarySource {
 public:
  std::shared_ptr<const text::dictionary::CompiledDictionary> compiled_entries() const override {
    // The message quotes the dictation on purpose, so that a log line which copied the exception's
    // text would be caught.
    if (standard) throw std::runtime_error("bad pattern near 'api report'");
    // An int does not derive from std::exception, so only a catch-all handler can stop it.
    throw 42;
  }
  bool standard = true;
};

// Runs the same dictation against both kinds of exception. The log may name the stage and the kind
// of failure, but not the exception's message, which holds the dictated words.
TEST_F(PipelineTest, AStageThatThrowsIsSkippedWithItsTextAndTheRestRuns) {
  struct Case {
    const char* what;
    bool standard_exception;
    const char* logged_kind;
  };
  const Case cases[] = {
      {"a standard exception", true, "(std::runtime_error)"},
      {"anything else thrown", false, "(unknown exception)"},
  };
  auto dictionary = std::make_shared<ThrowingDictionary>();
  app.manage<text::dictionary::CompiledDictionarySource>(dictionary);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dictionary->standard = c.standard_exception;
    // The profiler is shared by both passes; without clearing, the second could find the failed
    // step of the first.
    profiler->with([](observability::PipelineProfiler& p) { p.steps.clear(); });
    const std::size_t requests_before = stand_in.chat_requests().size();
    testing::LogCapture capture;

    auto out = run("um send the api report", true, AppContextCategory::Chat);

    // The stages before and the model step after still ran; the skipped
    // stage's vocabulary did not.
    EXPECT_EQ(out.final_text, "SEND THE API REPORT");
    ASSERT_EQ(stand_in.chat_requests().size(), requests_before + 1);
    EXPECT_EQ(stand_in.chat_requests().back().body["messages"][1]["content"], "send the api report");
    const auto steps = profile_steps();
    EXPECT_NE(std::find(steps.begin(), steps.end(), "dictionary_replacement changed=false failed=true"), steps.end())
        << ::testing::PrintToString(steps);
    EXPECT_NE(std::find(steps.begin(), steps.end(), "post_process applied=true"), steps.end());

    EXPECT_TRUE(capture.contains(std::string("[post-process] step dictionary_replacement failed ") + c.logged_kind))
        << ::testing::PrintToString(capture.messages());
    for (const auto& message : capture.messages()) {
      EXPECT_EQ(message.find("api report"), std::string::npos) << message;
      EXPECT_EQ(message.find("API REPORT"), std::string::npos) << message;
    }
  }
}

// Each rival mode is made eligible as well: voice-to-code is on, the context is code, action 3
// exists and the standard step is asked for. The trigger "my address" still matches "My address."
// despite the capital and the full stop.
TEST_F(PipelineTest, ASnippetWinsOverEverything) {
  stored.voice_snippets = {{"s1", "my address", "1 Main Street"}};
  stored.voice_to_code_enabled = true;
  stored.post_process_actions = {{3, "Shorten", std::nullopt, "Shorten it", std::nullopt, std::nullopt}};
  auto out = run("My address.", true, AppContextCategory::Code, 3);
  EXPECT_EQ(out.final_text, "1 Main Street");
  EXPECT_EQ(out.post_processed_text, "1 Main Street");
  EXPECT_FALSE(out.post_process_prompt);
  EXPECT_TRUE(stand_in.chat_requests().empty());
  // A snippet bypasses the language-model step entirely, so there is no server to stop and no
  // stage to announce.
  EXPECT_EQ(server->stops, 0);
  EXPECT_TRUE(coordinator->transitions.empty());
}

TEST_F(PipelineTest, VoiceToCodeInCodeRecordsTheSelectedActionsPrompt) {
  stored.voice_to_code_enabled = true;
  stored.post_process_actions = {{3, "Shorten", std::nullopt, "Shorten it", std::nullopt, std::nullopt}};
  // The standard step is not asked for; the code context with voice-to-code enabled is enough to
  // reach the model.
  auto out = run("make a function", false, AppContextCategory::Code, 3);
  ASSERT_EQ(stand_in.chat_requests().size(), 1u);
  EXPECT_EQ(stand_in.chat_requests()[0].body["messages"][0]["content"], prompts::VOICE_TO_CODE_SYSTEM_PROMPT);
  EXPECT_EQ(out.final_text, "MAKE A FUNCTION");
  // What is sent and what is recorded differ here: the request carries the voice-to-code prompt,
  // while the record keeps the prompt of the action the user selected.
  EXPECT_EQ(out.post_process_prompt, "Shorten it");

  // Without voice-to-code, code context with the standard step asked: standard prompt.
  stored.voice_to_code_enabled = false;
  stored.post_process_actions.clear();
  auto standard = run("make a function", true, AppContextCategory::Code);
  EXPECT_EQ(standard.post_process_prompt, "Clean up: ${output}");
  // Not asked: skipped for code.
  auto skipped = run("make a function", false, AppContextCategory::Code);
  EXPECT_FALSE(skipped.post_process_prompt);
  // The first two runs made one request each and the skipped one made none.
  EXPECT_EQ(stand_in.chat_requests().size(), 2u);
}

// The developer vocabulary's respellings of ordinary words reach only a
// dictation into code; elsewhere only forms that are never words change.
TEST_F(PipelineTest, DeveloperRespellingsFollowTheApplicationContext) {
  // Punctuation differs by application; the words are what is compared.
  const auto words = [](std::string text) {
    // Strips full stops and question marks and lowers only the first letter. The case of the other
    // letters must survive, since "React" against "react" is what the test compares.
    std::erase_if(text, [](char c) { return c == '.' || c == '?'; });
    // The cast to unsigned char is required because tolower is undefined for negative char values.
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
  };
  const char* spoken = "did they react to the sequel in javascript";
  // No context, a chat and an unknown application are treated alike: "javascript" is respelled,
  // while "react" and "sequel" stay as ordinary words.
  EXPECT_EQ(words(run(spoken).final_text), "did they react to the sequel in JavaScript");
  EXPECT_EQ(words(run(spoken, false, AppContextCategory::Chat).final_text), "did they react to the sequel in JavaScript");
  EXPECT_EQ(words(run(spoken, false, AppContextCategory::Unknown).final_text),
            "did they react to the sequel in JavaScript");
  // Only in code do "react" and "sequel" become "React" and "SQL".
  EXPECT_EQ(words(run(spoken, false, AppContextCategory::Code).final_text), "did they React to the SQL in JavaScript");
}

TEST_F(PipelineTest, SelectedActionRunsOnceAndAnUnknownKeyIsIgnored) {
  stored.post_process_actions = {{2, "Formal", std::nullopt, "Make it formal", std::nullopt, std::nullopt}};
  auto out = run("hello team", false, std::nullopt, 2);
  EXPECT_EQ(out.final_text, "HELLO TEAM.");
  EXPECT_EQ(out.post_process_prompt, "Make it formal");
  // No stored action has key 9, and it does not fall back to action 2 or to the standard prompt,
  // so the request count stays at 1.
  auto ignored = run("hello team", false, std::nullopt, 9);
  EXPECT_FALSE(ignored.post_process_prompt);
  EXPECT_EQ(stand_in.chat_requests().size(), 1u);
}

TEST_F(PipelineTest, EmailContextWithoutSelectedPromptRecordsTheBuiltInPrompt) {
  // With no prompt selected the email context supplies its own, and a fixed marker is recorded in
  // place of a stored prompt.
  stored.post_process_selected_prompt_id.reset();
  auto out = run("hi anna the contract is signed", true, AppContextCategory::Email);
  ASSERT_EQ(stand_in.chat_requests().size(), 1u);
  EXPECT_EQ(out.post_process_prompt, EMAIL_AUTO_PROMPT_RECORD);
}

// The first dictation into code emits the event and saves the done flag through update_settings.
// Later runs read that flag back from stored, which keeps both the event count and the write count
// at 1.
TEST_F(PipelineTest, OnboardingEventFiresOnceForCodeContext) {
  stored.voice_snippets = {{"s1", "sign off", "Cheers"}};
  run("sign off", false, AppContextCategory::Code);  // a snippet dictation still counts
  EXPECT_EQ(fake_shell->events_named(VOICE_TO_CODE_ONBOARDING_EVENT).size(), 1u);
  EXPECT_TRUE(stored.voice_to_code_onboarding_done);
  EXPECT_EQ(writes, 1);
  run("more code", false, AppContextCategory::Code);
  run("not code", false, AppContextCategory::Chat);
  EXPECT_EQ(fake_shell->events_named(VOICE_TO_CODE_ONBOARDING_EVENT).size(), 1u);
  EXPECT_EQ(writes, 1);
}

// The steps of both runs land in one profiler: five from the first and six from the second, where
// the profile update is added. That gives 11 steps and puts the last two at indexes 9 and 10.
TEST_F(PipelineTest, ProfileStepsAndVoiceProfile) {
  testing::TempDir profile_dir;
  auto profile = std::make_shared<text::vocabulary::VoiceProfileState>(text::vocabulary::VoiceProfile{},
                                                              profile_dir.path() / "voice_profile.json");
  app.manage(profile);
  stored.custom_words = {"Brindlow", " brindlow "};
  run("already fine.", false);
  EXPECT_EQ(profile_steps(), (std::vector<std::string>{"post_convert_chinese_variant changed=false",
                                                        "filler_removal changed=false", "punctuation_fix changed=true",
                                                        "dictionary_replacement changed=false",
                                                        "post_process applied=false"}));
  // With the adaptive profile not yet turned on, the run neither counts a session nor records an
  // update step.
  EXPECT_EQ(profile->current().sessions_count, 0u);

  stored.adaptive_voice_profile_enabled = true;
  stored.selected_language = "fr";
  run("c'est d\xC3\xA9j\xC3\xA0 fait", true);
  const auto steps = profile_steps();
  ASSERT_EQ(steps.size(), 11u);
  EXPECT_EQ(steps[9], "post_process applied=true");
  // "C'EST DéJà FAIT." (the stand-in upper-cases ASCII only): 16 characters, 18 bytes.
  EXPECT_EQ(steps[10], "voice_profile_update enabled=true chars=16");
  // The whole profile and the segment of the loaded model and the language.
  const text::vocabulary::VoiceProfile updated = profile->current();
  EXPECT_EQ(updated.sessions_count, 1u);
  // The same session is counted twice, in the profile's total and in the segment keyed by model
  // and language, so both counts read 1.
  const std::string key = text::vocabulary::voice_profile_segment_key("parakeet-tdt-0.6b-v3", "fr");
  ASSERT_EQ(updated.segments.count(key), 1u);
  EXPECT_EQ(updated.segments.at(key).sessions_count, 1u);
  // The update also has to reach the disk, not just the state in memory.
  EXPECT_TRUE(std::filesystem::exists(profile->file()));
}

// Reads the telemetry file back line by line, each line being one JSON record. The order must be
// the input, the five transforms as they ran, then the final output.
TEST_F(PipelineTest, TelemetryStagesInOrderWithoutText) {
  testing::TempDir logs;
  app.manage(observability::TranscriptionTelemetry::open(logs.path(), clock));
  run("um the the plan is ready", true);
  std::ifstream file(logs.path() / observability::TELEMETRY_FILE_NAME);
  std::vector<std::string> stages;
  std::string line;
  while (std::getline(file, line)) {
    auto record = nlohmann::json::parse(line);
    stages.push_back(record["event"].get<std::string>() + ":" + record["stage"].get<std::string>());
    EXPECT_EQ(record["session_id"], 42);
    EXPECT_EQ(line.find("plan"), std::string::npos) << line;
    EXPECT_EQ(line.find("PLAN"), std::string::npos) << line;
  }
  EXPECT_EQ(stages, (std::vector<std::string>{
                        "session_text_stage:transcription_input", "text_transform:post_convert_chinese_variant",
                        "text_transform:filler_removal", "text_transform:punctuation_fix",
                        "text_transform:dictionary_replacement", "text_transform:llm_post_process",
                        "session_text_stage:final_output"}));
}

// Covers two paths: a dictation rewritten by the model and one replaced by a snippet. Neither the
// spoken words, the reply, the snippet's expansion nor the provider key may appear in a message.
TEST_F(PipelineTest, DictatedTextReachesTheLogOnlyAsACount) {
  testing::LogCapture capture;
  stored.voice_snippets = {{"s1", "zebra crossing", "striped expansion"}};
  run("confidential zebra words", true, AppContextCategory::Email);
  run("zebra crossing", true);
  // An empty log would let the loop below pass without checking anything.
  ASSERT_FALSE(capture.messages().empty());
  for (const auto& message : capture.messages()) {
    EXPECT_EQ(message.find("zebra"), std::string::npos) << message;
    EXPECT_EQ(message.find("ZEBRA"), std::string::npos) << message;
    EXPECT_EQ(message.find("striped"), std::string::npos) << message;
    EXPECT_EQ(message.find("sk-test"), std::string::npos) << message;
  }
  // "confidential zebra words" has 12 + 1 + 5 + 1 + 5 = 24 characters.
  EXPECT_TRUE(capture.contains("transcription_len=24"));
}

}  // namespace
}  // namespace brindlow::dictation::post_processing
