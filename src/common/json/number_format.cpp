#include "common/json/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace brindlow::json {

namespace {

// `sci` is to_chars' shortest scientific text: "-d.ddde+XX".
void lay_out(std::string& out, const char* first, const char* last) {
  const char* p = first;
  if (*p == '-') {
    out.push_back('-');
    ++p;
  }
  char digits[32];
  int n = 0;
  const char* e = p;
  while (e != last && *e != 'e') {
    if (*e != '.') digits[n++] = *e;
    ++e;
  }
  int exponent = 0;
  if (e != last) {
    const char* x = e + 1;
    bool negative = *x == '-';
    if (*x == '-' || *x == '+') ++x;
    for (; x != last; ++x) exponent = exponent * 10 + (*x - '0');
    if (negative) exponent = -exponent;
  }
  if (n == 1 && digits[0] == '0') {
    out += "0.0";
    return;
  }
  if (exponent >= -5 && exponent < 16) {
    if (exponent >= 0) {
      int whole = exponent + 1;
      for (int i = 0; i < whole; ++i) out.push_back(i < n ? digits[i] : '0');
      out.push_back('.');
      if (n > whole) {
        out.append(digits + whole, digits + n);
      } else {
        out.push_back('0');
      }
    } else {
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out.append(digits, digits + n);
    }
    return;
  }
  out.push_back(digits[0]);
  if (n > 1) {
    out.push_back('.');
    out.append(digits + 1, digits + n);
  }
  out.push_back('e');
  out.push_back(exponent < 0 ? '-' : '+');
  out += std::to_string(std::abs(exponent));
}

// Not JSON (writers put null there), but error messages quote numbers
// with these functions, and "NaN", "inf", "-inf" are what a person reads
// elsewhere for them; the digit layout would make "n.an" of them.
bool append_non_finite(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
    return true;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return true;
  }
  return false;
}

}  // namespace

void append_f64(std::string& out, double value) {
  if (append_non_finite(out, value)) return;
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  lay_out(out, buf, r.ptr);
}

void append_f32(std::string& out, float value) {
  if (append_non_finite(out, value)) return;
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  lay_out(out, buf, r.ptr);
}

}  // namespace brindlow::json
