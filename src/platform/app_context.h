#pragma once
// The focused application's category as paste sees it. The application
// context state (vocabulary, profile and app context) registers an
// `AppContextCategorySource`; with none registered every category is Unknown.
//
// Thread-safety: implementations are called from the paste thread and lock
// what they own.

#include <cstdint>
#include <optional>

namespace brindlow::platform {

// Declaration order is fixed.
enum class AppContextCategory : std::uint8_t { Code, Email, Chat, Document, Notes, Browser, Unknown };

class AppContextCategorySource {
 public:
  virtual ~AppContextCategorySource() = default;
  // The category of the last transcription context the pipeline stored;
  // nullopt when none is stored.
  virtual std::optional<AppContextCategory> last_transcription_category() const = 0;
};

}  // namespace brindlow::platform
