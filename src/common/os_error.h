#pragma once
// How an operating-system failure reads in our errors and log lines: the
// system's message, then the number a support request needs
// ("No such file or directory (os error 2)").

#include <string>
#include <system_error>

namespace brindlow {

// `code` is an errno value.
std::string os_error_text(int code);
std::string os_error_text(const std::error_code& ec);
// The system's message alone, for the texts that never carried the number.
std::string os_error_message(int code);

}  // namespace brindlow
