/*
 * Turns a stream of sink calls into either JSON text or an nlohmann tree, and replays an existing
 * tree into a sink. The text side keeps one counter per open container plus a flag for a key
 * awaiting its value, and from these decides commas and line breaks. The tree side keeps a stack
 * of pointers to the open containers and attaches each new value to the top one. Calls must nest
 * properly: begin and end in pairs, and in an object one key before each value. The text helpers
 * at the end join the two halves by walking a tree recursively into a text writer.
 */
#include "common/json/writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <type_traits>

#include "common/json/number_format.h"

namespace brindlow::json {

// Copies unescaped stretches in one append: `run` marks where the pending stretch starts, and each
// escaped byte flushes it and restarts it one byte later. For `a"b` that appends `a`, then the
// escaped quote, and the final append adds `b`.
void append_quoted(std::string& out, std::string_view value) {
  static constexpr char HEX[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t run = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(value[i]);
    // Bytes from 0x80 up pass through unchanged, so multi-byte UTF-8 stays as it is. The cast to
    // unsigned matters: as a signed char they would be negative and count as control characters.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(value.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out.push_back(HEX[c >> 4]);
        out.push_back(HEX[c & 0xF]);
    }
  }
  out.append(value.data() + run, value.size() - run);
  out.push_back('"');
}

// ---------------------------------------------------------------- text ----

void TextWriter::new_line() {
  out_.push_back('\n');
  out_.append(counts_.size() * 2, ' ');
}

// Runs before every key and every value. A member is counted at its key, and the flag then lets
// its value follow without a comma or line break. In `{"a":1,"b":2}` the count goes 0 to 1 at `a`
// and 1 to 2 at `b`, where the comma is written.
void TextWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (counts_.empty()) return;
  if (counts_.back()++ > 0) out_.push_back(',');
  if (style_ == Style::Pretty) new_line();
}

// The separator comes first because it belongs to the parent; pushing the new counter earlier
// would count the container as its own first element.
void TextWriter::open(char bracket) {
  before_value();
  out_.push_back(bracket);
  counts_.push_back(0);
}

void TextWriter::close(char bracket) {
  bool had_any = counts_.back() > 0;
  // Popped before the line break so that the closing bracket is indented like the line that opened
  // the container. An empty container skips the break and stays `[]` or `{}` in pretty style too.
  counts_.pop_back();
  if (had_any && style_ == Style::Pretty) new_line();
  out_.push_back(bracket);
}

void TextWriter::null() {
  before_value();
  out_ += "null";
}

void TextWriter::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

void TextWriter::unsigned_integer(std::uint64_t value) {
  before_value();
  // The longest 64-bit value takes 20 characters, so the conversion cannot run out of room and its
  // error code needs no check.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out_.append(buf, r.ptr);
}

void TextWriter::signed_integer(std::int64_t value) {
  before_value();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out_.append(buf, r.ptr);
}

void TextWriter::float32(float value) {
  before_value();
  // JSON has no notation for NaN or infinity, so both become null.
  if (!std::isfinite(value)) {
    out_ += "null";
    return;
  }
  append_f32(out_, value);
}

void TextWriter::float64(double value) {
  before_value();
  if (!std::isfinite(value)) {
    out_ += "null";
    return;
  }
  append_f64(out_, value);
}

void TextWriter::string(std::string_view value) {
  before_value();
  append_quoted(out_, value);
}

void TextWriter::begin_array() { open('['); }
void TextWriter::end_array() { close(']'); }
void TextWriter::begin_object() { open('{'); }
void TextWriter::end_object() { close('}'); }

void TextWriter::key(std::string_view name) {
  before_value();
  append_quoted(out_, name);
  out_ += style_ == Style::Pretty ? ": " : ":";
  after_key_ = true;
}

// --------------------------------------------------------------- value ----

// A parent array only grows again after its child was closed, so the
// pointers on the stack stay valid.
template <class J>
J* BasicValueBuilder<J>::put(J value) {
  if (stack_.empty()) {
    root_ = std::move(value);
    return &root_;
  }
  J& top = *stack_.back();
  if (top.is_array()) {
    top.push_back(std::move(value));
    return &top.back();
  }
  // A name already present is overwritten in place, so the last value for a repeated key wins.
  J& slot = top[key_];
  slot = std::move(value);
  return &slot;
}

template <class J>
void BasicValueBuilder<J>::null() { put(nullptr); }
template <class J>
void BasicValueBuilder<J>::boolean(bool value) { put(value); }
template <class J>
void BasicValueBuilder<J>::unsigned_integer(std::uint64_t value) { put(value); }
template <class J>
void BasicValueBuilder<J>::signed_integer(std::int64_t value) { put(value); }
template <class J>
void BasicValueBuilder<J>::float32(float value) {
  if (!std::isfinite(value)) {
    put(nullptr);
  } else if constexpr (std::is_same_v<J, nlohmann::ordered_json>) {
    // Goes through the float's decimal text, because plain widening exposes binary digits: 0.1f
    // widens to 0.10000000149011612.
    put(std::strtod(format_f32(value).c_str(), nullptr));
  } else {
    put(static_cast<double>(value));
  }
}
template <class J>
void BasicValueBuilder<J>::float64(double value) {
  if (!std::isfinite(value)) {
    put(nullptr);
  } else {
    put(value);
  }
}
template <class J>
void BasicValueBuilder<J>::string(std::string_view value) { put(std::string(value)); }
template <class J>
void BasicValueBuilder<J>::begin_array() { stack_.push_back(put(J::array())); }
template <class J>
void BasicValueBuilder<J>::begin_object() { stack_.push_back(put(J::object())); }
template <class J>
void BasicValueBuilder<J>::end_array() { stack_.pop_back(); }
template <class J>
void BasicValueBuilder<J>::end_object() { stack_.pop_back(); }
// Only remembered here; `put` uses it when the value arrives. A nested object may overwrite it,
// since by then its own slot in the parent exists.
template <class J>
void BasicValueBuilder<J>::key(std::string_view name) { key_.assign(name); }

template class BasicValueBuilder<nlohmann::json>;
template class BasicValueBuilder<nlohmann::ordered_json>;

// -------------------------------------------------------------- replay ----

namespace {

template <class J>
void write_scalar(Sink& sink, const J& value) {
  switch (value.type()) {
    case nlohmann::detail::value_t::null: sink.null(); break;
    case nlohmann::detail::value_t::boolean: sink.boolean(value.template get<bool>()); break;
    // Kept apart from signed integers so that values above the int64 maximum survive.
    case nlohmann::detail::value_t::number_unsigned:
      sink.unsigned_integer(value.template get<std::uint64_t>());
      break;
    case nlohmann::detail::value_t::number_integer:
      sink.signed_integer(value.template get<std::int64_t>());
      break;
    case nlohmann::detail::value_t::number_float: sink.float64(value.template get<double>()); break;
    case nlohmann::detail::value_t::string:
      sink.string(value.template get_ref<const typename J::string_t&>());
      break;
    default: sink.null(); break;
  }
}

template <class J>
void write_sorted(Sink& sink, const J& value) {
  if (value.is_array()) {
    sink.begin_array();
    for (const auto& element : value) write_sorted(sink, element);
    sink.end_array();
  } else if (value.is_object()) {
    std::vector<typename J::const_iterator> members;
    members.reserve(value.size());
    for (auto it = value.cbegin(); it != value.cend(); ++it) members.push_back(it);
    // Sorts iterators, leaving the value itself untouched. Names compare as unsigned bytes, so `B`
    // comes before `a`.
    std::stable_sort(members.begin(), members.end(),
                     [](const auto& a, const auto& b) { return a.key() < b.key(); });
    sink.begin_object();
    for (const auto& it : members) {
      sink.key(it.key());
      write_sorted(sink, it.value());
    }
    sink.end_object();
  } else {
    write_scalar(sink, value);
  }
}

template <class J>
std::string text_of(const J& value, Style style) {
  TextWriter writer(style);
  write_value(writer, value);
  return writer.take();
}

}  // namespace

template <class J>
void write_value(Sink& sink, const J& value) {
  if (value.is_array()) {
    sink.begin_array();
    for (const auto& element : value) write_value(sink, element);
    sink.end_array();
  } else if (value.is_object()) {
    sink.begin_object();
    for (auto it = value.cbegin(); it != value.cend(); ++it) {
      sink.key(it.key());
      write_value(sink, it.value());
    }
    sink.end_object();
  } else {
    write_scalar(sink, value);
  }
}

template void write_value<nlohmann::json>(Sink&, const nlohmann::json&);
template void write_value<nlohmann::ordered_json>(Sink&, const nlohmann::ordered_json&);

std::string compact_text(const nlohmann::json& value) { return text_of(value, Style::Compact); }
std::string pretty_text(const nlohmann::json& value) { return text_of(value, Style::Pretty); }
std::string compact_text(const nlohmann::ordered_json& value) { return text_of(value, Style::Compact); }
std::string pretty_text(const nlohmann::ordered_json& value) { return text_of(value, Style::Pretty); }

// The default map already iterates in byte order of the names.
std::string canonical_text(const nlohmann::json& value) { return compact_text(value); }

// Sorts members at every depth while arrays keep their order: `{"b":1,"a":[{"d":2,"c":3}]}` gives
// `{"a":[{"c":3,"d":2}],"b":1}`.
std::string canonical_text(const nlohmann::ordered_json& value) {
  TextWriter writer(Style::Compact);
  write_sorted(writer, value);
  return writer.take();
}

}  // namespace brindlow::json
