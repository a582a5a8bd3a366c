#include "os/platform_texts.h"

namespace brindlow::os::platform_texts {

std::string_view paste_needs_input_prefix() {
  return "Automatic paste needs the XTEST and RECORD extensions of the X display: ";
}

std::string_view shift_insert_unsupported() { return "Shift+Insert paste is not supported on this desktop"; }

std::string_view native_shortcuts_initialized() {
  return "Native X11 shortcuts initialized once the display offered XTEST and RECORD";
}

std::string_view main_thread_name() { return "GTK main thread"; }

std::string_view secret_store_name() { return "keyring"; }

}  // namespace brindlow::os::platform_texts
