#pragma once
// Shortest round-trip decimal text of floating-point numbers, as every JSON
// writer of the system prints them: the fewest significant digits that read
// back to the same value in the number's own width (0.8f is "0.8", the same
// value widened to double is "0.800000011920929"). Plain notation with at
// least one fractional digit when 1e-5 <= |x| < 1e16 ("1.0", "0.18",
// "0.0", "-0.0"), otherwise a mantissa, "e+" or "e-" and the exponent
// ("1e-6", "1.5e+16"). Callers handle NaN and infinities (JSON null).

#include <string>

namespace brindlow::json {

void append_f64(std::string& out, double value);
void append_f32(std::string& out, float value);

inline std::string format_f64(double value) {
  std::string out;
  append_f64(out, value);
  return out;
}
inline std::string format_f32(float value) {
  std::string out;
  append_f32(out, value);
  return out;
}

}  // namespace brindlow::json
