/*
 * Describes a few sample types through the registry and checks what it stores. A reference to a
 * named type registers it on first use by running its describe function, which in turn refers to
 * further types; a placeholder entered beforehand is what lets a type refer to itself. The other
 * tests cover the order of keys, the names and numbers of the kinds, and the table of declaration
 * sites, which is compared with the text of the real header. The describe functions share a global
 * log that a test must clear before reading it.
 */
#include "common/catalogue/catalogue.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/catalogue/declaration_sites.h"
#include "support/build_paths.h"

namespace brindlow::catalogue {
namespace {

// A small family of types shaped like the boundary types: a record that
// holds an enumeration and a list of itself, and a record that refers to
// the first one twice.
TypeDescription describe_catalogue_colour(TypeRegistry&) {
  return enum_definition("CatalogueColour", {{"red"}, {"green", " The second one"}});
}
const NamedType CATALOGUE_COLOUR{"CatalogueColour", "", {"src/common/catalogue/catalogue.h", 7, 3},
                                 &describe_catalogue_colour};

// Each logged name is one run of a describe function, which makes a repeated definition visible.
std::vector<std::string> registration_order;

// Declared ahead because the constant needs the function's address and the function body refers
// back to the constant.
TypeDescription describe_catalogue_tree(TypeRegistry& registry);
const NamedType CATALOGUE_TREE{"CatalogueTree", " A node", {"src/common/catalogue/catalogue.h", 9, 1},
                               &describe_catalogue_tree};
TypeDescription describe_catalogue_tree(TypeRegistry& registry) {
  // Logged before the fields are described, so an outer type comes before the types it holds.
  registration_order.emplace_back("tree");
  return record_definition("CatalogueTree", {
                                                {"colour", describe_reference(registry, CATALOGUE_COLOUR)},
                                                {"children", list_of(describe_reference(registry, CATALOGUE_TREE))},
                                                {"label", nullable(string_type()), "", true},
                                            });
}

// Refers to the tree twice: the first use registers it, the second must find the finished entry.
TypeDescription describe_catalogue_forest(TypeRegistry& registry) {
  registration_order.emplace_back("forest");
  return record_definition("CatalogueForest", {
                                                  {"first", describe_reference(registry, CATALOGUE_TREE)},
                                                  {"second", describe_reference(registry, CATALOGUE_TREE)},
                                                  {"sizes", map_of(string_type(), primitive(PrimitiveKind::U64))},
                                                  {"pairs", list_of(tuple_of({string_type(), primitive(PrimitiveKind::Usize)}))},
                                              });
}
const NamedType CATALOGUE_FOREST{"CatalogueForest", "", {"src/common/catalogue/catalogue.h", 11, 1},
                                 &describe_catalogue_forest};

// Collects the names in the registry's own iteration order, without sorting them, so the tests can
// check that order. Placeholders are listed as well.
std::vector<std::string_view> registered_names(const TypeRegistry& registry) {
  std::vector<std::string_view> names;
  for (const auto& [key, entry] : registry.entries()) names.push_back(key.name);
  return names;
}

TEST(CatalogueRegistry, RegistersNestedAndSelfReferencingTypesOnceAndIteratesByName) {
  // The log outlives a test, so a repeated run in the same process would still see the old names.
  registration_order.clear();
  TypeRegistry registry;
  TypeDescription forest = describe_reference(registry, CATALOGUE_FOREST);

  ASSERT_EQ(forest.kind, TypeKind::Reference);
  // The next lines read through the reference, so the test must stop here if it is empty.
  ASSERT_TRUE(forest.reference);
  EXPECT_EQ(forest.reference->name, "CatalogueForest");
  EXPECT_EQ(forest.reference->key, type_key("CatalogueForest"));
  // The tree's own use of itself and the forest's second use found the
  // placeholder or the entry: each definition was built once.
  EXPECT_EQ(registration_order, (std::vector<std::string>{"forest", "tree"}));
  // Registered forest, tree, colour; iterated by name.
  EXPECT_EQ(registered_names(registry),
            (std::vector<std::string_view>{"CatalogueColour", "CatalogueForest", "CatalogueTree"}));
  // An entry without a value is a placeholder; none may remain once the outermost reference has
  // returned.
  for (const auto& [key, entry] : registry.entries()) EXPECT_TRUE(entry.has_value()) << key.name;

  const NamedTypeEntry* tree = registry.find("CatalogueTree");
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->definition.kind, TypeKind::Struct);
  const auto& fields = tree->definition.struct_definition->fields;
  ASSERT_EQ(fields.kind, FieldSetKind::Named);
  ASSERT_EQ(fields.named.size(), 3u);
  EXPECT_EQ(fields.named[1].name, "children");
  EXPECT_EQ(fields.named[1].field.type->kind, TypeKind::List);
  // The list element is a reference that only names the tree, which keeps a recursive definition
  // finite.
  EXPECT_EQ(fields.named[1].field.type->parts.at(0).reference->name, "CatalogueTree");
  EXPECT_EQ(tree->documentation, " A node");
  EXPECT_FALSE(fields.named[0].field.optional);
  // Optional and nullable are separate facts: the label's flag says the field may be absent, its
  // type says the value may be null.
  EXPECT_TRUE(fields.named[2].field.optional);
  EXPECT_EQ(fields.named[2].field.type->kind, TypeKind::Nullable);

  // A later reference registers nothing and answers an equal reference.
  const auto before = registry.size();
  // Cleared again so that the log shows only what the later reference runs, which must be nothing.
  registration_order.clear();
  EXPECT_EQ(describe_reference(registry, CATALOGUE_FOREST), forest);
  EXPECT_EQ(registry.size(), before);
  EXPECT_TRUE(registration_order.empty());
}

TEST(CatalogueRegistry, KeepsAnEntryAlreadyThereAndFillsAPlaceholderWhoseKeyWasRemoved) {
  TypeRegistry registry;
  describe_reference(registry, CATALOGUE_COLOUR);
  const NamedTypeEntry* first = registry.find("CatalogueColour");
  ASSERT_NE(first, nullptr);
  // A copy, so the comparison below is with the text from before the second reference.
  const std::string site = first->site;
  describe_reference(registry, CATALOGUE_COLOUR);
  EXPECT_EQ(registry.find("CatalogueColour")->site, site);

  // A placeholder is invisible to `find`; putting the entry fills it.
  TypeRegistry other;
  // A placeholder takes up a key and counts in the size. Putting the entry under the same key
  // therefore leaves the size at 1.
  other.insert_placeholder(type_key("CatalogueForest"));
  EXPECT_EQ(other.find("CatalogueForest"), nullptr);
  EXPECT_EQ(other.size(), 1u);
  NamedTypeEntry entry;
  entry.name = "CatalogueForest";
  entry.key = type_key("CatalogueForest");
  other.put(std::move(entry));
  EXPECT_EQ(other.size(), 1u);
  EXPECT_NE(other.find("CatalogueForest"), nullptr);
}

// The name decides first and the hash only between equal names: "Same" with hash 2 still comes
// before "Samf" with hash 1. Names compare by byte, so capitals sort before small letters.
TEST(CatalogueKeys, OrderByNameBytesThenHash) {
  EXPECT_LT(type_key("AdaptiveMachineProfile"), type_key("AppContextCategory"));
  EXPECT_LT(type_key("AppSettings"), type_key("Appsettings"));  // 'S' before 's'
  EXPECT_LT((TypeKey{"Same", 1}), (TypeKey{"Same", 2}));
  EXPECT_LT((TypeKey{"Same", 2}), (TypeKey{"Samf", 1}));
  EXPECT_EQ(type_key("AudioDevice"), type_key("AudioDevice"));
  EXPECT_NE(type_key("AudioDevice").hash, type_key("AudioDevices").hash);
}

TEST(CatalogueDescriptions, NamePrimitivesAndKindsInCodeOrder) {
  EXPECT_EQ(primitive_name(PrimitiveKind::I8), "i8");
  EXPECT_EQ(primitive_name(PrimitiveKind::Usize), "usize");
  EXPECT_EQ(primitive_name(PrimitiveKind::String), "String");
  // The numeric values are pinned, so inserting or moving an enumerator ahead of these fails here.
  EXPECT_EQ(static_cast<int>(PrimitiveKind::String), 16);
  EXPECT_EQ(static_cast<int>(TypeKind::Reference), 10);
  EXPECT_EQ(kind_name(TypeKind::Generic), "Generic");

  // The unit type has no kind of its own; it is a tuple without parts.
  TypeDescription unit = unit_type();
  EXPECT_EQ(unit.kind, TypeKind::Tuple);
  EXPECT_TRUE(unit.parts.empty());
  TypeDescription list = list_of(primitive(PrimitiveKind::U8));
  EXPECT_FALSE(list.fixed_length.has_value());
  EXPECT_FALSE(list.unique);
  // Equality looks into the element type, not only at the outer kind.
  EXPECT_NE(list, list_of(primitive(PrimitiveKind::I8)));
}

// The site of a type is where its header declares it: the table is read
// from the headers, and this checks it against the text.
TEST(CatalogueSites, PointAtTheLineThatDeclaresTheType) {
  struct Case {
    const char* file;
    const char* name;
    const char* declaration;
  };
  const Case cases[] = {
      {"src/common/catalogue/catalogue.h", "TypeRegistry", "class TypeRegistry"},
      {"src/common/catalogue/catalogue.h", "TypeKind", "enum class TypeKind"},
      {"src/common/catalogue/catalogue.h", "NamedTypeEntry", "struct NamedTypeEntry"},
  };
  for (const auto& c : cases) {
    DeclarationSite site = declaration_site(c.file, c.name);
    ASSERT_GT(site.line, 0u) << c.name;
    std::ifstream header(std::string(BRINDLOW_SOURCE_DIR) + "/" + c.file);
    std::string line;
    // Lines count from 1, so after this many reads the variable holds the declaring line itself.
    for (std::uint32_t i = 0; i < site.line; ++i) std::getline(header, line);
    // Columns count from 1 too, hence the - 1. Only the length of the declaration is compared, so
    // whatever follows the name is ignored.
    EXPECT_EQ(line.substr(site.column - 1, std::string(c.declaration).size()), c.declaration) << c.name;
  }
  EXPECT_EQ(declaration_site("src/common/catalogue/catalogue.h", "NoSuchType").line, 0u);
  EXPECT_EQ(declaration_site("src/no/such.h", "TypeRegistry").line, 0u);

  // A type whose description leaves the line to the table gets it from there.
  const NamedType looked_up{"TypeRegistry", "", {"src/common/catalogue/catalogue.h", 0, 0},
                            [](TypeRegistry&) { return record_definition("TypeRegistry", {}); }};
  TypeRegistry registry;
  describe_reference(registry, looked_up);
  const auto site = declaration_site("src/common/catalogue/catalogue.h", "TypeRegistry");
  EXPECT_EQ(registry.find("TypeRegistry")->site,
            "src/common/catalogue/catalogue.h:" + std::to_string(site.line) + ":" + std::to_string(site.column));
}

}  // namespace
}  // namespace brindlow::catalogue
