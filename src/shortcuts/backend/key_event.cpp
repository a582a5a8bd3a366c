/*
 * Formats a key event on one line for debug output, writing each optional field as "None" or
 * "Some(...)" and leaving the nested texts to the modifiers and the key.
 */
#include "shortcuts/backend/key_event.h"

namespace brindlow::shortcuts::backend {

std::string KeyEvent::debug_text() const {
  const std::string changed = changed_modifier ? "Some(" + changed_modifier->debug_text() + ")" : "None";
  const std::string key_text = key ? "Some(" + std::string(key_debug_name(*key)) + ")" : "None";
  return "KeyEvent { changed_modifier: " + changed + ", modifiers: " + modifiers.debug_text() +
         ", is_key_down: " + (is_key_down ? "true" : "false") + ", key: " + key_text + " }";
}

}  // namespace brindlow::shortcuts::backend
