/*
 * Turns an errno value or std::error_code into text; the int overload wraps its code in the
 * generic category first.
 */
#include "common/os_error.h"

#include <fmt/format.h>

namespace brindlow {

std::string os_error_text(int code) { return os_error_text(std::error_code(code, std::generic_category())); }

std::string os_error_text(const std::error_code& ec) { return fmt::format("{} (os error {})", ec.message(), ec.value()); }

std::string os_error_message(int code) { return std::generic_category().message(code); }

}  // namespace brindlow
