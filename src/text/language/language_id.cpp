#include "text/language/language_id.h"

#include <algorithm>

namespace brindlow::text::language {

std::string RememberingLanguageIdentifier::detect_code(std::string_view text) const {
  {
    std::lock_guard lock(mutex_);
    auto known = std::find_if(answers_.begin(), answers_.end(), [text](const auto& a) { return a.first == text; });
    if (known != answers_.end()) return known->second;
  }
  // Outside the lock: the classifier is the slow part and is itself
  // thread-safe; two threads asking at once for one text ask it twice.
  std::string code = inner_.detect_code(text);
  std::lock_guard lock(mutex_);
  if (answers_.size() == KEPT_TEXTS) answers_.erase(answers_.begin());
  answers_.emplace_back(std::string(text), code);
  return code;
}

}  // namespace brindlow::text::language
