#pragma once
// Strict JSON readers. A record's codec reads through the abstract `Reader`,
// so one description of the record serves both sources:
//
//   - `TextReader`: JSON text pulled in document order, straight into the
//     record (no tree is built). Duplicate keys are visible here. Every error
//     ends with " at line L column C" (1-based line, byte column). Nesting is
//     limited to 128 levels ("recursion limit exceeded").
//   - `ValueReader`: an already parsed nlohmann value. Object members come
//     in the value's own order (for `nlohmann::json`, ascending byte order of
//     the names); errors carry no position.
//
// Messages follow one fixed vocabulary ("invalid type: string \"x\",
// expected u32", "EOF while parsing a value", "trailing characters", ...);
// see messages.h. A reader is single-use and not thread-safe; the text or
// value it reads must outlive it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/json/messages.h"
#include "common/result.h"

namespace brindlow::json {

enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object, Other };

// The accepted texts of an enumeration in message order, aliases included.
// `find` answers the index of the matching entry; `unknown_variant` the
// complete "unknown variant ..." message for a text that matched nothing.
class VariantNames {
 public:
  virtual ~VariantNames() = default;
  virtual std::optional<std::size_t> find(std::string_view text) const = 0;
  virtual std::string unknown_variant(std::string_view text) const = 0;
};

class Reader {
 public:
  virtual ~Reader() = default;

  // Kind of the next value. Text: skips white space; fails at the end of
  // the text ("EOF while parsing a value") or on a character that starts no
  // value ("expected value").
  virtual Result<Kind> peek() = 0;

  // Each reads the next value, which must be of the kind named (check with
  // peek first); a wrong kind is a programming error answered with an
  // "invalid type" error.
  virtual Result<void> read_null() = 0;
  virtual Result<bool> read_bool() = 0;
  virtual Result<Number> read_number() = 0;
  // The view stays valid until the next call on this reader.
  virtual Result<std::string_view> read_string() = 0;

  // Arrays: begin_array, then has_element() before each element; it answers
  // false (and closes the array) at "]".
  virtual Result<void> begin_array() = 0;
  virtual Result<bool> has_element() = 0;
  // The error for an element beyond a record's last field: text "trailing
  // characters", value "invalid length N, expected fewer elements in array".
  virtual Error too_many_elements() = 0;

  // Objects: begin_object, then next_key() before each member; nullopt
  // closes the object. The key view stays valid until the next call.
  virtual Result<void> begin_object() = 0;
  virtual Result<std::optional<std::string_view>> next_key() = 0;

  // Consumes the next value whatever it holds (text: still checked for
  // well-formedness).
  virtual Result<void> skip_value() = 0;

  // An enumeration value: a string, or an object with one member whose
  // value is null. Answers the index given by `names.find`.
  virtual Result<std::size_t> read_unit_variant(const VariantNames& names) = 0;

  // "invalid type: <the next value>, expected <expected>"; consumes it.
  virtual Error invalid_type(std::string_view expected) = 0;
  // Any message, with the position appended in text mode.
  virtual Error error(std::string message) = 0;

  virtual bool is_text() const = 0;
};

class TextReader final : public Reader {
 public:
  static constexpr int MAX_DEPTH = 128;

  explicit TextReader(std::string_view text);

  // Only white space may follow the value: "trailing characters" otherwise.
  Result<void> finish();

  Result<Kind> peek() override;
  Result<void> read_null() override;
  Result<bool> read_bool() override;
  Result<Number> read_number() override;
  Result<std::string_view> read_string() override;
  Result<void> begin_array() override;
  Result<bool> has_element() override;
  Error too_many_elements() override;
  Result<void> begin_object() override;
  Result<std::optional<std::string_view>> next_key() override;
  Result<void> skip_value() override;
  Result<std::size_t> read_unit_variant(const VariantNames& names) override;
  Error invalid_type(std::string_view expected) override;
  Error error(std::string message) override;
  bool is_text() const override { return true; }

 private:
  // `offset` is the count of bytes read when the fault was seen; the column
  // is that count past the last line feed.
  Error error_at(std::string message, std::size_t offset) const;
  // The fault lies in the byte at the cursor (or at the end of the text).
  Error error_here(std::string message) const;
  void skip_white_space();
  Result<void> expect_word(std::string_view rest);
  Result<std::string_view> parse_string();
  Result<void> enter();
  Result<bool> more_in_array();

  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  // Per open container: whether its first element or member is still ahead.
  bool first_[MAX_DEPTH + 2] = {};
  std::string scratch_;
};

// Reads an nlohmann value (`nlohmann::json` or `nlohmann::ordered_json`).
// How a parsed value is named in a reading error: "integer `7`",
// "string \"x\"", "sequence", … (see messages.h).
std::string describe_value(const nlohmann::json& value);
std::string describe_value(const nlohmann::ordered_json& value);

template <class J>
class BasicValueReader final : public Reader {
 public:
  explicit BasicValueReader(const J& value);

  Result<Kind> peek() override;
  Result<void> read_null() override;
  Result<bool> read_bool() override;
  Result<Number> read_number() override;
  Result<std::string_view> read_string() override;
  Result<void> begin_array() override;
  Result<bool> has_element() override;
  Error too_many_elements() override;
  Result<void> begin_object() override;
  Result<std::optional<std::string_view>> next_key() override;
  Result<void> skip_value() override;
  Result<std::size_t> read_unit_variant(const VariantNames& names) override;
  Error invalid_type(std::string_view expected) override;
  Error error(std::string message) override;
  bool is_text() const override { return false; }

 private:
  struct Frame {
    const J* container;
    std::size_t index;                              // arrays
    typename J::const_iterator next;                // objects
  };
  Unexpected describe(const J& value) const;

  const J* current_;
  std::vector<Frame> frames_;
};

using ValueReader = BasicValueReader<nlohmann::json>;
using OrderedValueReader = BasicValueReader<nlohmann::ordered_json>;

}  // namespace brindlow::json
