// The final assembly of a chunked dictation: the tail it sends, how chunk
// texts are joined, and a ten-minute scripted dictation carried through the
// sampler, the worker and the assembly with every word kept exactly once.
#include "dictation/chunking_assembly.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "dictation/chunking_fixture.h"
#include "dictation/chunking_sampler.h"
#include "audio/shared_recording.h"
#include "support/wait.h"

namespace brindlow::dictation::chunking {
namespace {

using fixture::ScriptedTranscriber;
using fixture::secs;
using fixture::text_output;

// Checks the last step of a chunked dictation in three layers. The first tests hand ready-made
// results to the joining function and compare strings, once per joining mode. The next run
// finalize_chunks on a handle whose worker has its own thread: a long enough tail goes through the
// session's channel, and its text is joined to the stored ones. The last builds synthetic speech
// whose samples encode word numbers, lets the sampler cut it on a fake clock, and finalises after
// the sampler loop has returned, so a lost or doubled word shows in the text.
TEST(ChunkTextAssembly, ParakeetSessionsJoinWithBoundaryDeduplicationAndCaseRules) {
  struct Case {
    const char* name;
    std::vector<ChunkResult> results;
    const char* expected;
  };
  // Results are ordered by their index before joining, and the indexes need not start at 0. A lone
  // result bypasses both trimming and capitalising, so index 4 keeps its outer spaces. In the last
  // case chunk 1 adds nothing, since "two three" already ends the text, and "four" still follows
  // with one space.
  const Case cases[] = {
      {"boundary repeat", {{0, "We went to the"}, {1, "to the store"}}, "We went to the store"},
      {"results out of order", {{1, "to the store"}, {0, "We went to the"}}, "We went to the store"},
      {"full stop keeps the case", {{0, "it works."}, {1, "Next one"}, {2, "and more"}}, "It works. Next one and more"},
      {"a letter lower-cases", {{0, "so then"}, {1, "We left"}}, "So then we left"},
      {"question mark upper-cases", {{0, "really?"}, {1, "  yes it is"}}, "Really? Yes it is"},
      {"ellipsis upper-cases", {{0, "wait…"}, {1, "élan"}}, "Wait… Élan"},
      {"empty texts are skipped", {{0, "first"}, {1, ""}, {2, "second"}, {3, ""}}, "First second"},
      {"a single result is left as it is", {{4, "  lower case  "}}, "  lower case  "},
      {"only empty results", {{0, ""}, {1, ""}}, ""},
      {"a chunk that only repeats", {{0, "one two three"}, {1, "two three"}, {2, "four"}}, "One two three four"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(assemble_chunk_texts(c.results, true, nullptr, 1), c.expected) << c.name;
  }
}

TEST(ChunkTextAssembly, OtherSessionsCompareEachTextWithItsPredecessorOnly) {
  struct Case {
    const char* name;
    std::vector<ChunkResult> results;
    const char* expected;
  };
  // At most eight words are compared at a boundary. With nine repeated, the last eight of the
  // first text are a2 to a9 while the second starts a1 to a8, so no shorter match exists and
  // everything stays. In the "red green" case the second text vanishes completely, yet its raw
  // "green" is still what the third is compared with, so "green blue" loses its first word.
  const Case cases[] = {
      {"nine repeated words are more than it looks for",
       {{0, "a1 a2 a3 a4 a5 a6 a7 a8 a9"}, {1, "a1 a2 a3 a4 a5 a6 a7 a8 a9 b1"}},
       "a1 a2 a3 a4 a5 a6 a7 a8 a9 a1 a2 a3 a4 a5 a6 a7 a8 a9 b1"},
      {"eight repeated words go", {{0, "x a2 a3 a4 a5 a6 a7 a8 a9"}, {1, "a2 a3 a4 a5 a6 a7 a8 a9 b1"}}, "x a2 a3 a4 a5 a6 a7 a8 a9 b1"},
      {"the predecessor's own text, not the assembly", {{0, "red green"}, {1, "green"}, {2, "green blue"}}, "red green blue"},
      {"case is left alone", {{0, "Hello."}, {1, "world"}}, "Hello. world"},
      {"an empty first text leaves no leading space", {{0, ""}, {1, "words here"}}, "words here"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(assemble_chunk_texts(c.results, false, nullptr, 1), c.expected) << c.name;
  }
}

// A session whose worker runs on its own thread, as at a real stop; the
// sampler already ended.
struct FinalizeRig {
  FinalizeRig(ChunkingProfile profile, bool v3, std::shared_ptr<ScriptedTranscriber> transcriber,
              std::uint64_t dispatched, std::uint64_t next_idx)
      : f(profile, v3), scripted(std::move(transcriber)) {
    // The position and next index are set before the worker thread starts, as if a sampler had
    // already consumed that much audio. finalize_chunks takes the start of the tail and its chunk
    // index from here.
    f.session->dispatch = {dispatched, next_idx};
    ChunkWorkerDeps deps;
    deps.session = f.session;
    deps.transcriber = scripted;
    deps.selected_language = "auto";
    deps.has_language_drift = [](std::string_view, std::string_view) { return false; };
    // The thread captures its own copy of deps, because the local one is gone once the constructor
    // returns while the worker still runs.
    std::thread worker([deps] { run_chunk_worker(deps); });
    handle = std::make_unique<ChunkingHandle>(f.session, ChunkSender(f.session->channel), std::thread(),
                                              std::move(worker));
  }
  fixture::SessionFixture f;
  std::shared_ptr<ScriptedTranscriber> scripted;
  // Declared last, so it is destroyed first, while the fixture with its session, log and folder
  // still exists.
  std::unique_ptr<ChunkingHandle> handle;
};

TEST(FinalizeChunks, ParakeetTailStartsAtTheLastCutAndOtherTailsRepeatTheOverlap) {
  {
    // 0.4 s after the last cut is too short to send.
    FinalizeRig rig({224'000, 16'000}, true, ScriptedTranscriber::queue({}), secs(10.0), 2);
    // Stored in reverse to show that finalising sorts too. The boundary "to the" is the pair that
    // words_removed counts below.
    rig.f.session->results = {{1, "to the store"}, {0, "We went to the"}};
    auto result = finalize_chunks(*rig.handle, fixture::constant(10.4, 0.1f));
    EXPECT_TRUE(rig.scripted->call_lengths().empty());
    EXPECT_EQ(result.text, "We went to the store");
    // The count equals the next index given to the rig: a tail that is not sent uses up no index.
    EXPECT_EQ(result.total_chunks, 2u);
    EXPECT_EQ(result.samples.size(), secs(10.4)) << "the recording comes back";
    EXPECT_TRUE(result.has_counters);
    auto events = rig.f.records("assembly_event");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["words_removed"], 2);
    auto end = rig.f.records("session_end");
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0]["total_chunks"], 2);
    EXPECT_EQ(end[0]["duration_samples"], secs(10.4));
    EXPECT_EQ(end[0]["assembled_preview"], "[redacted]");
  }
  {
    // The same stop in another session sends 0.4 s plus the 1.5 s overlap.
    FinalizeRig rig({240'000, 24'000}, false, ScriptedTranscriber::queue({text_output("tail words")}), secs(10.0), 1);
    rig.f.session->results = {{0, "head words"}};
    auto result = finalize_chunks(*rig.handle, fixture::constant(10.4, 0.1f));
    // The tail starts one overlap before the last cut, at 160,000 - 24,000 = 136,000, and runs to
    // 166,400: 30,400 samples.
    const std::vector<std::size_t> calls{secs(1.9)};
    EXPECT_EQ(rig.scripted->call_lengths(), calls);
    // Both texts end in "words", but a repeat must be the end of one text and the start of the
    // next, so nothing is removed.
    EXPECT_EQ(result.text, "head words tail words");
    EXPECT_FALSE(result.has_counters);
    auto sent = rig.f.records("chunk_sent").at(0);
    EXPECT_EQ(sent["flush_type"], "final");
    EXPECT_EQ(sent["overlap_samples"], 24'000);
  }
}

TEST(FinalizeChunks, ATenSecondTailWithoutAnyCutIsTheFinalChunk) {
  // The interval of 4,080,000 samples is 255 s, so ten seconds without a pause cut leave position
  // and index at 0. The whole recording then goes out as chunk 0.
  FinalizeRig rig({4'080'000, 16'000}, true, ScriptedTranscriber::queue({text_output("all of it here")}), 0, 0);
  auto result = finalize_chunks(*rig.handle, fixture::constant(10.0, 0.1f));
  EXPECT_EQ(result.text, "all of it here");
  EXPECT_EQ(result.counters.final_chunk_samples, secs(10.0));
  EXPECT_EQ(result.counters.final_chunk_words, 4u);
  EXPECT_EQ(result.counters.total_chunks, 1u);
  // Zero here means that the worker had finished the tail before finalize_chunks returned.
  EXPECT_EQ(rig.f.session->pending_chunks.load(), 0u);
}

TEST(FinalizeChunks, AWorkerThatIsAlreadyGoneStillGivesTheStoredTexts) {
  FinalizeRig rig({224'000, 16'000}, true, ScriptedTranscriber::queue({}), 0, 3);
  rig.f.session->results = {{0, "kept"}};
  // Closing the channel first makes the send of the 5 s tail fail. The count of pending chunks
  // must then be lowered again by the sending side, since no worker will do it, and the assembly
  // uses whatever results are stored.
  rig.f.session->channel->close();
  auto result = finalize_chunks(*rig.handle, fixture::constant(5.0, 0.1f));
  EXPECT_EQ(result.text, "kept");
  EXPECT_EQ(rig.f.session->pending_chunks.load(), 0u) << "the refused tail gives its count back";
}

// ---- A ten-minute dictation -------------------------------------------

// Each word is a constant stretch whose level names the word; its first
// 80 samples are negative, marking where it starts. Words are separated by
// short gaps (no pause) and sentences by pauses; some sentences run longer
// than an interval without any pause.
struct ScriptedSpeech {
  std::vector<float> audio;
  // The index of a word in this list is the number its level encodes, so "w500" stands at index
  // 500.
  std::vector<std::string> words;
};

constexpr float WORD_BASE_LEVEL = 0.05f;
// Word 500 has the level 0.05 + 500 * 0.00001 = 0.055. The step is far above the rounding error of
// a float at this size, so the number can be read back exactly.
constexpr float WORD_LEVEL_STEP = 0.00001f;
constexpr std::size_t ONSET_SAMPLES = 80;

ScriptedSpeech ten_minute_dictation() {
  ScriptedSpeech speech;
  std::uint32_t seed = 12345;
  // A fixed seed and wrapping 32-bit arithmetic give the same speech on every run. The result lies
  // in 0 to range - 1 and comes from the upper half of the state.
  auto next = [&](std::uint32_t range) {
    seed = seed * 1'103'515'245u + 12'345u;
    return (seed >> 16) % range;
  };
  const std::size_t total = secs(600.0);
  fixture::add(speech.audio, 0.5, 0.0f);
  // The length is checked before each sentence, so none starts at 570 s or later. The final resize
  // sets exactly 9,600,000 samples, with zeros for whatever is short.
  while (speech.audio.size() < total - secs(30.0)) {
    const bool long_run = next(6) == 0;
    // A long run has 40 to 59 words. Even the shortest takes 40 * (0.28 + 0.08) = 14.4 s, more
    // than the 14 s interval of the Parakeet cases, which forces an interval cut.
    const std::uint32_t n_words = long_run ? 40 + next(20) : 3 + next(10);
    for (std::uint32_t w = 0; w < n_words; ++w) {
      const std::size_t id = speech.words.size();
      const float level = WORD_BASE_LEVEL + WORD_LEVEL_STEP * static_cast<float>(id);
      const std::size_t length = secs(0.28) + next(2'400);
      speech.audio.insert(speech.audio.end(), ONSET_SAMPLES, -level);
      speech.audio.insert(speech.audio.end(), length - ONSET_SAMPLES, level);
      speech.words.push_back("w" + std::to_string(id));
      fixture::add(speech.audio, 0.08 + 0.01 * next(20), 0.0f);  // 80 to 270 ms: no pause
    }
    // At 0.7 to 1.15 s these gaps are longer than the 0.6 s of silence that is enough for a pause
    // cut in the sampler's tests.
    fixture::add(speech.audio, 0.7 + 0.05 * next(10), 0.0f);
  }
  speech.audio.resize(total, 0.0f);
  return speech;
}

// Hears every word whose start lies in the audio, with its start time.
Result<speech::TranscriptionOutput> hear_scripted_words(const std::vector<float>& samples) {
  speech::TranscriptionOutput out;
  std::vector<speech::DecodedSegment> segments;
  for (std::size_t i = 0; i < samples.size();) {
    // A chunk that begins inside a word after its onset holds just the positive rest. Skipping it
    // leaves the word to the chunk that contains its start.
    if (samples[i] >= 0.0f) {
      ++i;
      continue;
    }
    // Inverts the level formula: -0.055 gives 0.005 / 0.00001 = 500. Rounding is needed because
    // the float quotient can land just below the whole number.
    const long id = std::lround((-samples[i] - WORD_BASE_LEVEL) / WORD_LEVEL_STEP);
    // The time counts from the start of the audio passed in, not of the recording. The loop below
    // then runs to the next zero, so one word yields one segment.
    segments.push_back(fixture::segment("w" + std::to_string(id), static_cast<float>(i) / 16'000.0f));
    while (i < samples.size() && samples[i] != 0.0f) ++i;
  }
  std::vector<std::string> texts;
  for (const auto& s : segments) texts.push_back(s.text);
  for (std::size_t i = 0; i < texts.size(); ++i) out.text += (i ? " " : "") + texts[i];
  out.segments = std::move(segments);
  return out;
}

// The scripted dictation as a recorder: what was said up to the fake
// clock's time, shared like the real recorder's view. With `in_step` each
// look waits until the worker is idle, so every tick sees the same state
// on every run.
class ScriptedRecorder final : public ChunkRecordingSource {
 public:
  ScriptedRecorder(const std::vector<float>& audio, testing::FakeClock& clock, ChunkSession& session, bool in_step)
      : audio_(audio), clock_(clock), session_(session), start_(clock.now()), in_step_(in_step) {}
  bool is_recording() override { return recorded_until() < audio_.size(); }
  Result<audio::RecordingView> snapshot() override {
    // The fake clock stands still meanwhile, because drive_ticks advances it when the loop sleeps
    // on it. A worker that takes more than 10 s of real time fails the test here.
    if (in_step_) {
      EXPECT_TRUE(testing::wait_for([&] { return session_.pending_chunks.load() == 0; },
                                    std::chrono::milliseconds(10'000)));
    }
    const std::size_t until = recorded_until();
    // Appends just what is new since the last look; the samples already shared stay in place.
    recording_.append(std::span<const float>(audio_.data() + recording_.size(), until - recording_.size()));
    return recording_.view();
  }

 private:
  std::size_t recorded_until() const {
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(clock_.now() - start_).count();
    // 16 samples per millisecond: a 200 ms tick is 200,000 µs and gives 3,200 samples. The cap
    // keeps the span in snapshot within the audio.
    return std::min(audio_.size(), static_cast<std::size_t>(elapsed * 16 / 1'000));
  }
  const std::vector<float>& audio_;
  testing::FakeClock& clock_;
  ChunkSession& session_;
  Clock::SteadyTime start_;
  bool in_step_;
  audio::SharedRecording recording_;
};

std::string expected_text(const std::vector<std::string>& words, bool capitalised) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
  // Parakeet sessions capitalise the start of the assembled text, and each scripted word begins
  // with "w".
  if (capitalised && !out.empty()) out[0] = 'W';
  return out;
}

// The first word that differs, for a readable failure.
std::string first_difference(const std::string& got, const std::string& want) {
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  // The start is never beyond the common prefix, so substr cannot throw even if one text is much
  // shorter.
  const std::size_t from = i > 40 ? i - 40 : 0;
  return "got ..." + got.substr(from, 80) + "\nwant ..." + want.substr(from, 80);
}

struct DictationCase {
  const char* name;
  ChunkingProfile profile;
  // Selects the kind of session and also whether the expected text starts with a capital.
  bool v3;
  bool in_step;
};

class TenMinuteDictation : public ::testing::TestWithParam<DictationCase> {};

TEST_P(TenMinuteDictation, EveryWordArrivesExactlyOnce) {
  static const ScriptedSpeech speech = ten_minute_dictation();
  ASSERT_GT(speech.words.size(), 600u);
  const DictationCase& c = GetParam();
  fixture::SessionFixture f(c.profile, c.v3);
  auto transcriber = std::make_shared<ScriptedTranscriber>(hear_scripted_words);
  ChunkWorkerDeps deps;
  deps.session = f.session;
  deps.transcriber = transcriber;
  deps.selected_language = "auto";
  deps.has_language_drift = [](std::string_view, std::string_view) { return false; };
  std::thread worker([deps] { run_chunk_worker(deps); });
  ChunkSender sender(f.session->channel);
  // The empty thread takes the sampler's place: the loop runs under drive_ticks below, which joins
  // it before finalize_chunks is called.
  ChunkingHandle handle(f.session, sender, std::thread(), std::move(worker));

  {
    ScriptedRecorder recorder(speech.audio, *f.clock, *f.session, c.in_step);
    ChunkSampler sampler(f.session, sender, f.clock->now());
    fixture::drive_ticks(*f.clock, SAMPLER_TICK, [&] {
      run_chunk_sampler(sampler, recorder, *f.clock, f.session->session_id, f.session->sampler_wake);
    });
    EXPECT_GT(sampler.chunks_dispatched(), 10u) << c.name;
  }
  auto result = finalize_chunks(handle, speech.audio);

  const std::string want = expected_text(speech.words, c.v3);
  EXPECT_EQ(result.text.size(), want.size()) << c.name;
  // Compared as a bool so that a failure prints the short excerpt and not two texts of several
  // hundred words.
  EXPECT_TRUE(result.text == want) << c.name << "\n" << first_difference(result.text, want);
  EXPECT_EQ(result.failed_chunks, 0u);
  EXPECT_EQ(result.assembled_word_count, speech.words.size());
  // Restricted to Parakeet sessions because the others cut by interval alone. Without both kinds,
  // a change to the speech could leave one path untested.
  if (c.v3) {
    auto sent = f.records("chunk_sent");
    const bool interval_cut = std::any_of(sent.begin(), sent.end(), [](const auto& r) { return r["flush_type"] == "interval"; });
    const bool pause_cut = std::any_of(sent.begin(), sent.end(), [](const auto& r) { return r["flush_type"] == "vad"; });
    EXPECT_TRUE(interval_cut && pause_cut) << c.name << ": both kinds of cut are exercised";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Chunking, TenMinuteDictation,
    ::testing::Values(DictationCase{"parakeet with voice statistics", {224'000, 16'000}, true, true},
                      DictationCase{"parakeet with a worker racing the sampler", {224'000, 20'480}, true, false},
                      DictationCase{"model without catalogue entry", {240'000, 24'000}, false, true}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& ch : name) {
        // GoogleTest accepts only letters, digits and underscores in these names. The cast matters
        // because isalnum is undefined for negative char values.
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

}  // namespace
}  // namespace brindlow::dictation::chunking
