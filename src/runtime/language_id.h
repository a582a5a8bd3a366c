#pragma once
// Which language a text reads as, for the drift checks of the transcription
// manager. The answer is always one of the sixteen codes of
// DRIFT_DETECTION_LANGUAGES, so callers compare codes without knowing the
// classifier behind it.
//
// Thread-safety: implementations are immutable and may be shared by any
// number of threads.

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace brindlow::runtime {

inline constexpr std::array<std::string_view, 16> DRIFT_DETECTION_LANGUAGES{
    "ar", "zh", "de", "en", "fr", "hi", "it", "tr", "ja", "ko", "nl", "pt", "ru", "es", "sv", "vi"};

class LanguageIdentifier {
 public:
  virtual ~LanguageIdentifier() = default;
  // A two-letter code of DRIFT_DETECTION_LANGUAGES for `text` (UTF-8).
  virtual std::string detect_code(std::string_view text) const = 0;
};

// The statistical classifier built into the process. A text whose best
// guesses are all outside the sixteen languages reads as "en", the model's
// own fallback language.
std::shared_ptr<const LanguageIdentifier> statistical_language_identifier();

}  // namespace brindlow::runtime
