#pragma once
// The first-pass assessment of a decode: which signs of a poor transcription
// it shows and how bad they are together. The speech engine fills it in (it
// has the word timings); the recovery decisions and the decode's log read it.
//
// Plain data and pure functions; any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brindlow::text::parakeet_text::recovery {

// Codes are stable: traces and the decisions refer to them by number.
enum class FirstPassSignal : std::uint8_t {
  EmptyOrTinyOutput = 0,
  LowWordRate = 1,
  AdjacentRepetitionLoop = 2,
  CompressedTimestamps = 3,
  BoundaryArtifactTail = 4,
  FrenchLanguageDrift = 5,
  FrenchLocalEnglishContamination = 6,
  FrenchCatastrophicLowWordRate = 7,
};
// The enumerator's name, as the decode's log shows it.
std::string_view first_pass_signal_name(FirstPassSignal signal);

struct FirstPassAssessment {
  std::vector<FirstPassSignal> signals;  // check order, each at most once
  std::size_t word_count = 0;
  float score = 0.0f;  // sum of the signals' weights; higher is worse
  float audio_seconds = 0.0f;
  float words_per_second = 0.0f;  // word_count / max(audio_seconds, 0.1)

  bool has(FirstPassSignal signal) const;
  // "[LowWordRate, BoundaryArtifactTail]", "[]" when none.
  std::string signal_list() const;
};

}  // namespace brindlow::text::parakeet_text::recovery
