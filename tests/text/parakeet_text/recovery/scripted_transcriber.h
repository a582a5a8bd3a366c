/*
 * Lets recovery code run in tests without a speech model. A test queues successes and errors
 * beforehand; each transcription call takes the oldest one and files the samples it was given. The
 * checks return default results for texts absent from their maps, and only the word deduplication
 * computes anything. The two classes share no state.
 */
#pragma once
// Scripted stand-ins for the speech side of the recovery decisions: a
// transcriber that answers from a queue and records every request, and
// language checks that answer from tables.

#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/unicode.h"
#include "text/parakeet_text/recovery/transcriber.h"

namespace brindlow::text::parakeet_text::recovery::testing {

class ScriptedTranscriber final : public RecoveryTranscriber {
 public:
  void answer(TranscriptionOutput output) { script_.push_back(std::move(output)); }
  void answer(std::string text) { script_.push_back(TranscriptionOutput{std::move(text), std::nullopt}); }
  void fail(std::string message) { script_.push_back(Error{std::move(message)}); }

  Result<TranscriptionOutput> transcribe_detailed_request(std::vector<float> samples) override {
    requests.push_back(std::move(samples));
    // Running out of script is a success with a default-built output, so an unexpected extra call
    // shows only in the size of requests.
    if (script_.empty()) return TranscriptionOutput{};
    Result<TranscriptionOutput> next = std::move(script_.front());
    script_.pop_front();
    return next;
  }

  std::vector<std::vector<float>> requests;

 private:
  std::deque<Result<TranscriptionOutput>> script_;
};

class ScriptedChecks final : public RecoveryTextChecks {
 public:
  std::map<std::string, FirstPassAssessment, std::less<>> assessments;
  std::map<std::string, std::uint32_t, std::less<>> contamination;
  // Mutable because assess_first_pass is const but logs each text here, repeats included.
  mutable std::vector<std::string> assessed;

  FirstPassAssessment assess_first_pass(std::string_view text, std::string_view, float) const override {
    assessed.emplace_back(text);
    const auto it = assessments.find(text);
    return it == assessments.end() ? FirstPassAssessment{} : it->second;
  }
  std::uint32_t french_local_english_contamination_score(std::string_view text) const override {
    const auto it = contamination.find(text);
    return it == contamination.end() ? 0 : it->second;
  }
  // Drops the longest run of leading words of `next` (up to `max_words`)
  // that repeats the end of `assembled`.
  std::string deduplicate_boundary_n(std::string_view assembled, std::string_view next,
                                     std::size_t max_words) const override {
    const auto left = unicode::split_white_space(assembled);
    const auto right = unicode::split_white_space(next);
    // Tries the longest overlap first. With "a b c", "b c d" and a limit of 5, k=3 fails and k=2
    // matches, leaving "d". The minimum keeps the iterators in range, and an empty side skips the
    // loop.
    for (std::size_t k = std::min({max_words, left.size(), right.size()}); k > 0; --k) {
      if (std::equal(left.end() - static_cast<std::ptrdiff_t>(k), left.end(), right.begin())) {
        return unicode::join_words(std::vector<std::string_view>(right.begin() + static_cast<std::ptrdiff_t>(k), right.end()));
      }
    }
    return std::string(next);
  }
};

}  // namespace brindlow::text::parakeet_text::recovery::testing
