#pragma once
// JSON writers. A record's codec writes through the abstract `Sink`, so one
// description serves every output:
//
//   - `TextWriter` with `Style::Compact`: no white space at all.
//   - `TextWriter` with `Style::Pretty`: one member or element per line, two
//     spaces per nesting level, ": " after a key, "{}" and "[]" for empty
//     containers, no line break after the last bracket.
//   - `ValueBuilder`: an nlohmann value, the form the settings store keeps
//     (32-bit floats widened to double, objects in ascending byte order).
//   - `OrderedValueBuilder`: an ordered nlohmann value, the form the front
//     end is answered in (members in the order written; a 32-bit float as
//     the double its shortest text reads as, so 0.9f stays "0.9").
//
// Strings: \" \\ \b \t \n \f \r, other code points below 0x20 as \u00xx
// (lower-case hex), everything else as raw UTF-8. Numbers: integers in
// decimal; floats in their shortest round-trip text in the value's own width
// (number_format.h); NaN and infinities as null.
//
// `canonical_text` is the digest form of a parsed value: compact, the
// members of every object in ascending byte order of their names.
//
// Writers are single-use and not thread-safe. Writing never fails.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace brindlow::json {

class Sink {
 public:
  virtual ~Sink() = default;
  virtual void null() = 0;
  virtual void boolean(bool value) = 0;
  virtual void unsigned_integer(std::uint64_t value) = 0;
  virtual void signed_integer(std::int64_t value) = 0;
  virtual void float32(float value) = 0;
  virtual void float64(double value) = 0;
  virtual void string(std::string_view value) = 0;
  virtual void begin_array() = 0;
  virtual void end_array() = 0;
  virtual void begin_object() = 0;
  // Inside an object, before each member's value.
  virtual void key(std::string_view name) = 0;
  virtual void end_object() = 0;
};

enum class Style : std::uint8_t { Compact, Pretty };

class TextWriter final : public Sink {
 public:
  explicit TextWriter(Style style = Style::Compact) : style_(style) {}

  void null() override;
  void boolean(bool value) override;
  void unsigned_integer(std::uint64_t value) override;
  void signed_integer(std::int64_t value) override;
  void float32(float value) override;
  void float64(double value) override;
  void string(std::string_view value) override;
  void begin_array() override;
  void end_array() override;
  void begin_object() override;
  void key(std::string_view name) override;
  void end_object() override;

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void before_value();
  void open(char bracket);
  void close(char bracket);
  void new_line();

  Style style_;
  std::string out_;
  // Per open container: how many members or elements it has so far.
  std::vector<std::uint32_t> counts_;
  bool after_key_ = false;
};

// Builds an nlohmann value of type J (nlohmann::json or ordered_json; the
// members of both are in writer.cpp). The two differ in how a 32-bit float
// lands: widened as it is in the plain value, as the double its shortest
// text reads as in the ordered one (see the top of this file).
template <class J>
class BasicValueBuilder final : public Sink {
 public:
  void null() override;
  void boolean(bool value) override;
  void unsigned_integer(std::uint64_t value) override;
  void signed_integer(std::int64_t value) override;
  void float32(float value) override;
  void float64(double value) override;
  void string(std::string_view value) override;
  void begin_array() override;
  void end_array() override;
  void begin_object() override;
  void key(std::string_view name) override;
  void end_object() override;

  J take() { return std::move(root_); }

 private:
  J* put(J value);

  J root_;
  std::vector<J*> stack_;
  std::string key_;
};

extern template class BasicValueBuilder<nlohmann::json>;
extern template class BasicValueBuilder<nlohmann::ordered_json>;
using ValueBuilder = BasicValueBuilder<nlohmann::json>;
using OrderedValueBuilder = BasicValueBuilder<nlohmann::ordered_json>;

// Appends `value` as a JSON string literal.
void append_quoted(std::string& out, std::string_view value);

// Replays a parsed value into a sink, members in the value's own order.
template <class J>
void write_value(Sink& sink, const J& value);

std::string compact_text(const nlohmann::json& value);
std::string pretty_text(const nlohmann::json& value);
std::string compact_text(const nlohmann::ordered_json& value);
std::string pretty_text(const nlohmann::ordered_json& value);
// Compact text with every object's members in ascending byte order of their
// names, whatever the container's own order.
std::string canonical_text(const nlohmann::json& value);
std::string canonical_text(const nlohmann::ordered_json& value);

}  // namespace brindlow::json
