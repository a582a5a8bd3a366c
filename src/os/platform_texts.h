#pragma once
// The words the application uses for facilities that differ by platform:
// what a missing permission is called and how to get it, what the secret
// store and the main thread are. Messages built from these say what is true
// on the machine the build runs on. Each platform has its own file.

#include <string_view>

namespace brindlow::os::platform_texts {

// Prefix of the paste error when no key synthesis can be created; the
// synthesis facility's own reason follows.
std::string_view paste_needs_input_prefix();
// The paste error when the focused window never fetched the text; it says
// where the text is and how to paste it by hand.
std::string_view paste_not_taken();
// The paste error in a session where synthetic keys cannot reach the
// focused program; the text is on the clipboard.
std::string_view paste_unavailable_in_session();
// Logged when the native shortcut backend starts on a later try.
std::string_view native_shortcuts_initialized();
// The thread that runs the windowing toolkit, for log lines ("the GTK main
// thread").
std::string_view main_thread_name();
// What the user calls the secret store ("keyring").
std::string_view secret_store_name();

}  // namespace brindlow::os::platform_texts
