#pragma once
// The integrity digest of a stored settings value: SHA-256 of its canonical
// JSON text, as 64 lower-case hexadecimal digits. The canonical text is the
// compact form (no white space) with every object's members in ascending byte
// order of their names, strings escaped only where JSON requires (raw UTF-8
// otherwise), integers in decimal and floats in their shortest round-trip
// form: plain with at least one decimal for 1e-5 <= |x| < 1e16, otherwise
// exponent form such as 1e-6 or 1.5e+16.
// Thread-safety: no state; any thread.

#include <string>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace brindlow::security {

// A copy of the value with every object's members in canonical order.
nlohmann::json canonicalize_json(const nlohmann::json& value);

// Error: "Failed to canonicalize settings: <why>" (a string that is not UTF-8,
// a float that is not finite, arrays and objects nested deeper than 128
// levels).
Result<std::string> canonical_json_text(const nlohmann::json& value);

Result<std::string> settings_payload_digest(const nlohmann::json& value);

}  // namespace brindlow::security
