/*
 * Pins the built-in settings and the three repair functions that bring a loaded record back to
 * them. The first tests fix the provider, models, prompts and actions, and the default record is
 * then checked to be built from those same functions. Later tests start from that record, damage
 * one or more fields, run a normaliser and compare the result. Each normaliser edits the record in
 * place and returns whether it changed anything, so the tests check both the flag and the record.
 * The default record has to be a fixed point of all three, or the "unchanged" cases would fail.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/json/json.h"
#include "settings/builtin_post_process.h"
#include "settings/defaults.h"

namespace brindlow::settings {
namespace {

TEST(BuiltinPostProcess, ProviderModelsAndMaps) {
  const auto providers = default_post_process_providers();
  // Fatal, because providers[0] is read on the next line and an empty list would be indexed out of
  // range.
  ASSERT_EQ(providers.size(), 1u);
  const PostProcessProvider& cloud = providers[0];
  EXPECT_EQ(cloud.id, "brindlow-cloud");
  EXPECT_EQ(cloud.label, "Brindlow Cloud \xE2\x9A\xA1");
  // Size counts bytes, not characters: "Brindlow Cloud " is 15 bytes and the sign after it takes 3
  // in UTF-8, which gives 18.
  EXPECT_EQ(cloud.label.size(), 18u);
  EXPECT_FALSE(cloud.allow_base_url_edit);
  EXPECT_FALSE(cloud.models_endpoint);
  EXPECT_FALSE(cloud.supports_structured_output);
  ASSERT_FALSE(cloud_api_host().empty());
  EXPECT_EQ(cloud.base_url, "https://" + std::string(cloud_api_host()) + "/llm/v1");

  EXPECT_EQ(default_model_for_provider("brindlow-cloud"), "llama-3.3-70b-versatile");
  // The id is matched exactly. Another case or one trailing blank makes it unknown, and an unknown
  // id gives an empty string, not some fallback model.
  for (const char* other : {"", "Brindlow-Cloud", "openai", "brindlow-cloud "}) {
    EXPECT_EQ(default_model_for_provider(other), "") << other;
  }
  EXPECT_EQ(default_post_process_api_keys(), (TextMap{{"brindlow-cloud", ""}}));
  EXPECT_EQ(default_post_process_models(), (TextMap{{"brindlow-cloud", "llama-3.3-70b-versatile"}}));
  EXPECT_EQ(known_brindlow_cloud_models(),
            (std::vector<std::string>{"llama-3.3-70b-versatile", "llama-3.1-8b-instant", "openai/gpt-oss-20b",
                                      "openai/gpt-oss-120b", "qwen/qwen3-32b"}));
}

TEST(BuiltinPostProcess, PromptsAndActionsByteForByte) {
  const auto prompts = default_post_process_prompts();
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_EQ(prompts[0].id, "default_improve_transcriptions");
  EXPECT_EQ(prompts[0].name, "Improve Transcriptions");
  // The byte count stands in for the full text: an edit that changes the length fails here, and
  // the prefix and substring checks below cover a few passages by content. A deliberate change of
  // wording means updating the number too.
  EXPECT_EQ(prompts[0].prompt.size(), 580u);
  // rfind with start position 0 can match only at index 0, so this is a prefix test that does not
  // search the rest of the text.
  EXPECT_EQ(prompts[0].prompt.rfind("Clean this voice transcript:\n1. Fix spelling", 0), 0u);
  EXPECT_NE(prompts[0].prompt.find("(\"no wait, I mean...\")"), std::string::npos);
  EXPECT_EQ(prompts[1].id, "dev_clean_llm_prompt");
  EXPECT_EQ(prompts[1].name, "Clean for LLM");
  EXPECT_NE(prompts[1].prompt.find("OAuth, React, GTK, useState, useEffect"), std::string::npos);

  struct ActionRow {
    std::uint8_t key;
    const char* name;
    const char* description;
    // UTF-8 length of the whole prompt, the placeholder at its end included.
    std::size_t prompt_bytes;
  };
  const std::vector<ActionRow> rows = {
      {1, "Correct", "Fix spelling and punctuation without changing the meaning.", 238},
      {2, "Post-call Recap", "Create a CRM note, next steps, and follow-up draft after a call.", 983},
      {3, "Follow-up Email", "Write a professional follow-up email after a call.", 614},
      {4, "Internal Handoff", "Turn a customer call into a clear handoff for the next owner.", 574},
      {5, "Account Update", "Prepare a shareable customer or onboarding progress update.", 624},
  };
  const auto actions = default_post_process_actions();
  // Fatal, since the loop below indexes both lists with the same i.
  ASSERT_EQ(actions.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(actions[i].key, rows[i].key);
    EXPECT_EQ(actions[i].name, rows[i].name);
    EXPECT_EQ(actions[i].description, rows[i].description);
    // The key is cast to int for the message because a std::uint8_t would be streamed as a
    // character.
    EXPECT_EQ(actions[i].prompt.size(), rows[i].prompt_bytes) << "action " << int(rows[i].key);
    // Built-in actions carry neither a model nor a provider of their own; both optionals stay
    // unset.
    EXPECT_FALSE(actions[i].model);
    EXPECT_FALSE(actions[i].provider_id);
  }

  // Row key - 1 holds the byte lengths of the superseded prompts for that key, in the order the
  // function returns them. Key 1 has a single one of 58 bytes; keys 2 to 5 have two each, so index
  // 1 is valid for those but not for key 1.
  const std::vector<std::vector<std::size_t>> earlier_bytes = {{58}, {647, 102}, {616, 135}, {535, 121}, {695, 103}};
  for (std::uint8_t key = 1; key <= 5; ++key) {
    std::vector<std::size_t> sizes;
    for (auto text : earlier_action_prompts(key)) {
      sizes.push_back(text.size());
      EXPECT_TRUE(text.ends_with("${output}"));
      // A superseded text equal to the current one would make an up-to-date action count as
      // outdated, and the "current text" case further down expects no change.
      EXPECT_NE(text, actions[key - 1].prompt);
    }
    // Comparing whole vectors checks the number of texts and their order as well as each length.
    EXPECT_EQ(sizes, earlier_bytes[key - 1]) << "key " << int(key);
  }
  // Keys just outside 1 to 5 give an empty list rather than an error, so an action stored under
  // such a key has nothing to match and keeps its prompt.
  EXPECT_TRUE(earlier_action_prompts(0).empty());
  EXPECT_TRUE(earlier_action_prompts(6).empty());
  EXPECT_EQ(earlier_action_prompts(1)[0], "Corrige le texte sans changer les faits.\n\nTexte:\n${output}");

  // The placeholder has to be the last thing in the prompt, after a blank line. The superseded
  // texts are held to the looser rule of ending with the placeholder.
  for (const auto& p : prompts) EXPECT_TRUE(p.prompt.ends_with("\n\n${output}")) << p.id;
  for (const auto& a : actions) EXPECT_TRUE(a.prompt.ends_with("\n\n${output}")) << a.name;
  // The em dashes are real UTF-8, not an escaped or ASCII stand-in.
  EXPECT_NE(prompts[0].prompt.find("source \xE2\x80\x94 never translate"), std::string::npos);
}

TEST(DefaultSettings, APlaceholderCloudHostStartsOnTheDevice) {
  // The last dot-separated label must be exactly "invalid". "a.b.invalid" and the bare word
  // qualify; "notinvalid" has no dot before the word, "x.invalid.com" ends in another label, and
  // ".invalid." ends with a dot.
  const std::pair<const char*, bool> hosts[] = {
      {"cloud.brindlow.invalid", true}, {"invalid", true},        {"a.b.invalid", true},
      {"cloud.brindlow.com", false},    {"notinvalid", false},    {"x.invalid.com", false},
      {".invalid.", false},             {"", false},
  };
  for (const auto& [host, placeholder] : hosts) EXPECT_EQ(is_placeholder_host(host), placeholder) << host;
  // The cloud route needs a sign-in at the cloud host: a build that cannot
  // reach it would fail every first dictation with "requires sign-in".
  const TranscriptionEngineMode engine =
      is_placeholder_host(cloud_api_host()) ? TranscriptionEngineMode::Local : TranscriptionEngineMode::GroqCloud;
  // The expected engine is worked out from the host this build was given, so the test holds for a
  // placeholder host and for a real one.
  EXPECT_EQ(get_default_settings().transcription_engine_mode, engine);
  // A file written before the engine was a setting starts the same way.
  auto absent = json::from_text<AppSettings>(R"({"bindings":{},"push_to_talk":false,"audio_feedback":false})");
  // The JSON above leaves out transcription_engine_mode, so the read must succeed without it and
  // fill in the default. Fatal, because the value is dereferenced next.
  ASSERT_TRUE(absent.is_ok()) << absent.error();
  EXPECT_EQ(absent->transcription_engine_mode, engine);
}

TEST(DefaultSettings, TheDefaultRecord) {
  const AppSettings s = get_default_settings();
  EXPECT_EQ(s.settings_version, 2u);
  // The nested parts are compared with the functions that build them, whose content is pinned in
  // the tests above. Only the plain values are spelled out here.
  EXPECT_EQ(s.bindings, default_bindings());
  EXPECT_EQ(s.model_unload_timeout, ModelUnloadTimeout::Min5);
  EXPECT_FALSE(s.audio_feedback);
  EXPECT_FALSE(s.push_to_talk);
  EXPECT_EQ(s.cloud_transcription_provider_id, "groq");
  EXPECT_EQ(s.groq_transcription_model, "whisper-large-v3");
  EXPECT_EQ(s.cloud_transcription_api_keys, (TextMap{{"groq", ""}}));
  EXPECT_EQ(s.selected_language, "en");
  EXPECT_EQ(s.app_language, "en");
  EXPECT_EQ(s.post_process_provider_id, "brindlow-cloud");
  EXPECT_EQ(s.post_process_providers, default_post_process_providers());
  EXPECT_EQ(s.post_process_prompts, default_post_process_prompts());
  EXPECT_EQ(s.post_process_actions, default_post_process_actions());
  EXPECT_EQ(s.post_process_models, default_post_process_models());
  EXPECT_EQ(s.post_process_api_keys, default_post_process_api_keys());
  EXPECT_TRUE(s.show_tray_icon);
  EXPECT_TRUE(s.app_context_enabled);
  EXPECT_EQ(s.paste_delay_ms, 60u);
  EXPECT_EQ(s.keyboard_implementation, KeyboardImplementation::NativeKeyboard);
  EXPECT_EQ(s.recording_retention_period, RecordingRetentionPeriod::Weeks2);

  // Fresh values on every call.
  AppSettings other = get_default_settings();
  EXPECT_EQ(other, s);
  // Both records are alive at this point, so different addresses mean that each owns its own
  // buffer and they don't share one string.
  EXPECT_NE(other.post_process_prompts[0].prompt.data(), s.post_process_prompts[0].prompt.data());
  other.post_process_actions[0].prompt = "changed";
  // Editing one record must not leak into the next one. It would if the function handed out a
  // reference to shared state.
  EXPECT_EQ(get_default_settings().post_process_actions[0].prompt, s.post_process_actions[0].prompt);

  // The default record is already normal.
  AppSettings copy = s;
  // One copy goes through all three normalisers, and the comparison at the end catches one that
  // edits a field but still returns false.
  EXPECT_FALSE(ensure_post_process_defaults(copy));
  EXPECT_FALSE(ensure_cloud_transcription_defaults(copy));
  EXPECT_FALSE(ensure_selected_language_default(copy));
  EXPECT_EQ(copy, s);
}

TEST(LanguageFunctions, PreferredLanguageAndNormalisation) {
  // Accepts "fr" itself or anything starting with "fr-", in lower case, and answers "en" for the
  // rest. "fra" and "fr_FR" show that the two letters alone are not enough, and "FR" that nothing
  // is folded here.
  const std::vector<std::pair<std::string, std::string>> preferred = {
      {"fr-ca", "fr"}, {"fr", "fr"}, {"fr-", "fr"}, {"FR", "en"}, {"", "en"},
      {"-fr", "en"},   {"fr_FR", "en"}, {"en-US", "en"}, {"de", "en"}, {"fra", "en"},
  };
  for (const auto& [in, out] : preferred) {
    EXPECT_EQ(preferred_transcription_language_from_locale(in), out) << '"' << in << '"';
  }
  // Unlike the locale function, this one trims and ignores case, and a blank input means "auto".
  // Regions come from a short list: "fr-be" gives "fr" but "fr-lu" gives "en". The no-break space,
  // bytes C2 A0, is trimmed as well. Its literal is split because "f" is a hex digit and would
  // otherwise be read as part of the \xA0 escape.
  const std::vector<std::pair<std::string, std::string>> normalised = {
      {" FR-CA ", "fr"}, {"fr", "fr"},   {"Fr-Fr", "fr"}, {"fr-be", "fr"},   {"fr-ch", "fr"},
      {"de", "en"},      {"AUTO", "auto"}, {"   ", "auto"}, {"", "auto"},   {"fr_FR", "en"},
      {"fr-lu", "en"},   {"en-GB", "en"}, {"\xC2\xA0" "fr\t", "fr"}, {"auto-x", "en"},
  };
  for (const auto& [in, out] : normalised) EXPECT_EQ(normalize_selected_language(in), out) << '"' << in << '"';
}

// Runs a normaliser, then checks that it is idempotent on its own output.
template <class F>
bool run_twice(F normaliser, AppSettings& s) {
  // The first pass works on the caller's record, so the caller can inspect the result afterwards;
  // the second pass gets a copy.
  const bool changed = normaliser(s);
  AppSettings again = s;
  // These checks are non-fatal because a fatal gtest assertion returns without a value and does
  // not compile in a function that returns bool.
  EXPECT_FALSE(normaliser(again));
  // Needed beside the flag: a second pass could alter the record and still report no change.
  EXPECT_EQ(again, s);
  return changed;
}

TEST(Normalisers, SelectedLanguage) {
  struct Case {
    bool translate;
    std::string selected;
    std::string app_language;
    std::string expected;
  };
  // Translating to English wins over everything and forces "en". Otherwise a blank selection is
  // taken from the app language, so "  " with "fr-CA" becomes "fr". A selection that is not blank
  // is normalised on its own: "es" becomes "en" even though the app language is "fr".
  const std::vector<Case> cases = {
      {true, "fr", "fr", "en"},   {false, "", "fr", "fr"},     {false, "", "de", "en"},
      {false, "auto", "fr", "auto"}, {false, " fr", "en", "fr"}, {false, "  ", "fr-CA", "fr"},
      {false, "FR-ca", "en", "fr"}, {false, "es", "fr", "en"},   {true, "en", "fr", "en"},
      {false, "en", "fr", "en"},
  };
  for (const auto& c : cases) {
    AppSettings s = get_default_settings();
    s.translate_to_english = c.translate;
    s.selected_language = c.selected;
    s.app_language = c.app_language;
    const bool changed = run_twice(ensure_selected_language_default, s);
    EXPECT_EQ(s.selected_language, c.expected) << '"' << c.selected << '"';
    // The flag must be true exactly when the stored text differs from the result. " fr" counts as
    // a change because the blank is removed, while "auto" and an existing "en" do not.
    EXPECT_EQ(changed, c.expected != c.selected) << '"' << c.selected << '"';
  }
}

TEST(Normalisers, CloudTranscription) {
  AppSettings s = get_default_settings();
  // Provider, model and key map are all wrong at once, to show that one pass repairs them
  // together. The foreign key is dropped and the value stored under "groq" survives.
  s.cloud_transcription_provider_id = "openai";
  s.groq_transcription_model = "  ";
  s.cloud_transcription_api_keys = {{"openai", "k1"}, {"groq", "k2"}};
  EXPECT_TRUE(run_twice(ensure_cloud_transcription_defaults, s));
  EXPECT_EQ(s.cloud_transcription_provider_id, "groq");
  EXPECT_EQ(s.groq_transcription_model, "whisper-large-v3");
  EXPECT_EQ(s.cloud_transcription_api_keys, (TextMap{{"groq", "k2"}}));

  struct Case {
    const char* what;
    // A plain function pointer is enough, since lambdas without captures convert to it.
    void (*change)(AppSettings&);
    bool changed;
  };
  // Ids and map keys are compared exactly, so "GROQ" is reset and "Groq" is a foreign entry. A
  // model is replaced when it is blank; " any-model " is kept with its blanks, neither trimmed nor
  // checked against a list.
  const std::vector<Case> cases = {
      {"empty key map", [](AppSettings& x) { x.cloud_transcription_api_keys.clear(); }, true},
      {"provider in capitals", [](AppSettings& x) { x.cloud_transcription_provider_id = "GROQ"; }, true},
      {"other model kept", [](AppSettings& x) { x.groq_transcription_model = " any-model "; }, false},
      {"only a foreign key", [](AppSettings& x) { x.cloud_transcription_api_keys = {{"Groq", ""}}; }, true},
  };
  for (const auto& c : cases) {
    AppSettings x = get_default_settings();
    c.change(x);
    const AppSettings before = x;
    EXPECT_EQ(run_twice(ensure_cloud_transcription_defaults, x), c.changed) << c.what;
    EXPECT_EQ(x.cloud_transcription_provider_id, "groq") << c.what;
    // Size alone would not prove the repair: with "Groq" stored the map has one entry before and
    // after, but under another key.
    EXPECT_TRUE(x.cloud_transcription_api_keys.contains("groq")) << c.what;
    EXPECT_EQ(x.cloud_transcription_api_keys.size(), 1u) << c.what;
    if (!c.changed) {
      // Compares the whole record, so an untouched case also proves that no unrelated field moved.
      EXPECT_EQ(x, before) << c.what;
    }
  }
}

// Builds an action whose name, description, model and provider differ from the built-in ones, so
// an upgrade that overwrote more than the prompt would show up in the comparison.
PostProcessAction action(std::uint8_t key, std::string prompt) {
  return PostProcessAction{key, "Mine", "my words", std::move(prompt), "m", "brindlow-cloud"};
}

TEST(Normalisers, PostProcessProvidersAndMaps) {
  struct Case {
    const char* what;
    void (*change)(AppSettings&);
    bool changed;
  };
  // The provider list is restored to the built-in one after any difference, even an endpoint that
  // is set but empty instead of unset. User-added providers go, together with their map entries
  // and their selection. For the model, an empty or outdated value is replaced and another choice
  // is kept.
  const std::vector<Case> cases = {
      {"label edited", [](AppSettings& s) { s.post_process_providers[0].label = "Mine"; }, true},
      {"structured output flag",
       [](AppSettings& s) { s.post_process_providers[0].supports_structured_output = true; }, true},
      {"models endpoint set", [](AppSettings& s) { s.post_process_providers[0].models_endpoint = ""; }, true},
      {"no providers", [](AppSettings& s) { s.post_process_providers.clear(); }, true},
      {"user provider selected",
       [](AppSettings& s) {
         s.post_process_providers.push_back({"custom", "Custom", "http://localhost/v1", true, std::nullopt, false});
         s.post_process_provider_id = "custom";
         s.post_process_api_keys["custom"] = "";
         s.post_process_models["custom"] = "m";
       },
       true},
      {"foreign map entries",
       [](AppSettings& s) {
         // Assigning the braces replaces the whole map, so it holds one foreign entry and one for
         // the built-in provider.
         s.post_process_api_keys = {{"openai", "k"}, {"brindlow-cloud", "stays"}};
         s.post_process_models = {{"openai", "gpt"}, {"brindlow-cloud", "qwen/qwen3-32b"}};
       },
       true},
      {"foreign model entry only", [](AppSettings& s) { s.post_process_models["openai"] = "gpt"; }, true},
      {"empty maps",
       [](AppSettings& s) {
         s.post_process_api_keys.clear();
         s.post_process_models.clear();
       },
       true},
      {"empty model", [](AppSettings& s) { s.post_process_models["brindlow-cloud"] = ""; }, true},
      {"outdated model", [](AppSettings& s) { s.post_process_models["brindlow-cloud"] = "llama-3.1-8b-instant"; },
       true},
      {"chosen model kept", [](AppSettings& s) { s.post_process_models["brindlow-cloud"] = "qwen/qwen3-32b"; },
       false},
      {"stored key kept", [](AppSettings& s) { s.post_process_api_keys["brindlow-cloud"] = "k"; }, false},
      {"selection in capitals", [](AppSettings& s) { s.post_process_provider_id = "Brindlow-Cloud"; }, true},
      {"prompts untouched",
       [](AppSettings& s) {
         // Prompts lie outside this normaliser: an empty list and a selection that points to no
         // prompt are both left alone and reported as no change.
         s.post_process_prompts.clear();
         s.post_process_selected_prompt_id = "nowhere";
       },
       false},
  };
  for (const auto& c : cases) {
    AppSettings s = get_default_settings();
    c.change(s);
    const AppSettings before = s;
    EXPECT_EQ(run_twice(ensure_post_process_defaults, s), c.changed) << c.what;
    EXPECT_EQ(s.post_process_providers, default_post_process_providers()) << c.what;
    EXPECT_EQ(s.post_process_provider_id, "brindlow-cloud") << c.what;
    // The loop checks only the number of entries left in the maps; their exact contents are
    // compared after it.
    ASSERT_EQ(s.post_process_api_keys.size(), 1u) << c.what;
    ASSERT_EQ(s.post_process_models.size(), 1u) << c.what;
    EXPECT_EQ(s.post_process_prompts, before.post_process_prompts) << c.what;
    EXPECT_EQ(s.post_process_selected_prompt_id, before.post_process_selected_prompt_id) << c.what;
    if (!c.changed) {
      EXPECT_EQ(s, before) << c.what;
    }
  }

  // Checks values, not just sizes: the stored key of the built-in provider survives the clean-up,
  // and its empty model is filled with the default.
  AppSettings s = get_default_settings();
  s.post_process_api_keys = {{"openai", "k"}, {"brindlow-cloud", "stays"}};
  s.post_process_models = {{"openai", "gpt"}, {"brindlow-cloud", ""}};
  EXPECT_TRUE(ensure_post_process_defaults(s));
  EXPECT_EQ(s.post_process_api_keys, (TextMap{{"brindlow-cloud", "stays"}}));
  EXPECT_EQ(s.post_process_models, (TextMap{{"brindlow-cloud", "llama-3.3-70b-versatile"}}));
  // A model chosen after the repair must outlast the next run, or the user's choice would be reset
  // each time the normaliser is applied.
  s.post_process_models["brindlow-cloud"] = "qwen/qwen3-32b";
  EXPECT_FALSE(ensure_post_process_defaults(s));
  EXPECT_EQ(s.post_process_models.at("brindlow-cloud"), "qwen/qwen3-32b");
}

TEST(Normalisers, PostProcessActions) {
  const auto builtin = default_post_process_actions();
  // Returns an owned string, so cases can append to it. The index follows the order of the
  // superseded texts; key 1 has only index 0.
  const auto earlier = [](std::uint8_t key, std::size_t i) { return std::string(earlier_action_prompts(key)[i]); };

  // An empty action list is filled with all five built-ins. A list with at least one entry is not
  // completed, as the cases below show.
  AppSettings s = get_default_settings();
  s.post_process_actions.clear();
  EXPECT_TRUE(run_twice(ensure_post_process_defaults, s));
  EXPECT_EQ(s.post_process_actions, builtin);

  struct Case {
    const char* what;
    PostProcessAction stored;
    std::string expected_prompt;
    bool changed;
  };
  // A prompt is upgraded only if it equals, byte for byte, a superseded text of its own key. Key
  // 3's old text stored under key 2 stays, and so does a text with one blank added. Keys 0 and 6
  // have no superseded texts.
  const std::vector<Case> cases = {
      {"French text of key 1", action(1, earlier(1, 0)), builtin[0].prompt, true},
      {"English text of key 5", action(5, earlier(5, 0)), builtin[4].prompt, true},
      {"French text of key 3", action(3, earlier(3, 1)), builtin[2].prompt, true},
      {"another key's text", action(2, earlier(3, 1)), earlier(3, 1), false},
      {"current text", action(1, builtin[0].prompt), builtin[0].prompt, false},
      {"own text", action(4, "Summarise.\n\n${output}"), "Summarise.\n\n${output}", false},
      {"earlier text with a trailing blank", action(1, earlier(1, 0) + " "), earlier(1, 0) + " ", false},
      {"key 6 never touched", action(6, earlier(1, 0)), earlier(1, 0), false},
      {"key 0 never touched", action(0, earlier(1, 0)), earlier(1, 0), false},
  };
  for (const auto& c : cases) {
    AppSettings x = get_default_settings();
    x.post_process_actions = {c.stored};
    EXPECT_EQ(run_twice(ensure_post_process_defaults, x), c.changed) << c.what;
    ASSERT_EQ(x.post_process_actions.size(), 1u) << c.what;  // missing built-ins are not added back
    // The expectation is the stored action with only its prompt exchanged, so the user's name,
    // description, model and provider must come through unchanged.
    PostProcessAction expected = c.stored;
    expected.prompt = c.expected_prompt;
    EXPECT_EQ(x.post_process_actions[0], expected) << c.what;
  }

  // Several stored actions are upgraded independently, duplicates included.
  AppSettings many = get_default_settings();
  // Both superseded texts of key 2 end up as the same current prompt. The two entries are not
  // merged, and key 7 keeps its text.
  many.post_process_actions = {action(2, earlier(2, 0)), action(2, earlier(2, 1)), action(7, "x")};
  EXPECT_TRUE(run_twice(ensure_post_process_defaults, many));
  EXPECT_EQ(many.post_process_actions[0].prompt, builtin[1].prompt);
  EXPECT_EQ(many.post_process_actions[1].prompt, builtin[1].prompt);
  EXPECT_EQ(many.post_process_actions[2].prompt, "x");
}

}  // namespace
}  // namespace brindlow::settings
