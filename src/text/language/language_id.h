#pragma once
// Which language a text reads as, for the drift checks of the transcription
// manager. The answer is always one of the sixteen codes of
// DRIFT_DETECTION_LANGUAGES, so callers compare codes without knowing the
// classifier behind it.
//
// Thread-safety: implementations are immutable and may be shared by any
// number of threads.

#include <array>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brindlow::text::language {

inline constexpr auto DRIFT_DETECTION_LANGUAGES = std::to_array<std::string_view>({
    "ar", "zh", "de", "en", "fr", "hi", "it", "tr", "ja", "ko", "nl", "pt", "ru", "es", "sv", "vi"});

class LanguageIdentifier {
 public:
  virtual ~LanguageIdentifier() = default;
  // A two-letter code of DRIFT_DETECTION_LANGUAGES for `text` (UTF-8).
  virtual std::string detect_code(std::string_view text) const = 0;
};

// Asks `inner` once per text and answers a repeat from memory. One request
// checks its text for drift at each stage and twice per decode (the warning
// and the trace), mostly on the same text; a long dictation costs the
// classifier milliseconds each time. Keeps the last few texts only; `inner`
// must outlive it. Thread-safe.
class RememberingLanguageIdentifier final : public LanguageIdentifier {
 public:
  explicit RememberingLanguageIdentifier(const LanguageIdentifier& inner) : inner_(inner) {}
  std::string detect_code(std::string_view text) const override;

 private:
  static constexpr std::size_t KEPT_TEXTS = 4;
  const LanguageIdentifier& inner_;
  mutable std::mutex mutex_;
  mutable std::vector<std::pair<std::string, std::string>> answers_;  // text, code; newest last
};

// The statistical classifier built into the process. A text whose best
// guesses are all outside the sixteen languages reads as "en", the model's
// own fallback language.
std::shared_ptr<const LanguageIdentifier> statistical_language_identifier();

}  // namespace brindlow::text::language
