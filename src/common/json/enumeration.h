#pragma once
// Enumerations held as their position in declaration order and exchanged as
// one lower snake_case text per value.
//
//   enum class Mode : std::uint8_t { Toggle, PushToTalk };
//   const json::EnumTable<Mode>& json_enum_table(Mode);  // found by ADL
//
//   const json::EnumTable<Mode>& json_enum_table(Mode) {
//     static const json::EnumTable<Mode> TABLE({
//         {"toggle", Mode::Toggle},
//         {"push_to_talk", Mode::PushToTalk},
//         {"ptt", Mode::PushToTalk, json::ALIAS},  // read, never written
//     });
//     return TABLE;
//   }
//
// Entries are listed in the order the "unknown variant" message lists them;
// every value needs exactly one non-alias entry. With the table, Codec<Mode>
// reads a string or an object whose one member is the text with a null
// value, and writes the text as a JSON string. Errors:
//   "unknown variant `x`, expected `a` or `b`" / "expected one of `a`, ..."
//   value mode: "invalid value: map, expected map with a single key",
//               "invalid type: <found>, expected string or map"
//   text mode:  "expected value"
//   both:       "invalid type: <found>, expected unit" for a non-null member
// Tables are immutable and may be shared between threads.

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json/codec.h"

namespace brindlow::json {

inline constexpr bool ALIAS = true;

template <class E>
struct EnumEntry {
  std::string_view text;
  E value;
  bool alias = false;
};

// "ctrl_v" -> "CtrlV", "min10" -> "Min10": underscores dropped, each word
// capitalised; what log messages print for a value.
inline std::string display_name_of(std::string_view text) {
  std::string out;
  bool start = true;
  for (char c : text) {
    if (c == '_') {
      start = true;
      continue;
    }
    out.push_back(start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c);
    start = false;
  }
  return out;
}

template <class E>
class EnumTable final : public VariantNames {
 public:
  EnumTable(std::initializer_list<EnumEntry<E>> entries) : entries_(entries) {
    std::vector<std::string_view> listed;
    for (const auto& e : entries_) {
      listed.push_back(e.text);
      if (e.alias) continue;
      auto position = static_cast<std::size_t>(e.value);
      if (texts_.size() <= position) texts_.resize(position + 1);
      assert(texts_[position].empty() && "one text per value");
      texts_[position] = e.text;
    }
    for ([[maybe_unused]] auto t : texts_) assert(!t.empty() && "every value has a text");
    expected_ = variant_list(listed);
    for (auto t : texts_) display_names_.push_back(display_name_of(t));
  }

  std::string_view text(E value) const { return texts_[static_cast<std::size_t>(value)]; }
  const std::string& display_name(E value) const {
    return display_names_[static_cast<std::size_t>(value)];
  }
  // The JSON texts in declaration order, aliases left out.
  const std::vector<std::string_view>& texts() const { return texts_; }
  std::size_t size() const { return texts_.size(); }

  // Exact match, aliases included.
  std::optional<E> from_text(std::string_view text) const {
    auto index = find(text);
    if (!index) return std::nullopt;
    return entries_[*index].value;
  }

  E value_at(std::size_t entry_index) const { return entries_[entry_index].value; }

  std::optional<std::size_t> find(std::string_view text) const override {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].text == text) return i;
    }
    return std::nullopt;
  }

  std::string unknown_variant(std::string_view text) const override {
    return unknown_variant_message(text, expected_);
  }

 private:
  std::vector<EnumEntry<E>> entries_;
  std::vector<std::string_view> texts_;
  std::vector<std::string> display_names_;
  std::string expected_;
};

template <class E>
concept HasEnumTable = std::is_enum_v<E> && requires(E e) {
  { json_enum_table(e) } -> std::same_as<const EnumTable<E>&>;
};

template <HasEnumTable E>
struct Codec<E> {
  static Result<void> read(Reader& r, E& out) {
    const auto& table = json_enum_table(E{});
    auto index = r.read_unit_variant(table);
    BRINDLOW_TRY(index);
    out = table.value_at(*index);
    return ok();
  }
  static void write(Sink& s, E value) { s.string(json_enum_table(E{}).text(value)); }
};

// Shorthands for code that holds a value.
template <HasEnumTable E>
std::string_view text_of(E value) {
  return json_enum_table(E{}).text(value);
}

template <HasEnumTable E>
const std::string& display_name(E value) {
  return json_enum_table(E{}).display_name(value);
}

template <HasEnumTable E>
std::optional<E> enum_from_text(std::string_view text) {
  return json_enum_table(E{}).from_text(text);
}

}  // namespace brindlow::json
