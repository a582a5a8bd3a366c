/*
 * Supplies the Linux wording for texts that shared code asks for by function; each view points to
 * a string literal, so it stays valid for the whole run.
 */
#include "os/platform_texts.h"

namespace brindlow::os::platform_texts {

// Ends in a colon and a space so that the caller can append the details directly.
std::string_view paste_needs_input_prefix() {
  return "Automatic paste needs the XTEST and RECORD extensions of the X display: ";
}

std::string_view paste_not_taken() {
  return "The focused window did not take the text. It is on the clipboard: paste it with Ctrl+V, or in a terminal "
         "with Ctrl+Shift+V or Shift+Insert";
}

std::string_view paste_unavailable_in_session() {
  return "On a Wayland desktop Brindlow cannot paste into other programs. The text is on the clipboard: paste it "
         "with Ctrl+V, or in a terminal with Ctrl+Shift+V";
}

std::string_view native_shortcuts_initialized() {
  return "Native X11 shortcuts initialized once the display offered XTEST and RECORD";
}

std::string_view main_thread_name() { return "GTK main thread"; }

std::string_view secret_store_name() { return "keyring"; }

}  // namespace brindlow::os::platform_texts
