/*
 * Reads JSON through matching calls from two sources: text under a moving cursor, and an already
 * parsed nlohmann value. In text, a read looks at the first byte, checks the kind and then
 * consumes; containers are walked by a begin call followed by has_element or next_key until it
 * reports the end, with one value read or skipped in between. The value reader does the same walk
 * with a pointer to the current value and a stack of open containers. Text errors carry line and
 * column, value errors only the message. Nothing rewinds after a failure, so a failed read cannot
 * be retried as another type.
 */
#include "common/json/reader.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace brindlow::json {

namespace {

// Only the four bytes JSON allows between tokens; std::isspace would also accept vertical tab and
// form feed and depends on the locale.
bool is_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Answers -1 for a non-digit, so callers must test the sign before shifting the result into a code
// point.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Expects a code point up to 0x10FFFF that is no surrogate; parse_string settles both before
// calling. The lead byte carries the length and the top bits, and each later byte six more: 0x20AC
// takes the third branch and becomes E2 82 AC.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Length of the well-formed UTF-8 sequence starting at `p` (its first byte
// at or above 0x80), or 0 when it is not one.
std::size_t utf8_sequence(const unsigned char* p, const unsigned char* end) {
  // The lead byte fixes the length, the payload bits and the smallest code point allowed for that
  // length. C0 and C1 could only start overlong forms and F5 and above would exceed 0x10FFFF, so
  // they fall to the last branch along with stray continuation bytes.
  unsigned char c = p[0];
  std::size_t n;
  std::uint32_t min;
  std::uint32_t cp;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, min = 0x80, cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, min = 0x800, cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, min = 0x10000, cp = c & 0x07;
  } else {
    return 0;
  }
  // Must come before the loop, which reads n - 1 bytes past the first without checking the end
  // again.
  if (static_cast<std::size_t>(end - p) < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  // Catches what the byte patterns alone let through: E0 80 80 decodes to 0, below the 0x800
  // minimum for three bytes, and ED A0 80 decodes to the surrogate 0xD800.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

// ---------------------------------------------------------------- text ----

TextReader::TextReader(std::string_view text) : text_(text) {}

// Finds the line by counting newlines from the start of the text, so position tracking costs
// nothing until an error occurs. The offset is the number of bytes up to and including the one
// blamed and must not exceed the text size. Columns therefore count bytes, not characters, and
// start at 1 for the first byte of a line.
Error TextReader::error_at(std::string message, std::size_t offset) const {
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  message += " at line " + std::to_string(line) + " column " + std::to_string(offset - line_start);
  return err(std::move(message));
}

// Blames the byte under the cursor, hence the + 1: in "[1 x" with the cursor at 3 the error is at
// column 4. At the end of the text the minimum holds the offset to the text size, so the last byte
// is blamed.
Error TextReader::error_here(std::string message) const {
  return error_at(std::move(message), std::min(text_.size(), pos_ + 1));
}

// Blames the byte just before the cursor, which suits errors found after a token was consumed: a 7
// read where a string was wanted leaves the cursor at 1 and reports column 1.
Error TextReader::error(std::string message) { return error_at(std::move(message), pos_); }

void TextReader::skip_white_space() {
  while (pos_ < text_.size() && is_white_space(text_[pos_])) ++pos_;
}

// To be called after the top-level value. The value reads stop right behind their token, so this
// is what rejects "1 2" or "nullx".
Result<void> TextReader::finish() {
  skip_white_space();
  if (pos_ < text_.size()) return error_here("trailing characters");
  return ok();
}

// Moves the cursor over white space but not into the value, so callers may consume the first byte
// straight away. The kind is judged from that byte alone: "nope" answers Null here and fails later
// in expect_word.
Result<Kind> TextReader::peek() {
  skip_white_space();
  if (pos_ >= text_.size()) return error_here("EOF while parsing a value");
  switch (text_[pos_]) {
    case 'n': return Kind::Null;
    case 't':
    case 'f': return Kind::Bool;
    case '"': return Kind::String;
    case '[': return Kind::Array;
    case '{': return Kind::Object;
    case '-':
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9': return Kind::Number;
    default: return error_here("expected value");
  }
}

// Matches the remainder of a literal whose first letter the caller has already consumed. What
// follows the word is not looked at; the enclosing container or finish() deals with it.
Result<void> TextReader::expect_word(std::string_view rest) {
  for (char c : rest) {
    if (pos_ >= text_.size()) return error_here("EOF while parsing a value");
    if (text_[pos_] != c) return error_here("expected ident");
    ++pos_;
  }
  return ok();
}

Result<void> TextReader::read_null() {
  auto kind = peek();
  BRINDLOW_TRY(kind);
  if (*kind != Kind::Null) return invalid_type("unit");
  ++pos_;
  return expect_word("ull");
}

Result<bool> TextReader::read_bool() {
  auto kind = peek();
  BRINDLOW_TRY(kind);
  if (*kind != Kind::Bool) return invalid_type("a boolean");
  if (text_[pos_++] == 't') {
    BRINDLOW_TRY(expect_word("rue"));
    return true;
  }
  BRINDLOW_TRY(expect_word("alse"));
  return false;
}

// Checks the JSON number grammar by hand while collecting the integer part, then picks the
// narrowest form. Integers that fit 64 bits stay exact, and a fraction, an exponent or an integer
// too large turns the number into a double.
Result<Number> TextReader::read_number() {
  auto kind = peek();
  BRINDLOW_TRY(kind);
  if (*kind != Kind::Number) return invalid_type("a number");
  const std::size_t start = pos_;
  const bool negative = text_[pos_] == '-';
  if (negative) ++pos_;
  if (pos_ >= text_.size()) return error_here("EOF while parsing a value");
  char c = text_[pos_];
  if (c < '0' || c > '9') return error_here("invalid number");
  std::uint64_t magnitude = 0;
  bool overflow = false;
  // JSON allows no leading zeros, so a 0 must stand alone before the fraction or exponent: "0.5"
  // passes, "05" does not.
  if (c == '0') {
    ++pos_;
    if (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      return error_here("invalid number");
    }
  } else {
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      unsigned digit = static_cast<unsigned>(text_[pos_] - '0');
      // Tests before multiplying, since unsigned arithmetic would wrap silently. With magnitude
      // 1844674407370955161 a digit 5 still fits and gives UINT64_MAX, while a digit 6 sets the
      // flag. The flag is never cleared; the magnitude is meaningless from then on, but the loop
      // goes on to find the end of the digits.
      if (magnitude > (UINT64_MAX - digit) / 10) overflow = true;
      magnitude = magnitude * 10 + digit;
      ++pos_;
    }
  }
  bool is_float = false;
  if (pos_ < text_.size() && text_[pos_] == '.') {
    is_float = true;
    ++pos_;
    if (pos_ >= text_.size()) return error_here("EOF while parsing a value");
    if (text_[pos_] < '0' || text_[pos_] > '9') return error_here("invalid number");
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
  }
  // The exponent is tested independently of the fraction, so "1e3" is accepted without a point,
  // and it is a double even though its value is whole.
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    is_float = true;
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (pos_ >= text_.size()) return error_here("EOF while parsing a value");
    if (text_[pos_] < '0' || text_[pos_] > '9') return error_here("invalid number");
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
  }
  // Negative integers below -2^63 and magnitudes above UINT64_MAX do not return here and go on to
  // the double conversion, losing digits rather than failing.
  if (!is_float && !overflow) {
    if (!negative) return Number::from_unsigned(magnitude);
    // -0 has no integer form of its own; it stays the float -0.0.
    if (magnitude != 0 && magnitude <= (std::uint64_t{1} << 63)) {
      // Negates in unsigned arithmetic, where wrapping is defined. 5 becomes 2^64 - 5 and converts
      // to -5, and 2^63 converts to INT64_MIN, which has no positive signed counterpart to negate.
      return Number::from_signed(static_cast<std::int64_t>(0 - magnitude));
    }
  }
  double value = 0.0;
  auto r = std::from_chars(text_.data() + start, text_.data() + pos_, value);
  // from_chars gives the same code for too small and too large and leaves the value untouched, so
  // strtod decides: 1e-400 comes back as 0 and is kept, 1e400 comes back infinite and is refused.
  // The copy is needed because strtod wants a terminated string.
  if (r.ec == std::errc::result_out_of_range) {
    // Underflow to zero is a value; overflow to infinity is not.
    std::string copy(text_.substr(start, pos_ - start));
    double rough = std::strtod(copy.c_str(), nullptr);
    if (std::isinf(rough)) return error("number out of range");
    return Number::from_float(rough);
  }
  if (r.ec != std::errc() || std::isinf(value)) return error("number out of range");
  return Number::from_float(value);
}

// Answers a view, either into the input or, once an escape occurs, into scratch_. The next string
// with an escape overwrites scratch_, so callers must use or copy the text before reading on.
Result<std::string_view> TextReader::parse_string() {
  // Cursor on the opening quote.
  ++pos_;
  const std::size_t start = pos_;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text_.data());
  const std::size_t size = text_.size();
  // Fast path: no escape, so the text can be answered in place.
  std::size_t i = start;
  // Escape-free text is still validated in full here: raw control characters and malformed UTF-8
  // are refused before the view is handed out.
  while (i < size) {
    unsigned char c = bytes[i];
    if (c == '"') {
      pos_ = i + 1;
      return text_.substr(start, i - start);
    }
    if (c == '\\') break;
    if (c < 0x20) {
      pos_ = i;
      return error_here("control character (\\u0000-\\u001F) found while parsing a string");
    }
    if (c >= 0x80) {
      std::size_t n = utf8_sequence(bytes + i, bytes + size);
      if (n == 0) {
        pos_ = i;
        return error_here("invalid unicode code point");
      }
      i += n;
    } else {
      ++i;
    }
  }
  if (i >= size) {
    pos_ = size;
    return error_here("EOF while parsing a string");
  }
  // Keeps the part already validated and goes on from the backslash instead of starting again. The
  // assignment also drops the text of an earlier string.
  scratch_.assign(text_.data() + start, i - start);
  while (true) {
    if (i >= size) {
      pos_ = size;
      return error_here("EOF while parsing a string");
    }
    unsigned char c = bytes[i];
    if (c == '"') {
      pos_ = i + 1;
      return std::string_view(scratch_);
    }
    if (c == '\\') {
      ++i;
      if (i >= size) {
        pos_ = size;
        return error_here("EOF while parsing a string");
      }
      char e = static_cast<char>(bytes[i]);
      ++i;
      switch (e) {
        case '"': scratch_.push_back('"'); break;
        case '\\': scratch_.push_back('\\'); break;
        case '/': scratch_.push_back('/'); break;
        case 'b': scratch_.push_back('\b'); break;
        case 'f': scratch_.push_back('\f'); break;
        case 'n': scratch_.push_back('\n'); break;
        case 'r': scratch_.push_back('\r'); break;
        case 't': scratch_.push_back('\t'); break;
        case 'u': {
          // Reads exactly four hex digits from i and leaves i behind them. On failure it sets pos_
          // to the offending byte, because the loop works on i and error_here reports from pos_.
          auto hex4 = [&](std::uint32_t& out) -> Result<void> {
            out = 0;
            for (int k = 0; k < 4; ++k) {
              if (i >= size) {
                pos_ = size;
                return error_here("EOF while parsing a string");
              }
              int d = hex_digit(static_cast<char>(bytes[i]));
              if (d < 0) {
                pos_ = i;
                return error_here("invalid escape");
              }
              out = (out << 4) | static_cast<std::uint32_t>(d);
              ++i;
            }
            return ok();
          };
          std::uint32_t cp = 0;
          BRINDLOW_TRY(hex4(cp));
          if (cp >= 0xDC00 && cp <= 0xDFFF) {
            pos_ = i - 1;
            return error_here("lone leading surrogate in hex escape");
          }
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 1 >= size || bytes[i] != '\\' || bytes[i + 1] != 'u') {
              pos_ = std::min(i, size);
              return error_here("unexpected end of hex escape");
            }
            i += 2;
            std::uint32_t low = 0;
            BRINDLOW_TRY(hex4(low));
            if (low < 0xDC00 || low > 0xDFFF) {
              pos_ = i - 1;
              return error_here("lone leading surrogate in hex escape");
            }
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          append_utf8(scratch_, cp);
          break;
        }
        default:
          // i already stands behind the escape letter, so one step back puts the error on the
          // letter itself.
          pos_ = i - 1;
          return error_here("invalid escape");
      }
      continue;
    }
    if (c < 0x20) {
      pos_ = i;
      return error_here("control character (\\u0000-\\u001F) found while parsing a string");
    }
    if (c >= 0x80) {
      std::size_t n = utf8_sequence(bytes + i, bytes + size);
      if (n == 0) {
        pos_ = i;
        return error_here("invalid unicode code point");
      }
      // Copies the whole sequence at once, as the bytes have just been verified and need no
      // decoding.
      scratch_.append(text_.data() + i, n);
      i += n;
    } else {
      scratch_.push_back(static_cast<char>(c));
      ++i;
    }
  }
}

Result<std::string_view> TextReader::read_string() {
  auto kind = peek();
  BRINDLOW_TRY(kind);
  if (*kind != Kind::String) return invalid_type("a string");
  return parse_string();
}

// Expects the cursor on the opening bracket. The depth limit also bounds the recursion of
// skip_value and the index into first_, whose entries 1 to MAX_DEPTH are used. The flag must be
// set anew each time because an earlier container at the same depth left it false.
Result<void> TextReader::enter() {
  if (depth_ >= MAX_DEPTH) return error_here("recursion limit exceeded");
  ++depth_;
  first_[depth_] = true;
  ++pos_;
  return ok();
}

Result<void> TextReader::begin_array() {
  auto kind = peek();
  BRINDLOW_TRY(kind);
  if (*kind != Kind::Array) return invalid_type("a sequence");
  return enter();
}

// Handles the separators, so the caller must read or skip exactly one value after each true. At
// the closing bracket it consumes the bracket and leaves the level, and must not be called again
// for that array.
Result<bool> TextReader::more_in_array() {
  skip_white_space();
  if (pos_ >= text_.size()) return error_here("EOF while parsing a list");
  char c = text_[pos_];
  if (c == ']') {
    ++pos_;
    --depth_;
    return false;
  }
  // No comma is due before the first element. "[,1]" also answers true here, and the following
  // value read then rejects the comma.
  if (first_[depth_]) {
    first_[depth_] = false;
    return true;
  }
  if (c != ',') return error_here("expected `,` or `]`");
  ++pos_;
  skip_white_space();
  // Checked here because after a comma the next call would otherwise hand a closing bracket to a
  // value read. An end of text is left for that read to report.
  if (pos_ < text_.size() && text_[pos_] == ']') return error_here("trailing comma");
  return true;
}

Result<bool> TextReader::has_element() { return more_in_array(); }

Error TextReader::too_many_elements() {
  skip_white_space();
  return error_here("trailing characters");
}

Result<void> TextReader::begin_object() {
  auto kind = peek();
  BRINDLOW_TRY(kind);
  if (*kind != Kind::Object) return invalid_type("a map");
  return enter();
}

// Answers the key with the cursor behind the colon, or an empty optional once the closing brace is
// consumed and the level left. The caller must read or skip the value before the next call. The
// key may lie in scratch_, so it has to be matched or copied before that value is read.
Result<std::optional<std::string_view>> TextReader::next_key() {
  skip_white_space();
  if (pos_ >= text_.size()) return error_here("EOF while parsing an object");
  char c = text_[pos_];
  if (c == '}') {
    ++pos_;
    --depth_;
    return std::optional<std::string_view>();
  }
  if (first_[depth_]) {
    first_[depth_] = false;
  } else {
    if (c != ',') return error_here("expected `,` or `}`");
    ++pos_;
    skip_white_space();
    if (pos_ >= text_.size()) return error_here("EOF while parsing a value");
    c = text_[pos_];
    if (c == '}') return error_here("trailing comma");
  }
  if (c != '"') return error_here("key must be a string");
  auto key = parse_string();
  BRINDLOW_TRY(key);
  skip_white_space();
  if (pos_ >= text_.size()) return error_here("EOF while parsing an object");
  if (text_[pos_] != ':') return error_here("expected `:`");
  ++pos_;
  return std::optional<std::string_view>(*key);
}

// Parses the value in full and drops it, so a syntax error inside an ignored member still fails
// the document. Nested containers recurse, and enter() stops that at the depth limit.
Result<void> TextReader::skip_value() {
  auto kind = peek();
  BRINDLOW_TRY(kind);
  switch (*kind) {
    case Kind::Null: return read_null();
    case Kind::Bool: {
      auto b = read_bool();
      BRINDLOW_TRY(b);
      return ok();
    }
    case Kind::Number: {
      auto n = read_number();
      BRINDLOW_TRY(n);
      return ok();
    }
    case Kind::String: {
      auto s = parse_string();
      BRINDLOW_TRY(s);
      return ok();
    }
    case Kind::Array: {
      BRINDLOW_TRY(enter());
      while (true) {
        auto more = more_in_array();
        BRINDLOW_TRY(more);
        if (!*more) return ok();
        BRINDLOW_TRY(skip_value());
      }
    }
    case Kind::Object: {
      BRINDLOW_TRY(enter());
      while (true) {
        auto key = next_key();
        BRINDLOW_TRY(key);
        if (!*key) return ok();
        BRINDLOW_TRY(skip_value());
      }
    }
    case Kind::Other: break;
  }
  return error_here("expected value");
}

// Accepts "x" or {"x": null} and answers the index that find() gives. The object form is parsed by
// hand because exactly one member is allowed: both {} and a second member end in "expected value".
Result<std::size_t> TextReader::read_unit_variant(const VariantNames& names) {
  skip_white_space();
  if (pos_ >= text_.size()) return error_here("EOF while parsing a value");
  char c = text_[pos_];
  if (c == '"') {
    auto text = parse_string();
    BRINDLOW_TRY(text);
    auto index = names.find(*text);
    if (!index) return error(names.unknown_variant(*text));
    return *index;
  }
  if (c != '{') return error_here("expected value");
  BRINDLOW_TRY(enter());
  first_[depth_] = false;
  skip_white_space();
  if (pos_ >= text_.size()) return error_here("EOF while parsing a value");
  if (text_[pos_] != '"') return error_here("expected value");
  auto text = parse_string();
  BRINDLOW_TRY(text);
  // The name is looked up before the member value is read, so an unknown name is reported ahead of
  // a wrong value, and the view is used before further parsing can overwrite it.
  auto index = names.find(*text);
  if (!index) return error(names.unknown_variant(*text));
  skip_white_space();
  if (pos_ >= text_.size()) return error_here("EOF while parsing an object");
  if (text_[pos_] != ':') return error_here("expected `:`");
  ++pos_;
  auto kind = peek();
  BRINDLOW_TRY(kind);
  if (*kind != Kind::Null) return invalid_type("unit");
  ++pos_;
  BRINDLOW_TRY(expect_word("ull"));
  skip_white_space();
  if (pos_ >= text_.size()) return error_here("EOF while parsing an object");
  if (text_[pos_] != '}') return error_here("expected value");
  ++pos_;
  --depth_;
  return *index;
}

// Reads the offending scalar to quote it, which places the error at its end and lets a malformed
// one report its own syntax error: "nul" where a string is wanted is an unfinished literal, not a
// type mismatch. Arrays and objects are not consumed, so their error points at the opening
// bracket.
Error TextReader::invalid_type(std::string_view expected) {
  auto kind = peek();
  if (kind.is_err()) return std::move(kind).take_error();
  Unexpected found;
  switch (*kind) {
    case Kind::Null: {
      ++pos_;
      auto r = expect_word("ull");
      if (r.is_err()) return std::move(r).take_error();
      found = Unexpected::null();
      break;
    }
    case Kind::Bool: {
      bool v = text_[pos_++] == 't';
      auto r = expect_word(v ? "rue" : "alse");
      if (r.is_err()) return std::move(r).take_error();
      found = Unexpected::boolean(v);
      break;
    }
    case Kind::Number: {
      // Cannot loop back here, since read_number calls invalid_type only when the kind is not
      // Number.
      auto n = read_number();
      if (n.is_err()) return std::move(n).take_error();
      found = Unexpected::number(*n);
      break;
    }
    case Kind::String: {
      auto s = parse_string();
      if (s.is_err()) return std::move(s).take_error();
      found = Unexpected::string(*s);
      break;
    }
    case Kind::Array:
      return error_here(invalid_type_message(Unexpected::sequence(), expected));
    case Kind::Object:
      return error_here(invalid_type_message(Unexpected::map(), expected));
    case Kind::Other:
      return error_here("expected value");
  }
  return error(invalid_type_message(found, expected));
}

// --------------------------------------------------------------- value ----

template <class J>
BasicValueReader<J>::BasicValueReader(const J& value) : current_(&value) {}

// Shared by the reader and the describe_value functions. Kinds without a JSON text form, such as
// nlohmann's binary, fall to the last return.
template <class J>
Unexpected describe_parsed(const J& v) {
  switch (v.type()) {
    case nlohmann::detail::value_t::null: return Unexpected::null();
    case nlohmann::detail::value_t::boolean: return Unexpected::boolean(v.template get<bool>());
    case nlohmann::detail::value_t::number_unsigned:
      return Unexpected::number(Number::from_unsigned(v.template get<std::uint64_t>()));
    case nlohmann::detail::value_t::number_integer: {
      auto i = v.template get<std::int64_t>();
      if (i >= 0) return Unexpected::number(Number::from_unsigned(static_cast<std::uint64_t>(i)));
      return Unexpected::number(Number::from_signed(i));
    }
    case nlohmann::detail::value_t::number_float:
      return Unexpected::number(Number::from_float(v.template get<double>()));
    case nlohmann::detail::value_t::string:
      return Unexpected::string(v.template get_ref<const typename J::string_t&>());
    case nlohmann::detail::value_t::array: return Unexpected::sequence();
    case nlohmann::detail::value_t::object: return Unexpected::map();
    default: break;
  }
  return {"byte array"};
}

template <class J>
Unexpected BasicValueReader<J>::describe(const J& v) const {
  return describe_parsed(v);
}

template <class J>
Result<Kind> BasicValueReader<J>::peek() {
  switch (current_->type()) {
    case nlohmann::detail::value_t::null: return Kind::Null;
    case nlohmann::detail::value_t::boolean: return Kind::Bool;
    case nlohmann::detail::value_t::number_unsigned:
    case nlohmann::detail::value_t::number_integer:
    case nlohmann::detail::value_t::number_float: return Kind::Number;
    case nlohmann::detail::value_t::string: return Kind::String;
    case nlohmann::detail::value_t::array: return Kind::Array;
    case nlohmann::detail::value_t::object: return Kind::Object;
    default: return Kind::Other;
  }
}

template <class J>
Result<void> BasicValueReader<J>::read_null() {
  if (!current_->is_null()) return invalid_type("unit");
  return ok();
}

template <class J>
Result<bool> BasicValueReader<J>::read_bool() {
  if (!current_->is_boolean()) return invalid_type("a boolean");
  return current_->template get<bool>();
}

template <class J>
Result<Number> BasicValueReader<J>::read_number() {
  const J& v = *current_;
  // Must be tested first: nlohmann's is_number_integer is also true for unsigned values, and one
  // above INT64_MAX would not survive the signed conversion.
  if (v.is_number_unsigned()) return Number::from_unsigned(v.template get<std::uint64_t>());
  if (v.is_number_integer()) {
    auto i = v.template get<std::int64_t>();
    // A value built in code from a signed 7 is stored as signed; turning it unsigned gives callers
    // the same Number as the text "7" would.
    if (i >= 0) return Number::from_unsigned(static_cast<std::uint64_t>(i));
    return Number::from_signed(i);
  }
  if (v.is_number_float()) return Number::from_float(v.template get<double>());
  return invalid_type("a number");
}

template <class J>
Result<std::string_view> BasicValueReader<J>::read_string() {
  if (!current_->is_string()) return invalid_type("a string");
  // The view points into the document itself, which must outlive it unchanged.
  return std::string_view(current_->template get_ref<const typename J::string_t&>());
}

template <class J>
Result<void> BasicValueReader<J>::begin_array() {
  if (!current_->is_array()) return invalid_type("a sequence");
  frames_.push_back(Frame{current_, 0, {}});
  return ok();
}

// Moves current_ to the next element, so the following read sees it. At the end current_ returns
// to the array and the frame is dropped, which lets the enclosing container continue. The
// container is taken from f before pop_back, since f refers to the removed frame.
template <class J>
Result<bool> BasicValueReader<J>::has_element() {
  Frame& f = frames_.back();
  if (f.index < f.container->size()) {
    current_ = &(*f.container)[f.index++];
    return true;
  }
  current_ = f.container;
  frames_.pop_back();
  return false;
}

// Needs the array still open, as its full length comes from the top frame.
template <class J>
Error BasicValueReader<J>::too_many_elements() {
  return err(invalid_length_message(frames_.back().container->size(), "fewer elements in array"));
}

template <class J>
Result<void> BasicValueReader<J>::begin_object() {
  if (!current_->is_object()) return invalid_type("a map");
  frames_.push_back(Frame{current_, 0, current_->cbegin()});
  return ok();
}

// Steps the iterator before answering, so the frame already points at the following member while
// current_ holds this one's value. An object without members reports its end on the first call.
template <class J>
Result<std::optional<std::string_view>> BasicValueReader<J>::next_key() {
  Frame& f = frames_.back();
  if (f.next != f.container->cend()) {
    auto it = f.next++;
    current_ = &it.value();
    return std::optional<std::string_view>(std::string_view(it.key()));
  }
  current_ = f.container;
  frames_.pop_back();
  return std::optional<std::string_view>();
}

// Nothing has to be consumed: the next has_element or next_key moves current_ by itself.
template <class J>
Result<void> BasicValueReader<J>::skip_value() {
  return ok();
}

template <class J>
Result<std::size_t> BasicValueReader<J>::read_unit_variant(const VariantNames& names) {
  const J& v = *current_;
  if (v.is_string()) {
    const auto& text = v.template get_ref<const typename J::string_t&>();
    auto index = names.find(text);
    if (!index) return err(names.unknown_variant(text));
    return *index;
  }
  if (v.is_object()) {
    // The member count is checked before the name, so an empty object and one with two members
    // give the same message, and cbegin() below is known to be valid.
    if (v.size() != 1) return err(invalid_value_message(Unexpected::map(), "map with a single key"));
    auto it = v.cbegin();
    auto index = names.find(it.key());
    if (!index) return err(names.unknown_variant(it.key()));
    if (!it.value().is_null()) return err(invalid_type_message(describe(it.value()), "unit"));
    return *index;
  }
  return err(invalid_type_message(describe(v), "string or map"));
}

template <class J>
Error BasicValueReader<J>::invalid_type(std::string_view expected) {
  return err(invalid_type_message(describe(*current_), expected));
}

template <class J>
Error BasicValueReader<J>::error(std::string message) {
  return err(std::move(message));
}

std::string describe_value(const nlohmann::json& value) { return describe_parsed(value).text; }
std::string describe_value(const nlohmann::ordered_json& value) { return describe_parsed(value).text; }

// The member templates are defined only in this source file, so each document type in use needs
// its instantiation here; another one would fail at link time.
template class BasicValueReader<nlohmann::json>;
template class BasicValueReader<nlohmann::ordered_json>;

}  // namespace brindlow::json
