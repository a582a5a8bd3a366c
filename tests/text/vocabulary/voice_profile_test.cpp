// The voice profile: the smoothed rate and pause figures, the pause frames,
// words and preferred terms, segment keys, the file's reading rules and the
// update after a dictation with its save and pipeline step.
#include "text/vocabulary/voice_profile.h"

#include <gtest/gtest.h>


#include "common/json/codec.h"
#include "settings/defaults.h"
#include "shell/fake/fake_shell.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace brindlow::text::vocabulary {
namespace {

namespace fs = std::filesystem;

// One minute of audio makes the word count of a text equal its words per minute, so 150 words must
// measure exactly 150.0f.
constexpr std::size_t SAMPLES_PER_MINUTE = 16000 * 60;

// `frames` frames of 20 ms, silent where `pattern` has '.', loud elsewhere.
std::vector<float> profile_frames(const std::string& pattern, std::size_t total_samples = 0) {
  // A character other than '.' gives a loud frame. total_samples can only lengthen the result: a
  // pattern that is already longer is kept whole, and the 0.5f padding is loud so that it adds no
  // pause.
  std::vector<float> samples;
  for (char c : pattern) samples.insert(samples.end(), PAUSE_FRAME_SAMPLES, c == '.' ? 0.0f : 0.5f);
  if (samples.size() < total_samples) samples.resize(total_samples, 0.5f);
  return samples;
}

// Each copy is five bytes, the trailing space included. The character count expected in the
// pipeline step further down depends on that.
std::string profile_repeated_words(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += "word ";
  return text;
}

// One minute of speech holding `pause_frames` silent frames once, as a pause
// of pause_frames x 20 ms.
std::vector<float> profile_minute_with_pause(std::size_t pause_frames) {
  // The loud frame on each side closes the run, so the silence is measured as one pause of known
  // length: 20 frames give 400 ms.
  std::string pattern = "x" + std::string(pause_frames, '.') + "x";
  return profile_frames(pattern, SAMPLES_PER_MINUTE);
}

TEST(VoiceProfileStats, FirstMeasurementIsTakenAsIsAndLaterOnesAreSmoothed) {
  VoiceProfileSegment stats;
  // Counted from the clock's epoch, so last_updated_ms must come out as exactly 5000.
  const auto now = Clock::SystemTime{} + std::chrono::milliseconds(5000);
  VoiceProfile::update_stats(stats, profile_minute_with_pause(20), profile_repeated_words(150), {}, now);
  EXPECT_EQ(stats.sessions_count, 1u);
  EXPECT_EQ(stats.avg_words_per_minute, 150.0f);
  EXPECT_EQ(stats.avg_pause_ms, 400.0f);
  EXPECT_EQ(stats.last_updated_ms, 5000u);

  // A later measurement weighs one quarter against three quarters for the average: 0.75 x 150 +
  // 0.25 x 110 = 140 words per minute, and 0.75 x 400 + 0.25 x 600 = 450 ms.
  VoiceProfile::update_stats(stats, profile_minute_with_pause(30), profile_repeated_words(110), {}, now);
  EXPECT_EQ(stats.sessions_count, 2u);
  EXPECT_EQ(stats.avg_words_per_minute, 140.0f);
  EXPECT_EQ(stats.avg_pause_ms, 450.0f);

  // No pause measured: the pause figure stays; nothing at all without samples or words.
  VoiceProfile::update_stats(stats, profile_frames("", SAMPLES_PER_MINUTE), profile_repeated_words(140), {}, now);
  EXPECT_EQ(stats.avg_pause_ms, 450.0f);
  // This session held 140 words, the same as the average, so smoothing leaves the rate alone while
  // the session is still counted.
  EXPECT_EQ(stats.avg_words_per_minute, 140.0f);
  // Both calls below pass a later time than the snapshot holds, so even a changed timestamp alone
  // would break the comparison. The second one has audio but only a dash as text, which normalizes
  // to no words.
  const VoiceProfileSegment before = stats;
  VoiceProfile::update_stats(stats, {}, "some words", {}, now + std::chrono::seconds(1));
  VoiceProfile::update_stats(stats, profile_minute_with_pause(20), " \u2014 ", {}, now + std::chrono::seconds(1));
  EXPECT_EQ(stats, before);

  // Shorter than one frame: rate and count move, the pause does not.
  VoiceProfile::update_stats(stats, std::vector<float>(100, 0.0f), "one", {}, now);
  // Three counted sessions before this one and the two ignored calls left out: 3 + 1 = 4.
  EXPECT_EQ(stats.sessions_count, 4u);
  EXPECT_EQ(stats.avg_pause_ms, 450.0f);

  // The count stops at its maximum instead of wrapping. A wrapped 0 would look like a segment
  // without sessions, for which for_context answers with the whole profile's figures.
  stats.sessions_count = UINT32_MAX;
  VoiceProfile::update_stats(stats, profile_minute_with_pause(20), "word", {}, now);
  EXPECT_EQ(stats.sessions_count, UINT32_MAX);
}

// The result is the mean over the runs that qualify, not over all silence, and 0 when none does.
// Shorter gaps between words therefore neither count as pauses nor pull the mean down.
TEST(VoiceProfileStats, PausesAreRunsOfMoreThanSevenSilentFramesAnywhere) {
  struct Case {
    const char* pattern;
    float mean_ms;
  };
  const Case cases[] = {
      {"x.......x", 0.0f},           // 7 frames: no pause
      {"x........x", 160.0f},        // 8 frames
      {"x..........", 200.0f},       // trailing silence
      {"........xx", 160.0f},        // leading silence
      {"........x..........x", 180.0f},  // (160 + 200) / 2
      {"xxxx", 0.0f},
  };
  for (const auto& c : cases) EXPECT_EQ(mean_pause_ms(profile_frames(c.pattern)), c.mean_ms) << c.pattern;
  // A short last frame is measured over its own length.
  std::vector<float> tail = profile_frames("x........");
  // Seven full silent frames and one cut short remain. The short one still counts as a whole 20 ms
  // frame, giving 8 x 20 = 160; if it were dropped, seven frames would be no pause and the result
  // 0.
  tail.resize(tail.size() - 100);
  EXPECT_EQ(mean_pause_ms(tail), 160.0f);
}

TEST(VoiceProfileWords, PunctuationIsStrippedAtTheEdgesOnly) {
  // Hyphens survive even at the edges, so "--" stays a word, while the long dash standing alone is
  // stripped to nothing and dropped. The apostrophe, hyphen and underscore inside words are kept,
  // as are digits. Order and case stay as dictated.
  EXPECT_EQ(normalized_words("  Hello, world!  \u00abdon't\u00bb -- \u2014 co-op_x 42% "),
            (std::vector<std::string>{"Hello", "world", "don't", "--", "co-op_x", "42"}));
  EXPECT_TRUE(normalized_words(" \u2014 ... ").empty());
}

TEST(VoiceProfileTerms, WeightsStopWordsCustomWordsAndOrder) {
  // A plain word scores 1 per occurrence, so hello reaches 2, while a single word with an
  // underscore, hyphen or digit scores 3. "That" is long enough to count but is dropped as a stop
  // word despite its capital. Custom words are trimmed, and the blank one is ignored.
  const auto words = normalized_words("API foo_bar well-known test123 hello the That deployment kernel hello");
  const auto terms = preferred_terms_of(words, {"  Brindlow  ", " ", "api"});
  // Scores: Brindlow 4, api 4 (the dictated API is under four bytes, so only
  // the custom word counts), foo_bar, well-known, test123 3, hello 2,
  // deployment and kernel 1; equal scores put the longer key first.
  EXPECT_EQ(terms, (std::vector<std::string>{"Brindlow", "api", "well-known", "foo_bar", "test123", "hello",
                                             "deployment", "kernel"}));

  std::string many;
  // The number makes all thirty words distinct and the digit gives them equal weight, so neither
  // merging nor scoring can shorten the list and only the cap decides its size.
  for (int i = 0; i < 30; ++i) many += "term" + std::string(1, static_cast<char>('a' + i % 26)) + std::to_string(i) + " ";
  EXPECT_EQ(preferred_terms_of(normalized_words(many), {}).size(), MAX_PREFERRED_TERMS);
}

TEST(VoiceProfileSegments, KeysTrimAndLowerTheModelAndShortenKnownLanguages) {
  struct Case {
    const char* model;
    const char* language;
    const char* key;
  };
  // An empty or blank language becomes auto. Shortening is case-sensitive, so "FR" stays as it is,
  // while "english" is cut to its known two-letter start. Padding around "de-AT" is trimmed, yet
  // its region stays in the key.
  const Case cases[] = {
      {"  Parakeet-TDT \t", "fr-FR", "parakeet-tdt:fr"}, {"m", "", "m:auto"},      {"m", "   ", "m:auto"},
      {"m", "zh-Hant", "m:zh"},                          {"m", "FR", "m:FR"},       {"m", "e", "m:e"},
      {"m", "english", "m:en"},                          {"m", " de-AT ", "m:de-AT"},
  };
  for (const auto& c : cases) EXPECT_EQ(voice_profile_segment_key(c.model, c.language), c.key) << c.language;
}

TEST(VoiceProfileFile, WritesPrettyInFieldOrderAndReadsLeniently) {
  VoiceProfile profile;
  profile.sessions_count = 2;
  // This value has an exact binary form, so the text below shows no rounding digits.
  profile.avg_words_per_minute = 140.5f;
  profile.preferred_terms = {"api"};
  profile.segments["m:en"].sessions_count = 1;
  // A time that was never set is written as null, not 0, and whole floats keep their ".0". A
  // segment repeats the profile's fields except for segments itself.
  EXPECT_EQ(voice_profile_file_text(profile),
            "{\n  \"sessions_count\": 2,\n  \"avg_words_per_minute\": 140.5,\n  \"avg_pause_ms\": 0.0,\n"
            "  \"preferred_terms\": [\n    \"api\"\n  ],\n  \"last_updated_ms\": null,\n  \"segments\": {\n"
            "    \"m:en\": {\n      \"sessions_count\": 1,\n      \"avg_words_per_minute\": 0.0,\n"
            "      \"avg_pause_ms\": 0.0,\n      \"preferred_terms\": [],\n      \"last_updated_ms\": null\n"
            "    }\n  }\n}");

  brindlow::testing::TempDir dir;
  const fs::path file = dir / "voice_profile.json";
  struct Case {
    std::string text;
    // True both for a text that holds nothing and for one that is rejected, since either gives a
    // fresh profile.
    bool default_profile;
  };
  // An array fills the fields by position, in the order they are written: 3 sessions, then 1.5
  // words per minute. Unknown fields are skipped with their nested content. A repeated profile
  // field, a wrong type or trailing text rejects the whole file, whereas a repeated segment key is
  // accepted.
  const Case cases[] = {
      {"{}", true},
      {R"({"sessions_count":3,"unknown":{"x":[1]}})", false},
      {R"([3, 1.5])", false},
      {R"({"sessions_count":3,"sessions_count":4})", true},
      {R"({"sessions_count":"3"})", true},
      {R"({"sessions_count":3} x)", true},
      {"{\"preferred_terms\":[\"\xff\"]}", true},  // not UTF-8
      {R"({"segments":{"k":{"sessions_count":1},"k":{"sessions_count":2}}})", false},
  };
  for (const auto& c : cases) {
    // Written anew for each case, because loading a rejected text moves the file away.
    brindlow::testing::write_file(file, c.text);
    const VoiceProfile read = load_voice_profile(file);
    EXPECT_EQ(read == VoiceProfile{}, c.default_profile) << c.text;
  }
  // Reads the file left by the last case of the loop, so the case with the repeated segment key
  // has to stay last.
  EXPECT_EQ(load_voice_profile(file).segments.at("k").sessions_count, 2u);  // the later value
  EXPECT_EQ(load_voice_profile(dir / "missing.json"), VoiceProfile{});
  // With no paths set, the file name is resolved against the current folder.
  EXPECT_EQ(voice_profile_file(AppPaths{}), fs::path(".") / "voice_profile.json");
}

TEST(VoiceProfileFile, AnUnreadableProfileIsSetAsideAndLeftoversOfKilledSavesGo) {
  brindlow::testing::TempDir dir;
  const fs::path file = dir / "voice_profile.json";
  const std::string damaged = R"({"sessions_count":"many","preferred_terms":["Zorblax"]})";
  brindlow::testing::write_file(file, damaged);
  // A save killed before its rename leaves such a file beside the profile. Loading deletes it
  // outright instead of setting it aside, so that dictated words do not linger in forgotten files.
  brindlow::testing::write_file(dir / "voice_profile.json.tmp-Xy12Zq", "{\"preferred_terms\":[\"secret\"");
  EXPECT_EQ(load_voice_profile(file), VoiceProfile{});
  EXPECT_FALSE(fs::exists(dir / "voice_profile.json.tmp-Xy12Zq"));
  EXPECT_FALSE(fs::exists(file)) << "the next save cannot replace it";
  const auto copies = brindlow::testing::set_aside_copies(file);
  // Stops the test here when no copy exists, as the next line indexes into the list.
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(brindlow::testing::read_file(copies[0]), damaged);
}

// A JSON object of another kind (another store copied over the profile) is
// set aside like a damaged file, not read as an empty profile that the next
// save would overwrite; a profile with fields of a newer build stays.
TEST(VoiceProfileFile, AFileOfAnotherKindIsSetAsideAndAProfileWithNewerFieldsIsKept) {
  struct Case {
    const char* text;
    bool set_aside;
  };
  // A file is taken for a profile when it has at least one known field at the top level, or is an
  // empty object. The sessions_count of the first case sits inside "settings" and so does not
  // count.
  const Case cases[] = {
      {R"({"settings":{"sessions_count":3,"selected_model":"x"}})", true},  // the settings store
      {R"({"entries":[{"word":"Zorblax"}]})", true},
      {R"({"sessions_count":3,"added_by_a_newer_build":true})", false},
      {R"({"segments":{}})", false},
      {"{}", false},
  };
  for (const auto& c : cases) {
    // A new folder for each case keeps copies set aside by an earlier one out of the count.
    brindlow::testing::TempDir dir;
    const fs::path file = dir / "voice_profile.json";
    brindlow::testing::write_file(file, c.text);
    (void)load_voice_profile(file);
    const auto copies = brindlow::testing::set_aside_copies(file);
    EXPECT_EQ(copies.size(), c.set_aside ? 1u : 0u) << c.text;
    EXPECT_EQ(fs::exists(file), !c.set_aside) << c.text;
    // The size is tested again because EXPECT_EQ does not end the test, and indexing an empty list
    // would be undefined.
    if (c.set_aside && copies.size() == 1) EXPECT_EQ(brindlow::testing::read_file(copies[0]), c.text);
  }
}

// The state's callback holds a pointer to the rig, so a rig must not be copied or moved. The
// folder is declared first and therefore destroyed last, after the state that saves into it.
struct ProfileRig {
  brindlow::testing::TempDir dir;
  std::shared_ptr<brindlow::testing::FakeClock> clock = std::make_shared<brindlow::testing::FakeClock>();
  // Read by the callback at each update, so a test can set it after construction. While it is
  // empty, the selected model names the segment.
  std::optional<std::string> loaded;
  std::shared_ptr<VoiceProfileState> state;
  settings::AppSettings settings = settings::get_default_settings();

  ProfileRig() {
    // Nothing here creates the "data" folder, so a first save has to succeed without it.
    state = std::make_shared<VoiceProfileState>(VoiceProfile{}, dir / "data" / "voice_profile.json",
                                                [this] { return loaded; }, clock);
    settings.adaptive_voice_profile_enabled = true;
    settings.selected_model = "Selected-Model";
    settings.selected_language = "fr-CA";
    settings.custom_words = {"Zorblax"};
  }
};

TEST(VoiceProfileUpdate, UpdatesWholeAndSegmentSavesAndRecordsTheStep) {
  ProfileRig rig;
  auto profiler = std::make_shared<observability::SharedPipelineProfiler>(observability::PipelineProfiler(rig.clock, "transcribe", "single-shot"));
  // The accented word ends the text to tell characters from bytes: it has three characters but
  // five bytes, which also lets it pass the four-byte minimum for a preferred term.
  rig.state->update_after_dictation(rig.settings, profile_minute_with_pause(20), profile_repeated_words(150) + "\u00e9t\u00e9",
                                    profiler.get());

  const VoiceProfile after = rig.state->current();
  EXPECT_EQ(after.sessions_count, 1u);
  // Built from "Selected-Model" and "fr-CA": the model is lowered and the region cut.
  ASSERT_EQ(after.segments.count("selected-model:fr"), 1u);
  EXPECT_EQ(after.segments.at("selected-model:fr").avg_pause_ms, 400.0f);
  // Ordered by score: "word" was said 150 times, the custom word weighs 4 and the last word was
  // said once.
  EXPECT_EQ(after.preferred_terms, (std::vector<std::string>{"word", "Zorblax", "\u00e9t\u00e9"}));
  EXPECT_EQ(load_voice_profile(rig.state->file()), after);
  EXPECT_EQ(rig.state->for_context("SELECTED-MODEL", "fr"), after.segments.at("selected-model:fr"));

  auto steps = profiler->with([](observability::PipelineProfiler& p) { return p.steps; });
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].step, "voice_profile_update");
  // The detail counts characters, not bytes: 150 x 5 + 3 = 753, where the byte length would be
  // 755.
  EXPECT_EQ(steps[0].detail, "enabled=true chars=753");  // 150 x "word " and three characters

  // The loaded model wins over the selection; an empty text still creates its segment.
  rig.loaded = "Loaded";
  rig.state->update_after_dictation(rig.settings, profile_minute_with_pause(20), "", nullptr);
  const VoiceProfile later = rig.state->current();
  ASSERT_EQ(later.segments.count("loaded:fr"), 1u);
  // The empty text has no words, so the update adds a segment but leaves its count, and that of
  // the whole profile, unchanged.
  EXPECT_EQ(later.segments.at("loaded:fr").sessions_count, 0u);
  EXPECT_EQ(later.sessions_count, 1u);
  // A segment without sessions gives the whole profile's figures.
  EXPECT_EQ(rig.state->for_context("loaded", "fr"), later.whole());
  EXPECT_EQ(load_voice_profile(rig.state->file()), later);

  rig.settings.adaptive_voice_profile_enabled = false;
  auto off = std::make_shared<observability::SharedPipelineProfiler>(observability::PipelineProfiler(rig.clock, "transcribe", "single-shot"));
  rig.state->update_after_dictation(rig.settings, profile_minute_with_pause(20), "words here", off.get());
  // With the setting off, neither the figures nor the segments change, and no pipeline step is
  // recorded even though a profiler is passed.
  EXPECT_EQ(rig.state->current(), later);
  EXPECT_TRUE(off->with([](observability::PipelineProfiler& p) { return p.steps.empty(); }));
}

TEST(VoiceProfileUpdate, AFailedSaveWarnsKeepsTheUpdateAndLeavesNoTemporaryFile) {
  ProfileRig rig;
  // A folder in the file's place makes the final rename fail.
  fs::create_directories(rig.state->file() / "held");
  brindlow::testing::LogCapture logs;
  rig.state->update_after_dictation(rig.settings, profile_minute_with_pause(20), "first words", nullptr);
  // Only the start of the message is compared, since the reason after the colon comes from the
  // system.
  EXPECT_TRUE(logs.contains("[voice_profile] Failed to persist profile to " + rig.state->file().string() + ": "));
  EXPECT_EQ(rig.state->current().sessions_count, 1u);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(rig.dir / "data")) names.push_back(e.path().filename().string());
  // The single entry is the blocking folder itself. A temporary file left by the failed save would
  // show up as a second name.
  EXPECT_EQ(names, std::vector<std::string>{"voice_profile.json"});

  // The next successful save writes what memory kept.
  fs::remove_all(rig.state->file());
  rig.state->update_after_dictation(rig.settings, profile_minute_with_pause(20), "second words", nullptr);
  // One session from the update whose save failed and one from this update.
  EXPECT_EQ(load_voice_profile(rig.state->file()).sessions_count, 2u);
}

TEST(VoiceProfileUpdate, ReadersOverTheAppStateGetNoneWithoutTheState) {
  auto shell = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{shell};
  // Without a managed state the readers return an empty optional, so callers must test it before
  // use.
  EXPECT_FALSE(current_voice_profile(app));
  EXPECT_FALSE(current_voice_profile_for_context(app, "m", "en"));
  settings::AppSettings s = settings::get_default_settings();
  s.adaptive_voice_profile_enabled = true;
  update_voice_profile(app, s, profile_minute_with_pause(20), "words", nullptr);  // nothing to update, no crash

  ProfileRig rig;
  app.manage(rig.state);
  update_voice_profile(app, rig.settings, profile_minute_with_pause(20), "words here", nullptr);
  EXPECT_EQ(current_voice_profile(app)->sessions_count, 1u);
  // No model is reported as loaded, so the update went to the segment of the selected model, which
  // now has a session and answers with its own figures.
  EXPECT_EQ(current_voice_profile_for_context(app, "selected-model", "fr")->sessions_count, 1u);
}

}  // namespace
}  // namespace brindlow::text::vocabulary
