// The header uses FILE without including its declaration.
#include <cstdio>

#include <cld2/public/compact_lang_det.h>

#include <string>

#include "common/text/unicode.h"
#include "runtime/language/language_id.h"

namespace CLD2 {
// Declared in the library's internal header, which drags in more than it
// needs; the symbol is exported by the shared library.
const char* LanguageCode(Language lang);
}  // namespace CLD2

namespace brindlow::runtime {
namespace {

// The classifier names traditional Chinese separately; both are "zh" here.
std::string_view drift_code_of(CLD2::Language language) {
  const char* raw = CLD2::LanguageCode(language);
  if (raw == nullptr) return {};
  std::string_view code(raw);
  if (code.starts_with("zh")) return "zh";
  for (const std::string_view known : DRIFT_DETECTION_LANGUAGES) {
    if (code == known) return known;
  }
  return {};
}

class Cld2LanguageIdentifier final : public LanguageIdentifier {
 public:
  std::string detect_code(std::string_view text) const override {
    // The classifier reads out of bounds on malformed UTF-8.
    const std::string valid = text::to_valid_utf8(text);
    CLD2::Language top3[3] = {CLD2::UNKNOWN_LANGUAGE, CLD2::UNKNOWN_LANGUAGE, CLD2::UNKNOWN_LANGUAGE};
    int percent3[3] = {0, 0, 0};
    int text_bytes = 0;
    bool reliable = false;
    const CLD2::Language best = CLD2::DetectLanguageSummary(valid.data(), static_cast<int>(valid.size()), true,
                                                            top3, percent3, &text_bytes, &reliable);
    if (auto code = drift_code_of(best); !code.empty()) return std::string(code);
    for (const CLD2::Language candidate : top3) {
      if (auto code = drift_code_of(candidate); !code.empty()) return std::string(code);
    }
    return "en";
  }
};

}  // namespace

// Never destroyed: a detached worker (a timed unload, say) may still drop
// its copy while the process runs its exit handlers, and the last release
// must not meet the static's own destruction.
std::shared_ptr<const LanguageIdentifier> statistical_language_identifier() {
  static const auto* const SHARED =
      new std::shared_ptr<const LanguageIdentifier>(std::make_shared<const Cld2LanguageIdentifier>());
  return *SHARED;
}

}  // namespace brindlow::runtime
