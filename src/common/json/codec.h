#pragma once
// Type-driven JSON reading and writing. `Codec<T>` knows how one C++ type
// reads from a `Reader` and writes to a `Sink`:
//
//   static Result<void> read(Reader& r, T& out);
//   static void write(Sink& s, const T& value);
//
// Built in: bool ("a boolean"), std::string ("a string"), every integer type
// (range-checked; "u8" .. "u64", "i8" .. "i64"), float ("f32") and double
// ("f64") from any JSON number, std::optional<T> (null is nothing),
// std::vector<T> ("a sequence"), std::map and std::unordered_map keyed by
// std::string ("a map"; a key given twice in text: the later one wins).
// Records (record.h) and enumerations (enumeration.h) plug in by declaring
// their tables; a type with rules of its own specialises Codec<T>.
//
// Entry points:
//   from_text<T>(text)   whole JSON text, white space around it allowed
//   from_value<T>(value) a parsed nlohmann value
//   to_compact(x), to_pretty(x), to_value(x), to_ordered_value(x)

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/json/messages.h"
#include "common/json/reader.h"
#include "common/json/writer.h"
#include "common/result.h"

namespace brindlow::json {

template <class T>
struct Codec;

template <>
struct Codec<bool> {
  static Result<void> read(Reader& r, bool& out) {
    auto kind = r.peek();
    BRINDLOW_TRY(kind);
    if (*kind != Kind::Bool) return r.invalid_type("a boolean");
    auto v = r.read_bool();
    BRINDLOW_TRY(v);
    out = *v;
    return ok();
  }
  static void write(Sink& s, bool v) { s.boolean(v); }
};

template <>
struct Codec<std::string> {
  static Result<void> read(Reader& r, std::string& out) {
    auto kind = r.peek();
    BRINDLOW_TRY(kind);
    if (*kind != Kind::String) return r.invalid_type("a string");
    auto v = r.read_string();
    BRINDLOW_TRY(v);
    out.assign(*v);
    return ok();
  }
  static void write(Sink& s, const std::string& v) { s.string(v); }
};

template <class I>
constexpr std::string_view integer_type_name() {
  constexpr bool S = std::is_signed_v<I>;
  switch (sizeof(I)) {
    case 1: return S ? "i8" : "u8";
    case 2: return S ? "i16" : "u16";
    case 4: return S ? "i32" : "u32";
    default: return S ? "i64" : "u64";
  }
}

template <class I>
  requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
struct Codec<I> {
  static constexpr std::string_view NAME = integer_type_name<I>();

  static Result<void> read(Reader& r, I& out) {
    auto kind = r.peek();
    BRINDLOW_TRY(kind);
    if (*kind != Kind::Number) return r.invalid_type(NAME);
    auto n = r.read_number();
    BRINDLOW_TRY(n);
    switch (n->type) {
      case Number::Type::Unsigned:
        if (n->u > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) break;
        out = static_cast<I>(n->u);
        return ok();
      case Number::Type::Signed:
        if constexpr (std::is_signed_v<I>) {
          if (n->i < static_cast<std::int64_t>(std::numeric_limits<I>::min())) break;
          out = static_cast<I>(n->i);
          return ok();
        }
        break;
      case Number::Type::Float:
        return r.error(invalid_type_message(Unexpected::number(*n), NAME));
    }
    return r.error(invalid_value_message(Unexpected::number(*n), NAME));
  }
  static void write(Sink& s, I v) {
    if constexpr (std::is_signed_v<I>) {
      s.signed_integer(v);
    } else {
      s.unsigned_integer(v);
    }
  }
};

template <class F>
  requires std::is_floating_point_v<F>
struct Codec<F> {
  static constexpr std::string_view NAME = sizeof(F) == 4 ? "f32" : "f64";

  static Result<void> read(Reader& r, F& out) {
    auto kind = r.peek();
    BRINDLOW_TRY(kind);
    if (*kind != Kind::Number) return r.invalid_type(NAME);
    auto n = r.read_number();
    BRINDLOW_TRY(n);
    switch (n->type) {
      case Number::Type::Unsigned: out = static_cast<F>(n->u); break;
      case Number::Type::Signed: out = static_cast<F>(n->i); break;
      case Number::Type::Float: out = static_cast<F>(n->f); break;
    }
    // A number beyond the type's range narrows to infinity, which no JSON
    // writer can give back: refused like an integer out of range.
    if (!std::isfinite(out)) return r.error(invalid_value_message(Unexpected::number(*n), NAME));
    return ok();
  }
  static void write(Sink& s, F v) {
    if constexpr (sizeof(F) == 4) {
      s.float32(v);
    } else {
      s.float64(static_cast<double>(v));
    }
  }
};

template <class T>
struct Codec<std::optional<T>> {
  static Result<void> read(Reader& r, std::optional<T>& out) {
    auto kind = r.peek();
    BRINDLOW_TRY(kind);
    if (*kind == Kind::Null) {
      BRINDLOW_TRY(r.read_null());
      out.reset();
      return ok();
    }
    if (!out) out.emplace();
    return Codec<T>::read(r, *out);
  }
  static void write(Sink& s, const std::optional<T>& v) {
    if (v) {
      Codec<T>::write(s, *v);
    } else {
      s.null();
    }
  }
};

// A sequence whose elements `ElementCodec` reads and writes: a field whose
// elements have rules of their own names this with its element codec.
template <class Vector, class ElementCodec = Codec<typename Vector::value_type>>
struct SequenceCodec {
  static Result<void> read(Reader& r, Vector& out) {
    auto kind = r.peek();
    BRINDLOW_TRY(kind);
    if (*kind != Kind::Array) return r.invalid_type("a sequence");
    BRINDLOW_TRY(r.begin_array());
    out.clear();
    while (true) {
      auto more = r.has_element();
      BRINDLOW_TRY(more);
      if (!*more) return ok();
      BRINDLOW_TRY(ElementCodec::read(r, out.emplace_back()));
    }
  }
  static void write(Sink& s, const Vector& v) {
    s.begin_array();
    for (const auto& element : v) ElementCodec::write(s, element);
    s.end_array();
  }
};

template <class T, class A>
struct Codec<std::vector<T, A>> : SequenceCodec<std::vector<T, A>> {};

// A two-element array read into `first` and `second` by their codecs;
// `expected` names the shape in the messages ("a tuple of size 2").
template <class A, class B>
Result<void> read_pair(Reader& r, A& first, B& second, std::string_view expected = "a tuple of size 2") {
  auto kind = r.peek();
  BRINDLOW_TRY(kind);
  if (*kind != Kind::Array) return r.invalid_type(expected);
  BRINDLOW_TRY(r.begin_array());
  for (std::size_t position = 0; position < 2; ++position) {
    auto present = r.has_element();
    BRINDLOW_TRY(present);
    if (!*present) return r.error(invalid_length_message(position, "a tuple of size 2"));
    if (position == 0) {
      BRINDLOW_TRY(Codec<A>::read(r, first));
    } else {
      BRINDLOW_TRY(Codec<B>::read(r, second));
    }
  }
  auto extra = r.has_element();
  BRINDLOW_TRY(extra);
  if (*extra) return r.too_many_elements();
  return ok();
}

// Maps keyed by text, whatever the container.
template <class M>
struct MapCodec {
  using Value = typename M::mapped_type;

  static Result<void> read(Reader& r, M& out) {
    auto kind = r.peek();
    BRINDLOW_TRY(kind);
    if (*kind != Kind::Object) return r.invalid_type("a map");
    BRINDLOW_TRY(r.begin_object());
    out.clear();
    std::string name;
    while (true) {
      auto key = r.next_key();
      BRINDLOW_TRY(key);
      if (!*key) return ok();
      name.assign(**key);  // the view dies with the next read
      Value value{};
      BRINDLOW_TRY(Codec<Value>::read(r, value));
      out.insert_or_assign(name, std::move(value));
    }
  }
  static void write(Sink& s, const M& v) {
    s.begin_object();
    for (const auto& [name, value] : v) {
      s.key(name);
      Codec<Value>::write(s, value);
    }
    s.end_object();
  }
};

template <class V, class C, class A>
struct Codec<std::map<std::string, V, C, A>> : MapCodec<std::map<std::string, V, C, A>> {};

template <class V, class H, class E, class A>
struct Codec<std::unordered_map<std::string, V, H, E, A>>
    : MapCodec<std::unordered_map<std::string, V, H, E, A>> {};

// ------------------------------------------------------------ entry points

template <class T>
Result<void> read(Reader& r, T& out) {
  return Codec<T>::read(r, out);
}

template <class T>
void write(Sink& s, const T& value) {
  Codec<T>::write(s, value);
}

template <class T>
Result<T> from_text(std::string_view text) {
  TextReader reader(text);
  T out{};
  BRINDLOW_TRY(Codec<T>::read(reader, out));
  BRINDLOW_TRY(reader.finish());
  return out;
}

template <class T, class J>
Result<T> from_value(const J& value) {
  BasicValueReader<J> reader(value);
  T out{};
  BRINDLOW_TRY(Codec<T>::read(reader, out));
  return out;
}

template <class T>
std::string to_compact(const T& value) {
  TextWriter writer(Style::Compact);
  Codec<T>::write(writer, value);
  return writer.take();
}

template <class T>
std::string to_pretty(const T& value) {
  TextWriter writer(Style::Pretty);
  Codec<T>::write(writer, value);
  return writer.take();
}

template <class T>
nlohmann::json to_value(const T& value) {
  ValueBuilder builder;
  Codec<T>::write(builder, value);
  return builder.take();
}

// The front-end form (OrderedValueBuilder).
template <class T>
nlohmann::ordered_json to_ordered_value(const T& value) {
  OrderedValueBuilder builder;
  Codec<T>::write(builder, value);
  return builder.take();
}

}  // namespace brindlow::json
