/*
 * Renders text and durations for debug output. Both text functions share append_control_escape and
 * differ in what they treat first: debug_quoted escapes quotes, backslashes and tabs, while
 * escape_control_characters keeps those and also escapes C1 controls.
 */
#include "common/debug_text.h"

#include <cstdio>

namespace brindlow {

namespace {

void append_hex_escape(std::string& out, unsigned code) {
  char buf[16];
  // The longest result for a 32-bit code, eight hex digits, takes 12 characters and the
  // terminator, so 16 are enough.
  std::snprintf(buf, sizeof buf, "\\u{%x}", code);
  out += buf;
}

// \n \r \0 and the other C0 controls and DEL; false for any other byte.
bool append_control_escape(std::string& out, unsigned char c) {
  switch (c) {
    case '\n': out += "\\n"; return true;
    case '\r': out += "\\r"; return true;
    case '\0': out += "\\0"; return true;
    default:
      if (c < 0x20 || c == 0x7f) {
        append_hex_escape(out, c);
        return true;
      }
      return false;
  }
}

}  // namespace

std::string debug_quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (unsigned char c : text) {
    if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (!append_control_escape(out, c)) {
      out.push_back(static_cast<char>(c));
    }
  }
  out.push_back('"');
  return out;
}

std::string escape_control_characters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The 0 at the end of the text fails the range test below, so a final lone 0xc2 is copied as
    // it is.
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (c == 0xc2 && next >= 0x80 && next <= 0x9f) {  // a C1 control, two bytes in UTF-8
      append_hex_escape(out, next);
      ++i;
    } else if (c == '\t' || !append_control_escape(out, c)) {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

namespace {

// integer part plus a fraction of `digits` decimal places, trailing zeros cut.
std::string with_fraction(std::uint64_t whole, std::uint64_t fraction, int digits, const char* unit) {
  std::string out = std::to_string(whole);
  if (fraction != 0) {
    std::string frac = std::to_string(fraction);
    // Restores the leading zeros lost in the number: 1,050,000 ns has whole 1 and fraction 50000,
    // padded to "050000" and cut to "05", giving "1.05ms".
    frac.insert(0, static_cast<std::size_t>(digits) - frac.size(), '0');
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    out += "." + frac;
  }
  return out + unit;
}

}  // namespace

std::string debug_duration(std::chrono::nanoseconds duration) {
  // Negative durations read as "0ns".
  std::uint64_t ns = duration.count() < 0 ? 0 : static_cast<std::uint64_t>(duration.count());
  if (ns >= 1'000'000'000ULL) return with_fraction(ns / 1'000'000'000ULL, ns % 1'000'000'000ULL, 9, "s");
  if (ns >= 1'000'000ULL) return with_fraction(ns / 1'000'000ULL, ns % 1'000'000ULL, 6, "ms");
  if (ns >= 1'000ULL) return with_fraction(ns / 1'000ULL, ns % 1'000ULL, 3, "\xC2\xB5s");
  return std::to_string(ns) + "ns";
}

}  // namespace brindlow
