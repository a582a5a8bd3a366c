#pragma once
// The focused application's category as paste sees it. The application
// context state (vocabulary, profile and app context) registers an
// `AppContextCategorySource`; with none registered every category is Unknown.
//
// Thread-safety: implementations are called from the paste thread and lock
// what they own.

#include <optional>

#include "runtime/app_context_category.h"

namespace brindlow::platform {

using runtime::AppContextCategory;

class AppContextCategorySource {
 public:
  virtual ~AppContextCategorySource() = default;
  // The category of the last transcription context the pipeline stored;
  // nullopt when none is stored.
  virtual std::optional<AppContextCategory> last_transcription_category() const = 0;
};

}  // namespace brindlow::platform
