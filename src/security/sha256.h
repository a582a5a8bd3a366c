#pragma once
// SHA-256 as 64 lower-case hexadecimal digits.

#include <string>
#include <string_view>

#include "common/result.h"

namespace brindlow::security {

std::string sha256_hex(std::string_view bytes);

// Hashes everything readable from the descriptor's current offset to its end.
// The error is the system's text for the failed read.
Result<std::string> sha256_hex_of_fd(int fd);

}  // namespace brindlow::security
