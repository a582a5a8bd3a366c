// What the chunk worker keeps of each chunk's transcription: the overlap
// trim and its guards, the retries, the hallucination filter, deferral and
// the live preview. The worker runs on the test thread over queued chunks
// and a scripted transcriber.
#include "dictation/chunking_worker.h"

#include <gtest/gtest.h>

#include "dictation/chunking_fixture.h"

namespace brindlow::dictation::chunking {
namespace {

using fixture::ScriptedTranscriber;
using fixture::secs;
using fixture::segment;
using fixture::text_output;
using fixture::timed_output;

struct WorkerRig {
  WorkerRig(std::shared_ptr<ScriptedTranscriber> transcriber, std::string language = "auto", bool v3 = true)
      : f({224'000, 16'000}, v3), scripted(std::move(transcriber)) {
    deps.session = f.session;
    deps.transcriber = scripted;
    deps.cancel_flag = cancel;
    deps.selected_language = std::move(language);
    // The callback keeps the rig's address, so a rig must stay where it was built and not be
    // copied or moved before its run ends.
    deps.emit_preview = [this](const std::string& preview) { previews.push_back(preview); };
    // No text counts as drift unless a test replaces this hook before run(), so a retry seen with
    // the default comes from another rule.
    deps.has_language_drift = [](std::string_view, std::string_view) { return false; };
  }

  void send(std::uint64_t idx, double seconds, float cutoff_secs = 0.0f, bool is_final = false) {
    // Raised once for each queued chunk, before the worker can see it. The tests expect the count
    // back at zero after a run, even when a chunk failed or was deferred.
    ++f.session->pending_chunks;
    ASSERT_TRUE(f.session->channel->send(ChunkMessage{fixture::constant(seconds, 0.1f), idx, cutoff_secs, is_final}));
  }
  // Sends the end sentinel and runs the worker until it leaves.
  void run() {
    // The worker runs on this same thread, so the sentinel has to be in the queue before the call;
    // the chunks sent earlier are ahead of it and are handled first.
    f.session->channel->send(std::nullopt);
    run_chunk_worker(deps);
  }
  std::vector<ChunkResult> results() const { return f.session->results; }
  // Searches by chunk index and not by position, because a failed chunk leaves no result and
  // shifts those behind it. A missing result is reported as a failure, so it cannot pass for a
  // chunk whose stored text is empty.
  std::string text_of(std::uint64_t idx) const {
    for (const auto& r : f.session->results) {
      if (r.chunk_idx == idx) return r.text;
    }
    ADD_FAILURE() << "no result for chunk " << idx;
    return {};
  }

  fixture::SessionFixture f;
  std::shared_ptr<ScriptedTranscriber> scripted;
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
  ChunkWorkerDeps deps;
  std::vector<std::string> previews;
};

std::vector<speech::DecodedSegment> words_at(std::vector<std::pair<const char*, float>> words) {
  std::vector<speech::DecodedSegment> out;
  for (auto [text, start] : words) out.push_back(segment(text, start));
  return out;
}

// Every case uses a head of 0.9 s. In the first one the words at 0.2 s and 0.7 s belong to the
// head and go, while those at 1.1 s and 1.6 s stay, which leaves "three four". When a guard
// rejects the trim, the full engine text is kept, so a repeated word is preferred to a lost one.
TEST(ChunkWorker, OverlapTrimKeepsWordsStartingAfterTheHeadUnlessAGuardRejectsIt) {
  struct Case {
    const char* name;
    speech::TranscriptionOutput output;
    double seconds;
    const char* expected;
    const char* rejected_by;  // null: trim accepted
  };
  // In the single-segment and squeezed cases every start lies after 0.9 s, so the text would be
  // the same with or without a trim; there the retry record is what proves that the guard acted.
  // The five squeezed words all start within 0.1 s of each other.
  const Case cases[] = {
      {"trim", timed_output("one two three four", words_at({{"one", 0.2f}, {"two", 0.7f}, {"three", 1.1f}, {"four", 1.6f}})),
       4.0, "three four", nullptr},
      {"punctuation sticks to its word",
       timed_output("one two three.", words_at({{"one", 0.1f}, {"two", 1.2f}, {"three", 1.5f}, {".", 1.7f}})), 4.0,
       "two three.", nullptr},
      {"nothing kept of four words",
       timed_output("one two three four", words_at({{"one", 0.1f}, {"two", 0.5f}})), 4.0, "one two three four",
       "coarse_or_empty_word_timestamps"},
      {"one segment for many words",
       timed_output("one two three four five", words_at({{"one two three four five", 1.0f}})), 4.0,
       "one two three four five", "coarse_or_empty_word_timestamps"},
      {"only a full stop survives",
       timed_output("one two three four.", words_at({{"one", 0.1f}, {"two", 0.3f}, {"three", 0.5f}, {"four", 0.7f}, {".", 1.0f}})),
       4.0, "one two three four.", "punct_guard_wiped_all_survivors"},
      {"timestamps squeezed together",
       timed_output("a b c d e", words_at({{"a", 1.0f}, {"b", 1.0f}, {"c", 1.05f}, {"d", 1.1f}, {"e", 1.1f}})), 4.0,
       "a b c d e", "compressed_timestamps_cluster"},
  };
  for (const auto& c : cases) {
    WorkerRig rig(ScriptedTranscriber::queue({c.output}));
    rig.send(1, c.seconds, 0.9f);
    rig.run();
    EXPECT_EQ(rig.text_of(1), c.expected) << c.name;
    auto retries = rig.f.records("chunk_retry");
    if (c.rejected_by) {
      ASSERT_EQ(retries.size(), 1u) << c.name;
      EXPECT_EQ(retries[0]["retry_type"], "timestamp_trim_fallback_full") << c.name;
      EXPECT_EQ(retries[0]["retry_reason"], c.rejected_by) << c.name;
      EXPECT_EQ(rig.f.session->read_counters().retry_chunks, 1u) << c.name;
    } else {
      EXPECT_TRUE(retries.empty()) << c.name;
    }
    // Timestamps that a guard rejects were still delivered, so they do not count as missing.
    EXPECT_EQ(rig.f.session->read_counters().chunks_without_word_timestamps, 0u) << c.name;
  }
}

// Chunk 0 has a 1 s head but no word times to trim it by, so its text stays whole. Chunk 1 comes
// back empty and is heard again from 1 s on, which gives the third call of 3 - 1 = 2 s.
TEST(ChunkWorker, TextWithoutTimestampsIsKeptWholeAndAnEmptyOneIsRetriedWithoutTheHead) {
  WorkerRig rig(ScriptedTranscriber::queue({text_output("kept whole"), text_output(""), text_output("found it")}));
  rig.send(0, 3.0, 1.0f);
  rig.send(1, 3.0, 1.0f);
  rig.run();
  EXPECT_EQ(rig.text_of(0), "kept whole");
  EXPECT_EQ(rig.text_of(1), "found it");
  const std::vector<std::size_t> calls{secs(3.0), secs(3.0), secs(2.0)};
  EXPECT_EQ(rig.scripted->call_lengths(), calls) << "the retry leaves the 1 s head out";
  auto retry = rig.f.records("chunk_retry").at(0);
  EXPECT_EQ(retry["retry_type"], "without_overlap");
  EXPECT_EQ(retry["retry_reason"], "empty_output_after_overlap_path");
  // Three transcriptions came without timestamps, but the count goes by chunk: the retry of chunk
  // 1 does not add to it.
  EXPECT_EQ(rig.f.session->read_counters().chunks_without_word_timestamps, 2u);
}

TEST(ChunkWorker, ShortSingleWordChunksOnTheBlocklistAreDropped) {
  struct Case {
    const char* text;
    std::uint64_t idx;
    double seconds;
    bool is_final;
    bool dropped;
  };
  // "Okay." is dropped from a 1 s chunk unless that chunk is the whole dictation, meaning index 0
  // and final at once. "Bonjour" is dropped only from a background chunk after the first, since it
  // may well open a dictation or be its last word. Two seconds of audio or a second word keep the
  // text.
  const Case cases[] = {
      {"Okay.", 3, 1.0, false, true},  {"Okay.", 0, 1.0, false, true},   {"Okay.", 0, 1.0, true, false},
      {"Okay.", 2, 1.0, true, true},   {"Bonjour", 2, 1.0, false, true}, {"Bonjour", 0, 1.0, false, false},
      {"Bonjour", 2, 1.0, true, false}, {"Okay.", 3, 2.0, false, false}, {"okay then", 3, 1.0, false, false},
      {"x", 0, 1.0, false, true},
  };
  for (const auto& c : cases) {
    WorkerRig rig(ScriptedTranscriber::queue({text_output(c.text)}));
    rig.send(c.idx, c.seconds, 0.0f, c.is_final);
    rig.run();
    const std::string label = std::string(c.text) + " idx=" + std::to_string(c.idx) + (c.is_final ? " final" : "");
    // A dropped chunk still stores a result, with empty text; text_of would report a failure if
    // the entry were absent.
    EXPECT_EQ(rig.text_of(c.idx), c.dropped ? "" : c.text) << label;
    const auto counters = rig.f.session->read_counters();
    EXPECT_EQ(counters.filtered_chunks, c.dropped ? 1u : 0u) << label;
    if (c.dropped) {
      auto filtered = rig.f.records("chunk_filtered").at(0);
      EXPECT_EQ(filtered["raw_text_preview"], "[redacted]") << label;
      EXPECT_EQ(filtered["decision_reason"], c.is_final ? "single_word_short_final_chunk_blocklisted"
                                                         : "single_word_short_background_chunk_blocklisted")
          << label;
      EXPECT_EQ(counters.empty_chunks, 1u) << label;
      // A dropped final chunk counts as empty but not as an empty background chunk.
      EXPECT_EQ(counters.empty_background_chunks, c.is_final ? 0u : 1u) << label;
    }
  }
}

TEST(ChunkWorker, AShortChunkInAnotherLanguageIsRetriedWithTheChunkBeforeIt) {
  // The retry hears 2 s of the previous chunk first; only words starting
  // after it count.
  auto transcriber = std::make_shared<ScriptedTranscriber>([](const std::vector<float>& samples) {
    // The sample count tells the calls apart: 5 s is chunk 0, 2 + 2.5 = 4.5 s is the retry with
    // left context, and whatever remains is a 2.5 s chunk heard alone. In the retry "Sätze" starts
    // at 1.5 s, inside the borrowed 2 s, and is left out; "gut" at 2.1 s and "besser" at 2.6 s are
    // kept.
    if (samples.size() == secs(5.0)) return Result<speech::TranscriptionOutput>(text_output("erste Sätze hier"));
    if (samples.size() == secs(2.0) + secs(2.5)) {
      return Result<speech::TranscriptionOutput>(
          timed_output("Sätze gut besser", words_at({{"Sätze", 1.5f}, {"gut", 2.1f}, {"besser", 2.6f}})));
    }
    return Result<speech::TranscriptionOutput>(text_output("gud"));
  });
  WorkerRig rig(transcriber, "de");
  rig.send(0, 5.0);
  rig.send(1, 2.5);
  rig.send(2, 2.5, 0.0f, true);
  rig.run();
  EXPECT_EQ(rig.text_of(0), "erste Sätze hier") << "the first chunk has no left context";
  EXPECT_EQ(rig.text_of(1), "gut besser");
  EXPECT_EQ(rig.text_of(2), "gud") << "a final chunk is never retried";
  auto retries = rig.f.records("chunk_retry");
  ASSERT_EQ(retries.size(), 1u);
  EXPECT_EQ(retries[0]["retry_type"], "language_context");
  EXPECT_EQ(retries[0]["retry_reason"], "language_context_improved");
  EXPECT_EQ(retries[0]["retry_samples"], secs(4.5));
}

TEST(ChunkWorker, ALanguageDriftThatSurvivesTheRetryDropsTheChunk) {
  // The outputs are used up in call order: chunk 0, chunk 1, then the retry of chunk 1. Both texts
  // for chunk 1 contain the word the hook looks for, so neither is accepted and an empty result is
  // stored.
  auto transcriber = ScriptedTranscriber::queue(
      {text_output("erste Sätze hier und mehr"), text_output("this is english drift"), text_output("still english")});
  WorkerRig rig(transcriber, "de");
  rig.deps.has_language_drift = [](std::string_view text, std::string_view) {
    return text.find("english") != std::string_view::npos;
  };
  rig.send(0, 5.0);
  rig.send(1, 5.0);
  rig.run();
  EXPECT_EQ(rig.text_of(1), "");
  auto retry = rig.f.records("chunk_retry").at(0);
  EXPECT_EQ(retry["retry_type"], "language_context_drift");
  EXPECT_EQ(retry["retry_reason"], "language_context_still_drifts");
}

TEST(ChunkWorker, ASuspiciousChunkWaitsForItsSuccessorAndIsNeverLost) {
  // "is ok" in a French dictation may be French heard as English: it is
  // judged again with a second of the next chunk behind it.
  {
    auto transcriber = std::make_shared<ScriptedTranscriber>([](const std::vector<float>& samples) {
      if (samples.size() == secs(1.5)) return Result<speech::TranscriptionOutput>(text_output("is ok"));
      // The second borrowed from chunk 1 begins at 1.5 s, so "ensuite" at 1.7 s belongs to the
      // successor and is cut from the deferred text. Chunk 1 is transcribed by itself as well and
      // yields "très bien".
      if (samples.size() == secs(1.5) + secs(1.0)) {
        return Result<speech::TranscriptionOutput>(timed_output(
            "il est là ensuite", words_at({{"il", 0.1f}, {"est", 0.5f}, {"là", 0.9f}, {"ensuite", 1.7f}})));
      }
      return Result<speech::TranscriptionOutput>(text_output("très bien"));
    });
    WorkerRig rig(transcriber, "fr");
    rig.send(0, 1.5);
    rig.send(1, 4.0);
    rig.run();
    EXPECT_EQ(rig.text_of(0), "il est là");
    EXPECT_EQ(rig.text_of(1), "très bien");
    ASSERT_EQ(rig.results().size(), 2u);
    EXPECT_EQ(rig.results()[0].chunk_idx, 0u) << "the deferred chunk is stored just before its successor";
    auto retries = rig.f.records("chunk_retry");
    ASSERT_GE(retries.size(), 2u);
    EXPECT_EQ(retries[0]["retry_reason"], "deferred_waiting_for_right_context");
    EXPECT_EQ(retries[1]["retry_reason"], "bilateral_context_improved");
    EXPECT_EQ(rig.f.session->read_counters().total_chunks, 1u) << "a deferred chunk is not counted";
    EXPECT_EQ(rig.f.session->pending_chunks.load(), 0u);
  }
  // Without a successor there is no right context to wait for. Whether the end sentinel or a
  // cancel comes next, the deferred chunk is stored with the text first heard.
  for (bool cancelled : {false, true}) {
    // The cancel comes while the suspicious chunk is being transcribed; the
    // worker notices it with the next message it receives.
    auto flag = std::make_shared<std::atomic<bool>>(false);
    auto transcriber = std::make_shared<ScriptedTranscriber>([flag, cancelled](const std::vector<float>&) {
      // Setting the flag inside the call makes the cancel fall after the worker has taken chunk 0
      // and before it receives chunk 1, without a second thread.
      if (cancelled) flag->store(true);
      return Result<speech::TranscriptionOutput>(text_output("is ok"));
    });
    WorkerRig rig(transcriber, "fr");
    rig.deps.cancel_flag = flag;
    rig.send(0, 1.5);
    if (cancelled) rig.send(1, 1.0);
    rig.run();
    EXPECT_EQ(rig.text_of(0), "is ok") << (cancelled ? "cancel" : "sentinel");
    EXPECT_EQ(rig.results().size(), 1u) << "nothing after the cancel is transcribed";
    EXPECT_EQ(rig.scripted->call_lengths().size(), 1u);
  }
}

TEST(ChunkWorker, AFailedChunkLeavesAGapAndThePreviewShowsTheOthersInOrder) {
  WorkerRig rig(ScriptedTranscriber::queue(
      {text_output("  first part "), Result<speech::TranscriptionOutput>(err(std::string("engine exploded"))),
       text_output("third part")}));
  rig.send(0, 3.0);
  rig.send(1, 3.0);
  rig.send(2, 3.0);
  rig.run();
  ASSERT_EQ(rig.results().size(), 2u);
  EXPECT_EQ(rig.f.session->failed_chunks.load(), 1u);
  EXPECT_EQ(rig.f.session->pending_chunks.load(), 0u);
  // Two previews for three chunks: the failed one emits none, and the next preview joins the texts
  // around the gap with a single space.
  const std::vector<std::string> previews{"first part", "first part third part"};
  EXPECT_EQ(rig.previews, previews);
  auto error = rig.f.records("chunk_error").at(0);
  EXPECT_EQ(error["chunk_idx"], 1);
}

// With a v3 model the 1 s head would cost the first chunk its "a" at 0.1 s, and "Okay." in a 1 s
// chunk would be filtered. Here neither rule applies and all counters keep their initial values.
TEST(ChunkWorker, OtherModelsKeepTheEngineTextAndCountNothing) {
  WorkerRig rig(ScriptedTranscriber::queue({timed_output("a b c", words_at({{"a", 0.1f}, {"b", 1.5f}, {"c", 2.0f}})),
                                            text_output("Okay.")}),
                "auto", false);
  rig.send(0, 3.0, 1.0f);
  rig.send(1, 1.0, 1.0f);
  rig.run();
  EXPECT_EQ(rig.text_of(0), "a b c") << "the repeated head is removed by the assembly instead";
  EXPECT_EQ(rig.text_of(1), "Okay.");
  EXPECT_EQ(rig.f.session->read_counters(), ChunkSessionCounters{});
}

TEST(ChunkPreview, IsCutToTwoHundredFortyCharactersWithoutSplittingALetter) {
  // The results are out of order on purpose, and the blank chunk 0 must add neither text nor a
  // leading space. The 239 letters and "é" make 240 characters but 241 bytes, so a cut counted in
  // bytes would split the "é"; "more" no longer fits.
  std::vector<ChunkResult> results{{1, std::string(239, 'a') + "é"}, {0, " "}, {2, "more"}};
  const std::string preview = chunk_preview(results);
  EXPECT_EQ(preview, std::string(239, 'a') + "é");
}

}  // namespace
}  // namespace brindlow::dictation::chunking
