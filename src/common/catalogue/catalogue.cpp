/*
 * Builds type descriptions as values and collects the named ones in a registry. The small builders
 * nest unnamed types through `parts`, while record_definition and enum_definition produce the
 * shared definitions that named types stand for. A named type enters through describe_reference,
 * whose describe_inline callback may call it again for the types of its fields, so one first
 * reference can register a whole graph. Names and documentation stay views throughout, so their
 * texts must outlive the registry and the descriptions.
 */
#include "common/catalogue/catalogue.h"

#include "common/enum_table.h"

#include <array>
#include <charconv>
#include <utility>

#include "common/catalogue/declaration_sites.h"

namespace brindlow::catalogue {

namespace {

// Compares by content, so two definitions built separately can be equal. Two null pointers are
// equal, a single null is not, and a shared object skips the deep comparison.
template <class T>
bool same_pointee(const std::shared_ptr<const T>& a, const std::shared_ptr<const T>& b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return *a == *b;
}

// Fields foreign to the kind keep their defaults; operator== compares them whatever the kind, so
// setting one would make otherwise equal descriptions differ.
TypeDescription of_kind(TypeKind kind) {
  TypeDescription d;
  d.kind = kind;
  return d;
}

// "<file>:<line>:<column>", built by hand: start-up writes one per type.
std::string site_text(const DeclarationSite& site) {
  // Ten digits hold any 32-bit number; each number has its own buffer, so
  // nothing is written past one even if a number filled it.
  std::array<char, 10> line{};
  std::array<char, 10> column{};
  char* line_end = std::to_chars(line.data(), line.data() + line.size(), site.line).ptr;
  char* column_end = std::to_chars(column.data(), column.data() + column.size(), site.column).ptr;
  std::string text;
  // The 2 is for the colons: "a.h", 12 and 5 take 3 + 2 + 2 + 1 = 8 characters.
  text.reserve(site.file.size() + 2 + static_cast<std::size_t>(line_end - line.data()) +
               static_cast<std::size_t>(column_end - column.data()));
  text.append(site.file);
  text.push_back(':');
  text.append(line.data(), line_end);
  text.push_back(':');
  text.append(column.data(), column_end);
  return text;
}

}  // namespace

std::string_view primitive_name(PrimitiveKind kind) {
  struct Row {
    PrimitiveKind value;
    std::string_view name;
  };
  using P = PrimitiveKind;
  static constexpr auto ROWS = std::to_array<Row>({
      {P::I8, "i8"},     {P::I16, "i16"},   {P::I32, "i32"},     {P::I64, "i64"},   {P::I128, "i128"},
      {P::Isize, "isize"}, {P::U8, "u8"},   {P::U16, "u16"},     {P::U32, "u32"},   {P::U64, "u64"},
      {P::U128, "u128"}, {P::Usize, "usize"}, {P::F32, "f32"},   {P::F64, "f64"},   {P::Bool, "bool"},
      {P::Char, "char"}, {P::String, "String"},
  });
  static_assert(is_complete_table(ROWS, P::String));
  return row_of(ROWS, kind).name;
}

std::string_view kind_name(TypeKind kind) {
  struct Row {
    TypeKind value;
    std::string_view name;
  };
  using T = TypeKind;
  static constexpr auto ROWS = std::to_array<Row>({
      {T::Any, "Any"},           {T::Unknown, "Unknown"},   {T::Primitive, "Primitive"}, {T::Literal, "Literal"},
      {T::List, "List"},         {T::Map, "Map"},           {T::Nullable, "Nullable"},   {T::Struct, "Struct"},
      {T::Enum, "Enum"},         {T::Tuple, "Tuple"},       {T::Reference, "Reference"}, {T::Generic, "Generic"},
  });
  static_assert(is_complete_table(ROWS, T::Generic));
  return row_of(ROWS, kind).name;
}

TypeKey type_key(std::string_view name) {
  // FNV-1a: any value fixed per type will do, and this one needs no state.
  std::uint64_t hash = 14695981039346656037ull;
  // Bytes are taken as unsigned, so a name outside ASCII hashes alike whether plain char is signed
  // or not. The multiplication wraps modulo 2^64, and an empty name keeps the starting value.
  for (unsigned char c : name) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return TypeKey{name, hash};
}

// A Reference is compared by its name, key and generics, not through the registry, so comparing
// types that refer to themselves ends.
bool TypeDescription::operator==(const TypeDescription& other) const {
  return kind == other.kind && primitive == other.primitive && parts == other.parts &&
         fixed_length == other.fixed_length && unique == other.unique && text == other.text &&
         same_pointee(struct_definition, other.struct_definition) &&
         same_pointee(enum_definition, other.enum_definition) && same_pointee(reference, other.reference);
}

const NamedTypeEntry* TypeRegistry::find(std::string_view name) const {
  // Zero is the smallest hash, so this lands on the first key with that name whatever its hash;
  // the loop then passes over placeholders.
  auto it = entries_.lower_bound(TypeKey{name, 0});
  for (; it != entries_.end() && it->first.name == name; ++it) {
    if (it->second) return &*it->second;
  }
  return nullptr;
}

void TypeRegistry::put(NamedTypeEntry entry) {
  TypeKey key = entry.key;
  // Assigning matters: after insert_placeholder the key exists with an empty optional, which a
  // plain insert would leave in place.
  entries_.insert_or_assign(key, std::optional<NamedTypeEntry>(std::move(entry)));
}

TypeDescription describe_reference(TypeRegistry& registry, const NamedType& type) {
  const TypeKey key = type.reference.key;
  // The placeholder must go in before describe_inline runs. If A has a field of type B and B one
  // of type A, the inner call for A finds the key taken, skips this block and still returns a
  // Reference, so the recursion ends.
  if (registry.insert_placeholder(key)) {
    NamedTypeEntry entry;
    entry.name = type.name;
    entry.documentation = type.documentation;
    entry.key = key;
    DeclarationSite site = type.site;
    if (site.line == 0) site = declaration_site(type.site.file, type.name);
    entry.site = site_text(site);
    entry.definition = type.describe_inline(registry);
    registry.put(std::move(entry));
  }
  TypeDescription d = of_kind(TypeKind::Reference);
  // Aliasing an empty owner: no allocation here, no count to keep on copies.
  d.reference = std::shared_ptr<const TypeReference>(std::shared_ptr<const void>(), &type.reference);
  return d;
}

TypeDescription primitive(PrimitiveKind kind) {
  TypeDescription d = of_kind(TypeKind::Primitive);
  d.primitive = kind;
  return d;
}

TypeDescription string_type() { return primitive(PrimitiveKind::String); }

TypeDescription list_of(TypeDescription element) {
  TypeDescription d = of_kind(TypeKind::List);
  d.parts.push_back(std::move(element));
  return d;
}

TypeDescription map_of(TypeDescription key, TypeDescription value) {
  TypeDescription d = of_kind(TypeKind::Map);
  // Order carries the meaning: parts[0] is the key, parts[1] the value.
  d.parts.push_back(std::move(key));
  d.parts.push_back(std::move(value));
  return d;
}

TypeDescription nullable(TypeDescription inner) {
  TypeDescription d = of_kind(TypeKind::Nullable);
  d.parts.push_back(std::move(inner));
  return d;
}

TypeDescription tuple_of(std::vector<TypeDescription> elements) {
  TypeDescription d = of_kind(TypeKind::Tuple);
  d.parts = std::move(elements);
  return d;
}

TypeDescription unit_type() { return tuple_of({}); }

// The fields are copied once, straight from the caller's list into the
// definition: the catalogue is hundreds of these at start-up.
TypeDescription record_definition(std::string_view name, std::initializer_list<FieldDefinition> fields) {
  StructDescription s;
  s.name = name;
  s.key = type_key(name);
  s.fields.kind = FieldSetKind::Named;
  s.fields.named.reserve(fields.size());
  for (const auto& given : fields) {
    NamedField& field = s.fields.named.emplace_back();
    field.name = given.name;
    field.field.documentation = given.documentation;
    field.field.type = given.type;
    field.field.optional = given.optional;
  }
  TypeDescription d = of_kind(TypeKind::Struct);
  d.struct_definition = std::make_shared<const StructDescription>(std::move(s));
  return d;
}

TypeDescription enum_definition(std::string_view name, std::initializer_list<VariantDefinition> variants) {
  EnumDescription e;
  e.name = name;
  e.key = type_key(name);
  e.variants.reserve(variants.size());
  // Variants get no fields and the enum keeps the External representation, both by default.
  for (const auto& given : variants) {
    VariantDescription v;
    v.documentation = given.documentation;
    e.variants.push_back(NamedVariant{given.name, std::move(v)});
  }
  TypeDescription d = of_kind(TypeKind::Enum);
  d.enum_definition = std::make_shared<const EnumDescription>(std::move(e));
  return d;
}

}  // namespace brindlow::catalogue
