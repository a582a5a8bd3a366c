#include "security/settings_digest.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "security/sha256.h"

namespace brindlow::security {
namespace {

using nlohmann::json;

Result<void> write_float(double v, std::string& out) {
  if (!std::isfinite(v)) return err("Failed to canonicalize settings: a number is not finite");
  char buf[64];
  // Shortest digits that read back to the same double, as d.ddde±x.
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string sci(buf, r.ptr);
  const auto e = sci.find('e');
  std::string mantissa = sci.substr(0, e);
  const int exponent = std::atoi(sci.c_str() + e + 1);
  const double magnitude = std::fabs(v);
  if (v == 0.0 || (magnitude >= 1e-5 && magnitude < 1e16)) {
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    std::string fixed(buf, r.ptr);
    if (fixed.find('.') == std::string::npos) fixed += ".0";
    out += fixed;
    return ok();
  }
  out += mantissa;
  out += exponent < 0 ? "e-" : "e+";
  out += std::to_string(std::abs(exponent));
  return ok();
}

// As deep as any reader of the application lets a value be: a deeper one
// cannot have come from a settings record, and writing it would recurse
// without bound.
constexpr int MAX_DEPTH = 128;

Result<void> write_canonical(const json& value, std::string& out, int depth = 0) {
  if ((value.is_object() || value.is_array()) && ++depth > MAX_DEPTH) {
    return err("Failed to canonicalize settings: nested deeper than " + std::to_string(MAX_DEPTH) + " levels");
  }
  switch (value.type()) {
    case json::value_t::object: {
      out += '{';
      bool first = true;
      // nlohmann's default object is a std::map<std::string, ...>: names are
      // already in ascending byte order.
      for (const auto& [name, member] : value.items()) {
        if (!first) out += ',';
        first = false;
        BRINDLOW_TRY(write_canonical(json(name), out));
        out += ':';
        BRINDLOW_TRY(write_canonical(member, out, depth));
      }
      out += '}';
      return ok();
    }
    case json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& element : value) {
        if (!first) out += ',';
        first = false;
        BRINDLOW_TRY(write_canonical(element, out, depth));
      }
      out += ']';
      return ok();
    }
    case json::value_t::number_float:
      return write_float(value.get<double>(), out);
    case json::value_t::string:
      try {
        out += value.dump(-1, ' ', false, json::error_handler_t::strict);
      } catch (const json::exception& e) {
        return err(std::string("Failed to canonicalize settings: ") + e.what());
      }
      return ok();
    case json::value_t::binary:
      return err("Failed to canonicalize settings: binary values have no JSON text");
    default:
      out += value.dump();
      return ok();
  }
}

}  // namespace

json canonicalize_json(const json& value) {
  // Objects keep their members sorted by name, so a deep copy is canonical.
  return value;
}

Result<std::string> canonical_json_text(const json& value) {
  std::string out;
  out.reserve(128);
  // Written from the value itself: its objects are already in canonical
  // order, and a copy of an overly deep value would recurse before the check.
  BRINDLOW_TRY(write_canonical(value, out));
  return out;
}

Result<std::string> settings_payload_digest(const json& value) {
  auto text = canonical_json_text(value);
  if (text.is_err()) return std::move(text).take_error();
  return sha256_hex(*text);
}

}  // namespace brindlow::security
