#pragma once
// A record's field table: one list of fields, in declaration order, drives
// reading the object form, reading the array form and writing.
//
//   struct Snippet {
//     std::string id;
//     std::optional<std::string> note;
//     std::uint32_t count = 0;
//     std::vector<std::string> tags;
//     static const json::Record<Snippet>& json_record();
//   };
//
//   const json::Record<Snippet>& Snippet::json_record() {
//     static const json::Record<Snippet> RECORD("Snippet", {
//         json::required("id", &Snippet::id),
//         json::optional("note", &Snippet::note),
//         json::defaulted("count", &Snippet::count, 60u),       // a value
//         json::defaulted("tags", &Snippet::tags, default_tags), // a function
//     });
//     return RECORD;
//   }
//
// With that, Codec<Snippet> exists: json::from_text<Snippet>(text),
// json::from_value<Snippet>(value), json::to_pretty(snippet), and a field of
// type Snippet, std::optional<Snippet> or std::vector<Snippet> in another
// record, all work.
//
// Field kinds, and what an absent field does:
//   required   object: "missing field `x`"; array: "invalid length i, ..."
//   optional   (std::optional<U> members) object: nothing; array: required,
//              as a record's optional fields are positional there
//   defaulted  both forms: the absent value (a copy of the value given, the
//              result of the function given, called only when absent, or
//              the member type's value-initialised state)
// A field may name its own codec: json::required<MyCodec>("x", &T::x).
// A member of a member record stands as one of the outer record's own
// fields with the `_in` forms: json::required_in("id", &T::model, &Model::id).
//
// Reading, object form: members in the reader's order; a name of no field
// is skipped with its value; a field named twice fails with "duplicate
// field `x`"; the first failing member ends the read; then required fields
// are checked in declaration order, then absent values filled in.
// Array form: elements by position; when the array ends early, defaulted
// fields take their absent values and the first other field fails with
// "invalid length <its position>, expected struct T with N elements"; an
// element past the last field fails (text: "trailing characters"; value:
// "invalid length <array length>, expected fewer elements in array").
// Anything else: "invalid type: <found>, expected struct T".
// Writing: an object of every field in declaration order, nothing as null.
//
// T must be default-constructible; reading fills a value-initialised T. The
// table is immutable once built and may be shared between threads; names
// must be string literals (they are kept as views).

#include <bitset>
#include <cassert>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/json/codec.h"

namespace brindlow::json {

enum class Presence : std::uint8_t { Required, Optional, Defaulted };

template <class T>
struct Field {
  std::string_view name;
  Presence presence = Presence::Required;
  std::function<Result<void>(Reader&, T&)> read;
  std::function<void(Sink&, const T&)> write;
  // Gives the member its absent value (optional and defaulted fields).
  std::function<void(T&)> set_absent;
};

template <class M, class C>
using FieldCodec = std::conditional_t<std::is_void_v<C>, Codec<M>, C>;

template <class C, class T, class M>
Field<T> make_field(std::string_view name, Presence presence, M T::*member) {
  using K = FieldCodec<M, C>;
  Field<T> f;
  f.name = name;
  f.presence = presence;
  f.read = [member](Reader& r, T& out) { return K::read(r, out.*member); };
  f.write = [member](Sink& s, const T& value) { K::write(s, value.*member); };
  return f;
}

template <class C = void, class T, class M>
Field<T> required(std::string_view name, M T::*member) {
  return make_field<C>(name, Presence::Required, member);
}

template <class C = void, class T, class U>
Field<T> optional(std::string_view name, std::optional<U> T::*member) {
  auto f = make_field<C>(name, Presence::Optional, member);
  f.set_absent = [member](T& out) { (out.*member).reset(); };
  return f;
}

template <class C = void, class T, class M>
Field<T> defaulted(std::string_view name, M T::*member) {
  auto f = make_field<C>(name, Presence::Defaulted, member);
  f.set_absent = [member](T& out) { out.*member = M{}; };
  return f;
}

// `absent`: a value convertible to M, or a function answering one.
template <class C = void, class T, class M, class D>
Field<T> defaulted(std::string_view name, M T::*member, D absent) {
  auto f = make_field<C>(name, Presence::Defaulted, member);
  if constexpr (std::is_invocable_v<const D&>) {
    f.set_absent = [member, absent](T& out) { out.*member = absent(); };
  } else {
    M value = static_cast<M>(absent);
    f.set_absent = [member, value](T& out) { out.*member = value; };
  }
  return f;
}

template <class C, class T, class I, class M>
Field<T> make_nested_field(std::string_view name, Presence presence, I T::*inner, M I::*member) {
  using K = FieldCodec<M, C>;
  Field<T> f;
  f.name = name;
  f.presence = presence;
  f.read = [inner, member](Reader& r, T& out) { return K::read(r, out.*inner.*member); };
  f.write = [inner, member](Sink& s, const T& value) { K::write(s, value.*inner.*member); };
  return f;
}

template <class C = void, class T, class I, class M>
Field<T> required_in(std::string_view name, I T::*inner, M I::*member) {
  return make_nested_field<C>(name, Presence::Required, inner, member);
}

template <class C = void, class T, class I, class U>
Field<T> optional_in(std::string_view name, I T::*inner, std::optional<U> I::*member) {
  auto f = make_nested_field<C>(name, Presence::Optional, inner, member);
  f.set_absent = [inner, member](T& out) { (out.*inner.*member).reset(); };
  return f;
}

// `absent`: a value convertible to M.
template <class C = void, class T, class I, class M, class D>
Field<T> defaulted_in(std::string_view name, I T::*inner, M I::*member, D absent) {
  auto f = make_nested_field<C>(name, Presence::Defaulted, inner, member);
  M value = static_cast<M>(absent);
  f.set_absent = [inner, member, value](T& out) { out.*inner.*member = value; };
  return f;
}

template <class T>
class Record {
 public:
  static constexpr std::size_t MAX_FIELDS = 256;

  Record(std::string_view type_name, std::vector<Field<T>> fields)
      : expected_("struct " + std::string(type_name)),
        expected_length_("struct " + std::string(type_name) + " with " +
                         std::to_string(fields.size()) + " elements"),
        fields_(std::move(fields)) {
    assert(fields_.size() <= MAX_FIELDS);
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      [[maybe_unused]] bool fresh = index_.emplace(fields_[i].name, static_cast<std::uint16_t>(i)).second;
      assert(fresh && "a record names each field once");
    }
  }

  // "struct T" and "struct T with N elements", as the messages name it.
  const std::string& expected() const { return expected_; }
  const std::string& expected_length() const { return expected_length_; }
  const std::vector<Field<T>>& fields() const { return fields_; }

  Result<void> read(Reader& r, T& out) const {
    auto kind = r.peek();
    BRINDLOW_TRY(kind);
    if (*kind == Kind::Object) return read_object(r, out);
    if (*kind == Kind::Array) return read_array(r, out);
    return r.invalid_type(expected_);
  }

  void write(Sink& s, const T& value) const {
    s.begin_object();
    for (const auto& f : fields_) {
      s.key(f.name);
      f.write(s, value);
    }
    s.end_object();
  }

 private:
  std::optional<std::size_t> find(std::string_view name, std::size_t hint) const {
    // Text written by our own writers has its members in declaration order.
    if (hint < fields_.size() && fields_[hint].name == name) return hint;
    auto it = index_.find(name);
    if (it == index_.end()) return std::nullopt;
    return it->second;
  }

  Result<void> read_object(Reader& r, T& out) const {
    BRINDLOW_TRY(r.begin_object());
    std::bitset<MAX_FIELDS> seen;
    std::size_t hint = 0;
    while (true) {
      auto key = r.next_key();
      BRINDLOW_TRY(key);
      if (!*key) break;
      auto index = find(**key, hint);
      if (!index) {
        BRINDLOW_TRY(r.skip_value());
        continue;
      }
      if (seen[*index]) return r.error(duplicate_field_message(fields_[*index].name));
      seen[*index] = true;
      hint = *index + 1;
      BRINDLOW_TRY(fields_[*index].read(r, out));
    }
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (!seen[i] && fields_[i].presence == Presence::Required) {
        return r.error(missing_field_message(fields_[i].name));
      }
    }
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (!seen[i]) fields_[i].set_absent(out);
    }
    return ok();
  }

  Result<void> read_array(Reader& r, T& out) const {
    BRINDLOW_TRY(r.begin_array());
    bool ended = false;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (!ended) {
        auto more = r.has_element();
        BRINDLOW_TRY(more);
        ended = !*more;
      }
      if (!ended) {
        BRINDLOW_TRY(fields_[i].read(r, out));
        continue;
      }
      if (fields_[i].presence != Presence::Defaulted) {
        return r.error(invalid_length_message(i, expected_length_));
      }
      fields_[i].set_absent(out);
    }
    if (ended) return ok();
    auto more = r.has_element();
    BRINDLOW_TRY(more);
    if (*more) return r.too_many_elements();
    return ok();
  }

  std::string expected_;
  std::string expected_length_;
  std::vector<Field<T>> fields_;
  std::unordered_map<std::string_view, std::uint16_t> index_;
};

template <class T>
concept HasRecord = requires {
  { T::json_record() } -> std::same_as<const Record<T>&>;
};

template <HasRecord T>
struct Codec<T> {
  static Result<void> read(Reader& r, T& out) { return T::json_record().read(r, out); }
  static void write(Sink& s, const T& value) { T::json_record().write(s, value); }
};

}  // namespace brindlow::json
