// The voice-feedback log: normalisation of a submission, the stored line,
// listing with damaged lines (torn, not UTF-8, malformed), the newest-first
// order, the summary's counters and the learning hand-off.
#include "stores/voice_feedback.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/json/codec.h"
#include "settings/defaults.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace brindlow::stores {
namespace {

namespace fs = std::filesystem;

// Copies the arguments of each hand-off in call order, since the references it is given need not
// outlive the call.
struct RecordingLearner final : text::vocabulary::VoiceFeedbackLearner {
  struct Call {
    std::optional<context::AppTranscriptionContext> context;
    std::string model_id, language, expected, actual;
    std::vector<std::string> seeds;
  };
  void learn_feedback_correction(const std::optional<context::AppTranscriptionContext>& context, const std::string& model_id,
                                 const std::string& language, const std::string& expected_text,
                                 const std::string& actual_text, const std::vector<std::string>& seed_terms) override {
    calls.push_back(Call{context, model_id, language, expected_text, actual_text, seed_terms});
  }
  std::vector<Call> calls;
};

// A test changes snapshot and settings between submissions, and the lambdas in submit copy
// whatever the members hold when they are invoked. The order of the members matters: paths is
// built from dir, so dir has to be declared first.
struct FeedbackRig {
  brindlow::testing::TempDir dir;
  AppPaths paths = AppPaths::under_root(dir.path());
  brindlow::testing::FakeClock clock;
  diagnostics::RuntimeDiagnostics snapshot;
  settings::AppSettings settings = settings::get_default_settings();
  RecordingLearner learner;

  FeedbackRig() {
    // Tests spell out this instant in milliseconds, both in the id voice-feedback-1700000000000
    // and in created_at_ms, so changing it breaks their literals.
    clock.set_system_time(Clock::SystemTime{} + std::chrono::milliseconds(1'700'000'000'000));
    // These two are the fallbacks the learning test relies on: the model when none is loaded, and
    // the language when the submission names none.
    snapshot.selected_model = "selected";
    snapshot.selected_language = "de";
  }
  fs::path log_file() const { return paths.data_dir / "voice-feedback" / "entries.jsonl"; }
  // Leaves the clock where it is, so two calls in a row are stamped with the same time unless the
  // test advances it.
  Result<VoiceFeedbackEntry> submit(VoiceFeedbackInput input) {
    FeedbackSubmission how{paths, clock, [this] { return snapshot; }, [this] { return settings; }, &learner};
    return submit_voice_feedback(how, input);
  }
  // Steps the clock by 1 ms after submitting, so entries made in sequence get rising times. It
  // returns a value, which rules out ASSERT macros; a failure is recorded with EXPECT and a
  // default entry comes back instead of value() being read from an error.
  VoiceFeedbackEntry submit_ok(std::string expected, std::string actual = "actual") {
    VoiceFeedbackInput input;
    input.expected_text = std::move(expected);
    input.actual_text = std::move(actual);
    auto entry = submit(input);
    EXPECT_TRUE(entry.is_ok()) << entry.error();
    clock.advance(std::chrono::milliseconds(1));
    return entry.is_ok() ? entry.value() : VoiceFeedbackEntry{};
  }
};

TEST(VoiceFeedbackSubmit, NormalisesTextsNotesLanguageAndTags) {
  FeedbackRig rig;
  VoiceFeedbackInput input;
  input.expected_text = "  " + std::string(8999, 'e') + "\u00e9\u00e9";  // 9001 characters after trimming
  input.actual_text = " \t ";
  input.notes = "   ";
  input.selected_language = "  fr-FR ";
  // Trimming and lower-casing turn the first tag into "work", which makes the second a duplicate.
  // "a", "c++" and the empty tag are dropped, and the three survivors keep their input order.
  input.tags = {"  Work ", "work", "a", "c++", "team/flow", "x_y-z", ""};
  input.keep_audio_reference = true;
  brindlow::testing::LogCapture logs;
  auto entry = rig.submit(input);
  ASSERT_TRUE(entry.is_ok()) << entry.error();
  // The cut to 8000 falls within the 8999 plain letters, so neither accented letter is left.
  EXPECT_EQ(entry->expected_text, std::string(8000, 'e'));
  // A blank text is stored as an empty string, whereas blank notes become absent.
  EXPECT_EQ(entry->actual_text, "");
  EXPECT_EQ(entry->notes, std::nullopt);
  EXPECT_EQ(entry->selected_language, "fr-FR");
  EXPECT_EQ(entry->tags, (std::vector<std::string>{"work", "team/flow", "x_y-z"}));
  EXPECT_EQ(entry->id, "voice-feedback-1700000000000");
  EXPECT_TRUE(logs.contains("Saved voice feedback entry voice-feedback-1700000000000"));

  // Multi-byte characters count once each.
  input.expected_text = std::string(7999, 'e') + "\u00e9\u00e9";
  input.notes = std::string(2001, 'n');
  // The input is 7999 + 2 = 8001 characters, so one accented letter survives. In UTF-8 the result
  // is 8001 bytes; a cut at 8000 bytes would have split that letter in two.
  EXPECT_EQ(rig.submit(input)->expected_text, std::string(7999, 'e') + "\u00e9");
  EXPECT_EQ(rig.submit(input)->notes, std::string(2000, 'n'));

  // One blank text is accepted, as the first submission above shows; only when both are blank
  // after trimming is the report refused.
  VoiceFeedbackInput blank;
  blank.expected_text = " ";
  blank.actual_text = "\n";
  EXPECT_EQ(rig.submit(blank).error(), "Voice feedback requires expected_text or actual_text");
}

// What a report stores is bounded: the texts are cut (above), the language
// and the list of tags are refused beyond theirs and nothing is written.
TEST(VoiceFeedbackSubmit, ALanguageOrTagListBeyondItsBoundIsRefusedAndNothingStored) {
  FeedbackRig rig;
  constexpr std::size_t MAX_LANGUAGE_CHARS = 64;
  constexpr std::size_t MAX_TAGS = 32;
  std::string language_at_bound;
  // Each letter takes two bytes in UTF-8, so 64 characters make 128 bytes, and a bound counted in
  // bytes would wrongly refuse the first case. That case also adds outer spaces, which must be
  // trimmed before counting.
  for (std::size_t i = 0; i < MAX_LANGUAGE_CHARS; ++i) language_at_bound += "\u00e9";
  struct Case {
    const char* name;
    std::optional<std::string> language;
    std::size_t tags;
    std::string error;  // empty: stored
  } cases[] = {
      {"language at its bound, in characters", "  " + language_at_bound + " ", 2, ""},
      {"language one beyond", language_at_bound + "x", 0, "Voice feedback language may be at most 64 characters"},
      {"a pasted language", std::string(10u << 20, 'l'), 0, "Voice feedback language may be at most 64 characters"},
      {"tags at their bound", "fr", MAX_TAGS, ""},
      {"one tag more", "fr", MAX_TAGS + 1, "Voice feedback may carry at most 32 tags, got 33"},
  };
  // Counts the accepted cases, so the listing below can show that the refused ones left no entry
  // behind.
  std::size_t stored = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VoiceFeedbackInput input;
    input.expected_text = "expected";
    input.actual_text = "actual";
    input.selected_language = c.language;
    // The numbered tags are all distinct, so removing duplicates cannot shrink the list and the
    // stored size must equal c.tags.
    for (std::size_t i = 0; i < c.tags; ++i) input.tags.push_back("tag" + std::to_string(i));
    auto entry = rig.submit(input);
    if (c.error.empty()) {
      ASSERT_TRUE(entry.is_ok()) << entry.error();
      EXPECT_EQ(entry->tags.size(), c.tags);
      ++stored;
    } else {
      ASSERT_TRUE(entry.is_err());
      EXPECT_EQ(entry.error(), c.error);
    }
    rig.clock.advance(std::chrono::milliseconds(1));
  }
  auto listed = list_voice_feedback(rig.paths, 100);
  ASSERT_TRUE(listed.is_ok()) << listed.error();
  EXPECT_EQ(listed->size(), stored);
  // The refused 10 MiB language would push the file far past this size had any of it been written.
  EXPECT_LT(fs::file_size(rig.log_file()), 64u * 1024u);
  // Only the owner may read or write the log.
  EXPECT_EQ(fs::status(rig.log_file()).permissions(), fs::perms(0600));
}

TEST(VoiceFeedbackSubmit, TheLineIsCompactWithEveryKeyAndTheInputDecodesStrictly) {
  FeedbackRig rig;
  rig.submit_ok("expected", "");
  const std::string text = brindlow::testing::read_file(rig.log_file());
  ASSERT_EQ(text.back(), '\n');
  // The first line feed is also the last byte, so the whole entry sits on one line.
  EXPECT_EQ(text.find('\n'), text.size() - 1);
  // rfind with position 0 tests for a prefix. It pins the key order and the explicit nulls, while
  // the rest of the runtime snapshot after captured_at_ms is left unchecked.
  EXPECT_EQ(text.rfind(R"({"id":"voice-feedback-1700000000000","created_at_ms":1700000000000,"expected_text":"expected",)"
                       R"("actual_text":"","notes":null,"selected_language":null,"tags":[],"keep_audio_reference":false,)"
                       R"("runtime":{"captured_at_ms":0,)",
                       0),
            0u);

  struct Case {
    const char* json;
    const char* error;  // "" when it decodes
  };
  // The first case shows that unknown keys are ignored and that tags and keep_audio_reference may
  // be left out. An explicit null is accepted for notes and selected_language, but refused for
  // tags and keep_audio_reference.
  const Case cases[] = {
      {R"({"expected_text":"a","actual_text":"b","unknown":1})", ""},
      {R"({"expected_text":"a","actual_text":"b","notes":null,"selected_language":null})", ""},
      {R"({"expected_text":"a"})", "missing field `actual_text`"},
      {R"({"expected_text":"a","actual_text":"b","tags":null})", "invalid type: null, expected a sequence"},
      {R"({"expected_text":"a","actual_text":"b","keep_audio_reference":null})", "invalid type: null, expected a boolean"},
      {R"({"expected_text":1,"actual_text":"b"})", "invalid type: integer `1`, expected a string"},
  };
  for (const auto& c : cases) {
    auto read = json::from_value<VoiceFeedbackInput>(nlohmann::json::parse(c.json));
    if (std::string(c.error).empty()) {
      EXPECT_TRUE(read.is_ok()) << c.json << ": " << read.error();
    } else {
      ASSERT_TRUE(read.is_err()) << c.json;
      EXPECT_EQ(read.error(), c.error) << c.json;
    }
  }
}

TEST(VoiceFeedbackList, SkipsDamagedLinesNewestFirstWithEqualTimesInFileOrder) {
  FeedbackRig rig;
  EXPECT_TRUE(rig.submit_ok("first").id.size());  // creates the folder
  // With the folder present but the file gone, listing must give an empty result rather than an
  // error.
  fs::remove(rig.log_file());
  EXPECT_TRUE(list_voice_feedback(rig.paths, 20)->empty());

  rig.submit_ok("old");
  // A write that died mid-line leaves a fragment with no line feed: the next
  // entry still gets its own line.
  {
    std::ofstream out(rig.log_file(), std::ios::app | std::ios::binary);
    // In order: an empty line, one of spaces, a lone brace, a line starting with bytes that are
    // not UTF-8, and an entry cut off before its closing brace.
    out << "\n   \n{\n\xff\xfe{\"id\":1}\n{\"id\":\"torn\",\"created_at_ms\":5";
  }
  const auto newest = rig.submit_ok("newest");
  // Undoes the step made by submit_ok. Counting from the start time, "old" is stamped +1 ms and
  // "newest" +2; the clock then goes from +3 back to +2, so the next entry ties with "newest".
  rig.clock.advance(std::chrono::milliseconds(-1));
  rig.submit_ok("same time, later in file");
  const std::string text = brindlow::testing::read_file(rig.log_file());
  // The submission after the torn fragment has to supply the missing line feed first, otherwise
  // both would merge into one unreadable line and the new entry would be lost.
  EXPECT_NE(text.find("\"created_at_ms\":5\n{\"id\""), std::string::npos);

  auto listed = list_voice_feedback(rig.paths, 20);
  ASSERT_TRUE(listed.is_ok()) << listed.error();
  std::vector<std::string> expected;
  for (const auto& e : *listed) expected.push_back(e.expected_text);
  EXPECT_EQ(expected, (std::vector<std::string>{"newest", "same time, later in file", "old"}));
  EXPECT_EQ(listed->front().created_at_ms, newest.created_at_ms);
  // Three entries are readable here, so a limit of 0 is raised to 1 instead of giving an empty
  // list or all of them.
  EXPECT_EQ(list_voice_feedback(rig.paths, 0)->size(), 1u);
  EXPECT_EQ(list_voice_feedback(rig.paths, 2)->size(), 2u);

  // A line ended by CRLF and without its notes key reads.
  const std::string stored = json::to_compact(listed->back());
  // The ordered variant keeps the keys in their stored order when the tree is dumped again.
  auto tree = nlohmann::ordered_json::parse(stored);
  tree.erase("notes");
  { std::ofstream(rig.log_file(), std::ios::app | std::ios::binary) << tree.dump() << "\r\n"; }
  // The three earlier entries plus the appended copy of "old" make four; a repeated id is not
  // filtered out.
  EXPECT_EQ(list_voice_feedback(rig.paths, 20)->size(), 4u);

  EXPECT_EQ(list_voice_feedback(AppPaths{}, 20).error().rfind("Failed to resolve app data dir: ", 0), 0u);
}

TEST(VoiceFeedbackSummary, CountsLanguagesTagsLevelsAndIssues) {
  FeedbackRig rig;
  // Sets up the snapshot, submits once and moves the clock on. It returns void, as the ASSERT
  // inside requires.
  auto submit_with = [&](std::optional<std::string> language, std::vector<std::string> tags,
                         std::optional<observability::ParakeetFailureMode> issue, observability::AudioInputLevelState level) {
    // Clears the session of the previous call, so its issue and language are not counted again for
    // an entry that has none.
    rig.snapshot.parakeet_diagnostics.active_session.reset();
    if (issue) {
      observability::ParakeetSessionDiagnostics session;
      session.selected_language = "SessionLang";
      session.estimated_issue = *issue;
      rig.snapshot.parakeet_diagnostics.active_session = session;
    }
    rig.snapshot.input_level_state = level;
    VoiceFeedbackInput input;
    input.expected_text = "e";
    input.actual_text = "a";
    input.selected_language = std::move(language);
    input.tags = std::move(tags);
    ASSERT_TRUE(rig.submit(input).is_ok());
    rig.clock.advance(std::chrono::milliseconds(1));
  };
  using L = observability::AudioInputLevelState;
  using M = observability::ParakeetFailureMode;
  for (int i = 0; i < 5; ++i) submit_with("de", {"noise"}, M::MissingWordTimestamps, L::Weak);
  for (int i = 0; i < 3; ++i) submit_with("en", {}, M::Healthy, L::Healthy);
  submit_with("FR", {"Noise"}, std::nullopt, L::Healthy);
  submit_with("fr", {}, std::nullopt, L::Healthy);
  submit_with("fr", {}, std::nullopt, L::Hot);
  // The rig's snapshot still has "de" as its selected language, yet the count for "de" stays at 5:
  // the summary does not fall back to that field.
  submit_with(std::nullopt, {}, std::nullopt, L::Silent);       // no language counted
  submit_with(std::nullopt, {}, M::OvertrimOverlap, L::Silent);  // the session's language

  auto summary = summarize_voice_feedback(rig.paths, 10);
  ASSERT_TRUE(summary.is_ok()) << summary.error();
  EXPECT_EQ(summary->total_entries, 13u);
  // "fr" reaches 3 from "FR" and two "fr", and follows "en" because equal counts sort by name.
  // Healthy levels are 3 + 1 + 1 = 5. The four entries without a session add no issue, so the
  // issues sum to 9 rather than 13.
  EXPECT_EQ(json::to_compact(*summary),
            R"({"total_entries":13,"top_languages":[["de",5],["en",3],["fr",3],["sessionlang",1]],)"
            R"("top_tags":[["noise",6]],"top_input_levels":[["healthy",5],["weak",5],["silent",2],["hot",1]],)"
            R"("top_issues":[["missingwordtimestamps",5],["healthy",3],["overtrimoverlap",1]]})");

  std::map<std::string, std::uint64_t> counts{{"b", 2}, {"ab", 2}, {"a", 2}, {"z", 9}, {"c", 1}};
  // "z" leads by count, then "a", "ab" and "b" tie at 2 in name order; the limit of 3 cuts off
  // "b".
  EXPECT_EQ(top_counts(counts, 3), (std::vector<FeedbackCount>{{"z", 9}, {"a", 2}, {"ab", 2}}));
}

TEST(VoiceFeedbackSummary, ReadsAtLeastAThousandEntries) {
  FeedbackRig rig;
  rig.submit_ok("one");
  std::string line = brindlow::testing::read_file(rig.log_file());
  std::string many;
  // The copies share one id and time, and each still counts as an entry of its own.
  for (int i = 0; i < 1200; ++i) many += line;
  brindlow::testing::write_file(rig.log_file(), many);
  // A limit below 1000, or none, is raised to 1000 of the 1200 lines; a larger one such as 1100 is
  // used as given.
  EXPECT_EQ(summarize_voice_feedback(rig.paths, 10)->total_entries, 1000u);
  EXPECT_EQ(summarize_voice_feedback(rig.paths, std::nullopt)->total_entries, 1000u);
  EXPECT_EQ(summarize_voice_feedback(rig.paths, 1100)->total_entries, 1100u);
}

TEST(VoiceFeedbackLearning, HandsTheSnapshotsContextModelAndLanguageOnlyWhenEnabled) {
  FeedbackRig rig;
  // The two words differ only in case and outer spaces, so they must reach the learner as one
  // seed, in the first spelling.
  rig.settings.custom_words = {"Zorblax", " zorblax "};
  rig.submit_ok("taught");
  EXPECT_TRUE(rig.learner.calls.empty());  // adaptive vocabulary is off by default

  rig.settings.adaptive_vocabulary_enabled = true;
  context::AppTranscriptionContext last;
  last.category = context::AppContextCategory::Chat;
  // The last transcription's context differs from the current one in its category, so the check
  // below can tell which was handed over.
  rig.snapshot.last_transcription_app_context = last;
  rig.snapshot.current_app_context = context::AppTranscriptionContext{};
  rig.snapshot.loaded_model_id = "loaded";
  rig.submit_ok("taught", "tot");
  ASSERT_EQ(rig.learner.calls.size(), 1u);
  const auto& call = rig.learner.calls[0];
  EXPECT_EQ(call.context, last);
  EXPECT_EQ(call.model_id, "loaded");
  EXPECT_EQ(call.language, "de");
  EXPECT_EQ(call.expected, "taught");
  EXPECT_EQ(call.actual, "tot");
  EXPECT_EQ(call.seeds, (std::vector<std::string>{"Zorblax"}));

  // With the preferred sources gone, the current context and the selected model step in, and the
  // submission's own language wins over the snapshot's "de".
  rig.snapshot.last_transcription_app_context.reset();
  rig.snapshot.loaded_model_id.reset();
  VoiceFeedbackInput input;
  input.expected_text = "x";
  input.actual_text = "y";
  input.selected_language = "fr";
  ASSERT_TRUE(rig.submit(input).is_ok());
  EXPECT_EQ(rig.learner.calls.back().context, context::AppTranscriptionContext{});
  EXPECT_EQ(rig.learner.calls.back().model_id, "selected");
  EXPECT_EQ(rig.learner.calls.back().language, "fr");

  rig.submit_ok(" ", "only actual");  // an empty expected text teaches nothing
  // The entry is still accepted, because its actual text is not blank, but the call count stays at
  // 2.
  EXPECT_EQ(rig.learner.calls.size(), 2u);
}

}  // namespace
}  // namespace brindlow::stores
