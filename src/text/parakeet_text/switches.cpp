/*
 * Turns an environment variable into a yes-or-no answer, with off as the default.
 */
#include "text/parakeet_text/switches.h"

#include <cstdlib>
#include <string>

#include "common/unicode.h"

namespace brindlow::text::parakeet_text {

bool environment_switch_on(const char* variable) {
  const char* value = std::getenv(variable);
  // An unset variable gives null, so that test must precede the UTF-8 check.
  if (value == nullptr || !unicode::is_valid_utf8(value)) return false;
  const auto setting = unicode::ascii_lower(unicode::trim_white_space(value));
  // " Yes " arrives here as "yes" and passes; "2" gives false.
  return setting == "1" || setting == "on" || setting == "yes" || setting == "true";
}

}  // namespace brindlow::text::parakeet_text
