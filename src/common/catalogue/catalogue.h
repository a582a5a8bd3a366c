#pragma once
// The machine-readable description of the front-end protocol: the shapes of
// the values that cross the boundary, as the front end sees them in JSON.
//
// Every boundary record and enumeration describes itself beside its JSON
// writer, in its own .cpp file, as one constant `NamedType`; its header
// declares the one function that answers it. Uses of a named type elsewhere
// are references to it through the registry (`describe_reference`), which
// registers the type the first time it is met.
//
// Everything here is built once at start-up on one thread; names and
// documentation texts are constants of the program, held as views.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindlow::catalogue {

// The kinds in their code order: the order is part of the model.
enum class TypeKind : std::uint8_t {
  Any,
  Unknown,
  Primitive,
  Literal,
  List,
  Map,
  Nullable,
  Struct,
  Enum,
  Tuple,
  Reference,
  Generic,
};

enum class PrimitiveKind : std::uint8_t {
  I8,
  I16,
  I32,
  I64,
  I128,
  Isize,
  U8,
  U16,
  U32,
  U64,
  U128,
  Usize,
  F32,
  F64,
  Bool,
  Char,
  String,
};

// "i8" … "usize", "f32", "f64", "bool", "char", "String".
std::string_view primitive_name(PrimitiveKind kind);

// Orders by the bytes of the name, then by the hash as an unsigned number.
struct TypeKey {
  std::string_view name;
  std::uint64_t hash = 0;
  auto operator<=>(const TypeKey&) const = default;
};

// The key of the named type `name`: the hash is fixed per name.
TypeKey type_key(std::string_view name);

struct DeprecationNote {
  bool has_since = false;  // false: plain `Deprecated`
  std::optional<std::string_view> since;
  std::string_view note;
  bool operator==(const DeprecationNote&) const = default;
};

struct StructDescription;
struct EnumDescription;
struct TypeReference;

// One use of a type. `parts` holds what the kind is made of: the element of
// a List, the key and value of a Map, the inner type of a Nullable, the
// elements of a Tuple. Definitions and references are immutable once built
// and shared when a description is copied.
struct TypeDescription {
  TypeKind kind = TypeKind::Any;
  PrimitiveKind primitive = PrimitiveKind::Bool;  // Primitive
  std::vector<TypeDescription> parts;
  std::optional<std::uint64_t> fixed_length;  // List
  bool unique = false;                        // List
  std::string_view text;                      // Literal's JSON text, Generic's parameter name
  std::shared_ptr<const StructDescription> struct_definition;  // Struct
  std::shared_ptr<const EnumDescription> enum_definition;      // Enum
  std::shared_ptr<const TypeReference> reference;              // Reference

  bool operator==(const TypeDescription& other) const;
};

struct GenericArgument {
  std::string_view name;
  TypeDescription type;
  bool operator==(const GenericArgument&) const = default;
};

struct TypeReference {
  std::string_view name;
  TypeKey key;
  std::vector<GenericArgument> generics;
  bool operator==(const TypeReference&) const = default;
};

struct FieldDescription {
  std::string_view documentation;
  std::optional<DeprecationNote> deprecation;
  std::optional<TypeDescription> type;
  bool optional = false;  // may be missing from the object, then takes its default
  bool flatten = false;
  bool operator==(const FieldDescription&) const = default;
};

struct NamedField {
  std::string_view name;  // the field's key in the JSON object
  FieldDescription field;
  bool operator==(const NamedField&) const = default;
};

enum class FieldSetKind : std::uint8_t { Unit, Unnamed, Named };

struct FieldSet {
  FieldSetKind kind = FieldSetKind::Unit;
  std::vector<FieldDescription> unnamed;  // Unnamed
  std::vector<NamedField> named;          // Named, in declaration order
  std::optional<std::string_view> tag;    // Named
  bool operator==(const FieldSet&) const = default;
};

struct StructDescription {
  std::string_view name;
  std::optional<TypeKey> key;
  std::vector<std::string_view> generics;
  FieldSet fields;
  bool operator==(const StructDescription&) const = default;
};

enum class EnumRepresentationKind : std::uint8_t { External, Internal, Adjacent, Untagged };

struct EnumRepresentation {
  EnumRepresentationKind kind = EnumRepresentationKind::External;
  std::string_view tag;      // Internal, Adjacent
  std::string_view content;  // Adjacent
  bool operator==(const EnumRepresentation&) const = default;
};

struct VariantDescription {
  std::string_view documentation;
  std::optional<DeprecationNote> deprecation;
  FieldSet fields;
  bool skipped = false;
  bool operator==(const VariantDescription&) const = default;
};

struct NamedVariant {
  std::string_view name;  // the text the value travels as
  VariantDescription variant;
  bool operator==(const NamedVariant&) const = default;
};

struct EnumDescription {
  std::string_view name;
  std::optional<TypeKey> key;
  EnumRepresentation representation;
  std::vector<std::string_view> generics;
  std::vector<NamedVariant> variants;
  bool skip_wide_integer_check = false;
  bool operator==(const EnumDescription&) const = default;
};

struct NamedTypeEntry {
  std::string_view name;
  std::string_view documentation;
  std::optional<DeprecationNote> deprecation;
  TypeKey key;
  std::string site;  // "<header from the source root>:<line>:<column>"
  TypeDescription definition;  // a Struct or an Enum
};

// Ordered by key, so iteration is alphabetical by type name. A key without
// an entry is a placeholder for a type whose definition is being built.
class TypeRegistry {
 public:
  using Entries = std::map<TypeKey, std::optional<NamedTypeEntry>>;

  const Entries& entries() const { return entries_; }
  std::size_t size() const { return entries_.size(); }
  bool contains(const TypeKey& key) const { return entries_.contains(key); }
  // The entry of the type named `name`; none for a placeholder or an unknown name.
  const NamedTypeEntry* find(std::string_view name) const;

  // False when the key is already there, with an entry or a placeholder.
  bool insert_placeholder(const TypeKey& key) { return entries_.emplace(key, std::nullopt).second; }
  // Puts the entry in place of its placeholder, inserting it if the key is gone.
  void put(NamedTypeEntry entry);

 private:
  Entries entries_;
};

// Where a named type is declared: the header from the source root and the
// line and column of its declaration.
struct DeclarationSite {
  std::string_view file;
  std::uint32_t line = 0;
  std::uint32_t column = 0;
};

// What a boundary type offers the catalogue: its constant description.
// Every reference to the type shares `reference` without owning it, so a
// NamedType must outlive the descriptions that refer to it (they are
// function-local constants of the program).
struct NamedType {
  std::string_view name;
  std::string_view documentation;
  DeclarationSite site;
  // Builds the definition, registering the named types its fields use.
  TypeDescription (*describe_inline)(TypeRegistry& registry) = nullptr;
  TypeReference reference{name, type_key(name), {}};
};

// Registers `type` on its first reference and answers a Reference to it.
// A use of the type inside its own definition finds the placeholder and
// stops there.
TypeDescription describe_reference(TypeRegistry& registry, const NamedType& type);

// Use-site descriptions of the unnamed types.
TypeDescription primitive(PrimitiveKind kind);
TypeDescription string_type();
TypeDescription list_of(TypeDescription element);
TypeDescription map_of(TypeDescription key, TypeDescription value);
TypeDescription nullable(TypeDescription inner);
TypeDescription tuple_of(std::vector<TypeDescription> elements);
TypeDescription unit_type();  // `()`

// Building definitions.
struct FieldDefinition {
  std::string_view name;
  TypeDescription type;
  std::string_view documentation = {};
  bool optional = false;
};
TypeDescription record_definition(std::string_view name, std::initializer_list<FieldDefinition> fields);

struct VariantDefinition {
  std::string_view name;
  std::string_view documentation = {};
};
TypeDescription enum_definition(std::string_view name, std::initializer_list<VariantDefinition> variants);

// "Struct" for a record, "Enum" for an enumeration, and so on: for messages.
std::string_view kind_name(TypeKind kind);

}  // namespace brindlow::catalogue
