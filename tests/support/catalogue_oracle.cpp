/*
 * Walks type descriptions from a registry in two directions: Checker compares a JSON value with a
 * type and collects the differences, and Generator makes a sample value from a type. Both recurse
 * through the parts of a type and look up a Reference in the registry before they act on its kind.
 * refused_documents takes such a sample and spoils one top-level field per copy, relying on the
 * same integer ranges that the other two use. A Reference without a registry entry throws instead
 * of counting as a difference. count_types stands apart and just tallies the registry's entries.
 */
#include "support/catalogue_oracle.h"

#include <cstdint>
#include <limits>
#include <set>
#include <stdexcept>

namespace brindlow::testing {

namespace {

using catalogue::PrimitiveKind;
using catalogue::TypeDescription;
using catalogue::TypeKind;
using catalogue::TypeRegistry;
using Value = nlohmann::ordered_json;

// The two bounds differ in type because no single 64-bit type holds both INT64_MIN and UINT64_MAX.
struct IntegerRange {
  bool is_signed = false;
  std::int64_t min = 0;
  std::uint64_t max = 0;
};

// Also serves as the test for an integer kind: callers take nullopt to mean that the kind is not
// an integer. The 128-bit kinds get 64-bit bounds, the widest integers the JSON library stores.
std::optional<IntegerRange> integer_range(PrimitiveKind kind) {
  switch (kind) {
    case PrimitiveKind::I8: return IntegerRange{true, INT8_MIN, INT8_MAX};
    case PrimitiveKind::I16: return IntegerRange{true, INT16_MIN, INT16_MAX};
    case PrimitiveKind::I32: return IntegerRange{true, INT32_MIN, INT32_MAX};
    case PrimitiveKind::I64:
    case PrimitiveKind::I128:
    case PrimitiveKind::Isize: return IntegerRange{true, INT64_MIN, INT64_MAX};
    case PrimitiveKind::U8: return IntegerRange{false, 0, UINT8_MAX};
    case PrimitiveKind::U16: return IntegerRange{false, 0, UINT16_MAX};
    case PrimitiveKind::U32: return IntegerRange{false, 0, UINT32_MAX};
    case PrimitiveKind::U64:
    case PrimitiveKind::U128:
    case PrimitiveKind::Usize: return IntegerRange{false, 0, UINT64_MAX};
    default: return std::nullopt;
  }
}

// The definition a use stands for: a Reference's registry entry.
const TypeDescription& resolve(const TypeRegistry& registry, const TypeDescription& type) {
  // Follows one Reference and no more. The result refers into the registry or to the argument
  // itself, so both must outlive its use.
  if (type.kind != TypeKind::Reference) return type;
  const auto* entry = registry.find(type.reference->name);
  if (!entry) throw std::runtime_error("no registry entry for " + std::string(type.reference->name));
  return entry->definition;
}

std::size_t utf8_code_points(const std::string& text) {
  std::size_t n = 0;
  // Bytes of the form 10xxxxxx continue a character and are not counted. The two bytes C3 A9 of
  // "é" therefore give 1, and an empty text gives 0.
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// Keeps going after a difference, so that one run reports as many as it can; it returns early just
// where the value's shape leaves nothing sensible to descend into.
class Checker {
 public:
  explicit Checker(const TypeRegistry& registry) : registry_(registry) {}

  void check(const TypeDescription& use, const Value& value, const std::string& path) {
    const TypeDescription& type = resolve(registry_, use);
    switch (type.kind) {
      case TypeKind::Primitive: return check_primitive(type.primitive, value, path);
      case TypeKind::Nullable:
        // Null conforms here; anything else is judged by the inner type under the same path.
        if (!value.is_null()) check(type.parts.at(0), value, path);
        return;
      case TypeKind::List:
        if (!value.is_array()) return fail(path, "expected a list, found " + value.dump());
        // A wrong length does not end the check: the elements present are still compared with the
        // element type.
        if (type.fixed_length && value.size() != *type.fixed_length) fail(path, "wrong length");
        for (std::size_t i = 0; i < value.size(); ++i) check(type.parts.at(0), value[i], path + "[" + std::to_string(i) + "]");
        return;
      case TypeKind::Map:
        if (!value.is_object()) return fail(path, "expected a map, found " + value.dump());
        // parts[1] is the type of the map's values. JSON keys are texts, and they are not compared
        // with parts[0].
        for (const auto& [key, item] : value.items()) check(type.parts.at(1), item, path + "." + key);
        return;
      case TypeKind::Tuple:
        if (type.parts.empty()) {
          if (!value.is_null()) fail(path, "expected () as null, found " + value.dump());
          return;
        }
        // The size has to match before the loop below, which uses the value's indices to reach
        // into type.parts.
        if (!value.is_array() || value.size() != type.parts.size()) {
          return fail(path, "expected a tuple of " + std::to_string(type.parts.size()) + ", found " + value.dump());
        }
        for (std::size_t i = 0; i < value.size(); ++i) check(type.parts[i], value[i], path + "[" + std::to_string(i) + "]");
        return;
      case TypeKind::Struct: return check_struct(*type.struct_definition, value, path);
      case TypeKind::Enum: {
        if (!value.is_string()) return fail(path, "expected a variant text, found " + value.dump());
        for (const auto& v : type.enum_definition->variants) {
          if (v.name == value.get<std::string>()) return;
        }
        return fail(path, "no variant of " + std::string(type.enum_definition->name) + " is " + value.dump());
      }
      default: return fail(path, "kind " + std::string(catalogue::kind_name(type.kind)) + " is never used");
    }
  }

  std::vector<std::string> errors;

 private:
  void fail(const std::string& path, const std::string& what) { errors.push_back(path + ": " + what); }

  void check_primitive(PrimitiveKind kind, const Value& value, const std::string& path) {
    const std::string name(catalogue::primitive_name(kind));
    if (auto range = integer_range(kind)) {
      // The unsigned test must come first, because is_number_integer is true for unsigned values
      // as well. Read as signed, a value above INT64_MAX would turn negative.
      if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n > range->max) fail(path, value.dump() + " is past " + name);
      } else if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        // The n > 0 test guards the cast: -1 would become UINT64_MAX and look too large. For I8,
        // -129 fails on min and 128 fails on max.
        if (n < range->min || (n > 0 && static_cast<std::uint64_t>(n) > range->max)) {
          fail(path, value.dump() + " is past " + name);
        }
      } else {
        // Floating-point numbers land here too, so 3.0 is refused for an integer even though its
        // value is whole.
        fail(path, "expected " + name + ", found " + value.dump());
      }
      return;
    }
    switch (kind) {
      case PrimitiveKind::F32:
      case PrimitiveKind::F64:
        if (!value.is_number()) fail(path, "expected " + name + ", found " + value.dump());
        return;
      case PrimitiveKind::Bool:
        if (!value.is_boolean()) fail(path, "expected bool, found " + value.dump());
        return;
      case PrimitiveKind::Char:
        if (!value.is_string() || utf8_code_points(value.get<std::string>()) != 1) {
          fail(path, "expected one character, found " + value.dump());
        }
        return;
      case PrimitiveKind::String:
        if (!value.is_string()) fail(path, "expected a text, found " + value.dump());
        return;
      default: return;
    }
  }

  // Matches keys to fields in a single forward pass, which works because ordered_json keeps the
  // keys in the order they were written.
  void check_struct(const catalogue::StructDescription& record, const Value& value, const std::string& path) {
    if (!value.is_object()) return fail(path, "expected an object of " + std::string(record.name));
    const auto& fields = record.fields.named;
    // The first field not yet passed. With fields a, b, c and keys a, c, the key c moves the
    // search over b, which is reported unless optional, and next becomes 3.
    std::size_t next = 0;
    for (const auto& [key, item] : value.items()) {
      std::size_t at = next;
      while (at < fields.size() && fields[at].name != key) ++at;
      if (at == fields.size()) {
        // The search began at next, so a failed one may still mean a field that was already
        // passed. With keys a, c, b, the late b is reported as out of order, besides being
        // reported missing if it is required.
        bool known = false;
        for (const auto& f : fields) known = known || f.name == key;
        fail(path + "." + key, known ? "out of declaration order" : "no field of " + std::string(record.name));
        continue;
      }
      for (std::size_t skipped = next; skipped < at; ++skipped) missing(fields[skipped], path);
      check(*fields[at].field.type, item, path + "." + key);
      next = at + 1;
    }
    // Fields after the last matched key have not been looked at yet; for an empty object that is
    // all of them.
    for (std::size_t skipped = next; skipped < fields.size(); ++skipped) missing(fields[skipped], path);
  }

  void missing(const catalogue::NamedField& field, const std::string& path) {
    // Being optional is what excuses absence. A nullable field that is not optional must still be
    // there, holding null.
    if (!field.field.optional) fail(path + "." + std::string(field.name), "missing");
  }

  const TypeRegistry& registry_;
};

// Builds values depth first. building_ holds the names of the records now under construction,
// which is how a record that contains itself is noticed.
class Generator {
 public:
  explicit Generator(const TypeRegistry& registry) : registry_(registry) {}

  Value generate(const TypeDescription& use) {
    const TypeDescription& type = resolve(registry_, use);
    switch (type.kind) {
      case TypeKind::Primitive: return primitive(type.primitive);
      case TypeKind::Nullable:
        // Nullable, List and Map are the places where recursion is cut. A Reference back to an
        // enclosing record has to sit directly under one of them for generation to end.
        if (in_progress(type.parts.at(0))) return nullptr;
        return generate(type.parts.at(0));
      case TypeKind::List: {
        Value list = Value::array();
        if (!in_progress(type.parts.at(0))) list.push_back(generate(type.parts.at(0)));
        return list;
      }
      case TypeKind::Map: {
        Value map = Value::object();
        if (!in_progress(type.parts.at(1))) map["key"] = generate(type.parts.at(1));
        return map;
      }
      case TypeKind::Tuple: {
        if (type.parts.empty()) return nullptr;
        Value tuple = Value::array();
        for (const auto& part : type.parts) tuple.push_back(generate(part));
        return tuple;
      }
      case TypeKind::Struct: {
        const auto& record = *type.struct_definition;
        building_.insert(record.name);
        Value object = Value::object();
        for (const auto& f : record.fields.named) object[std::string(f.name)] = generate(*f.field.type);
        // Taken out again once the record is done, so a later sibling field of the same type is
        // generated in full.
        building_.erase(record.name);
        return object;
      }
      case TypeKind::Enum: return std::string(type.enum_definition->variants.back().name);
      default: throw std::runtime_error("cannot generate a value of kind " + std::string(catalogue::kind_name(type.kind)));
    }
  }

 private:
  // A record inside itself is left out (an empty list, a null) so the
  // document ends.
  bool in_progress(const TypeDescription& use) const {
    // building_ is filled with record names but searched by reference name, so the two must agree
    // for a record.
    return use.kind == TypeKind::Reference && building_.contains(use.reference->name);
  }

  static Value primitive(PrimitiveKind kind) {
    if (auto range = integer_range(kind)) {
      // Stored as signed so that the JSON number has the same signedness as the type; I8 gives
      // 127. The cast loses nothing, since signed ranges end at INT64_MAX at most.
      if (range->is_signed) return static_cast<std::int64_t>(range->max);
      return range->max;
    }
    switch (kind) {
      // 1.5 and 2.25 are exact in binary, so they survive a round trip even through a 32-bit
      // float.
      case PrimitiveKind::F32: return 1.5;
      case PrimitiveKind::F64: return 2.25;
      case PrimitiveKind::Bool: return true;
      case PrimitiveKind::Char: return "x";
      default: return "text";
    }
  }

  const TypeRegistry& registry_;
  std::set<std::string_view> building_;
};

// The integer primitive a field holds, directly or inside a Nullable.
std::optional<PrimitiveKind> integer_field(const TypeRegistry& registry, const TypeDescription& use) {
  const TypeDescription* type = &resolve(registry, use);
  // Looks through one Nullable, so an optional number's width is tested as well.
  if (type->kind == TypeKind::Nullable) type = &resolve(registry, type->parts.at(0));
  if (type->kind == TypeKind::Primitive && integer_range(type->primitive)) return type->primitive;
  return std::nullopt;
}

}  // namespace

std::vector<std::string> conformance_errors(const TypeRegistry& registry, const TypeDescription& type,
                                            const Value& value) {
  Checker checker(registry);
  checker.check(type, value, "$");
  return checker.errors;
}

Value generate_document(const TypeRegistry& registry, const TypeDescription& type) {
  return Generator(registry).generate(type);
}

// Spoils one field per copy, so that a reader that accepts a copy points to the rule it lacks. The
// document should hold every field: assigning to a present key keeps its place, while an absent
// one would be added at the end.
std::vector<RefusedDocument> refused_documents(const TypeRegistry& registry, const TypeDescription& type,
                                               const Value& document) {
  std::vector<RefusedDocument> refused;
  const TypeDescription& definition = resolve(registry, type);
  // A type that is not a record has no fields to spoil, so the list stays empty.
  if (definition.kind != TypeKind::Struct) return refused;
  for (const auto& f : definition.struct_definition->fields.named) {
    const std::string name(f.name);
    const TypeDescription& field_type = resolve(registry, *f.field.type);
    const bool is_nullable = field_type.kind == TypeKind::Nullable;
    // Writers put null for a float that is not finite, and readers that
    // take their own output back accept it.
    const bool is_float = field_type.kind == TypeKind::Primitive &&
                          (field_type.primitive == PrimitiveKind::F32 || field_type.primitive == PrimitiveKind::F64);
    if (!is_nullable) {
      if (!is_float) {
        Value copy = document;
        copy[name] = nullptr;
        refused.push_back({"null for `" + name + "`", std::move(copy)});
      }
      if (!f.field.optional) {
        Value without = document;
        without.erase(name);
        refused.push_back({"missing `" + name + "`", std::move(without)});
      }
    }
    if (auto kind = integer_field(registry, *f.field.type)) {
      const auto range = *integer_range(*kind);
      Value copy = document;
      // Adding 1 to UINT64_MAX would wrap to 0, a valid value, so 2^64 is given as a double. The
      // other kinds have room: U8 gives 256, and I64 gives 9223372036854775808 as an unsigned
      // number.
      if (range.max == UINT64_MAX) {
        copy[name] = 18446744073709551616.0;  // not representable as an integer here
      } else {
        copy[name] = range.max + 1;
      }
      refused.push_back({"`" + name + "` one past " + std::string(catalogue::primitive_name(*kind)), std::move(copy)});
    }
  }
  return refused;
}

TypeCounts count_types(const catalogue::TypeRegistry& registry) {
  TypeCounts counts;
  for (const auto& [key, entry] : registry.entries()) {
    // A null entry is a placeholder and must be ruled out before its definition is read.
    if (!entry) {
      ++counts.placeholders;
    } else if (entry->definition.kind == catalogue::TypeKind::Struct) {
      ++counts.records;
      counts.fields += entry->definition.struct_definition->fields.named.size();
    } else {
      // Whatever is not a Struct is taken for an Enum, so registry entries must be one or the
      // other.
      ++counts.enumerations;
      counts.variants += entry->definition.enum_definition->variants.size();
    }
  }
  return counts;
}

}  // namespace brindlow::testing
