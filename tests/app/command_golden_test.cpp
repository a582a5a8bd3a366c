// The whole front-end contract as text: every command's table row and
// catalogue description, and every named type the catalogue registers,
// compared with the copy kept in tests/app/data. Reorganising where the
// commands are declared must leave this text unchanged byte for byte; a
// deliberate change of the contract rewrites the copy with
// BRINDLOW_WRITE_COMMAND_GOLDEN=1 and shows up in review as its diff.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "common/catalogue/catalogue.h"
#include "common/catalogue/commands.h"
#include "app/command_catalogue.h"
#include "app/command_registry.h"
#include "support/build_paths.h"

namespace brindlow::app {
namespace contract_golden {
namespace {

using catalogue::FieldSet;
using catalogue::FieldSetKind;
using catalogue::TypeDescription;
using catalogue::TypeKind;

// Line feeds and bytes outside printable ASCII as escapes, so the copy
// stays one line per item.
// The file a type is declared in, without its line: an include added above
// it must not read as a change of the contract.
std::string file_of(std::string_view site) { return std::string(site.substr(0, site.find(':'))); }

// Quotes and backslashes are escaped too, so different inputs cannot give the same text: a line
// feed becomes \n, while a backslash followed by an n becomes \\n.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  // Reading each byte as unsigned keeps values from 0x80 up positive; as a negative char they
  // would fall under the c < 0x20 test and index HEX out of range.
  for (unsigned char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      static constexpr char HEX[] = "0123456789ABCDEF";
      out += "\\x";
      // High digit first: byte 0xC3 gives 12 and 3, written as \xC3.
      out += HEX[c >> 4];
      out += HEX[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The result is empty or starts with a space, so callers append it without a separator of their
// own.
std::string deprecation(const std::optional<catalogue::DeprecationNote>& note) {
  if (!note) return "";
  std::string out = " deprecated";
  // A since that is present but has no value still prints, as since "", which keeps it distinct
  // from a note with no since at all.
  if (note->has_since) out += " since " + quoted(note->since.value_or(""));
  return out + " " + quoted(note->note);
}

// Declared ahead because the two functions call each other: fields have types, and structs and
// enum variants have fields.
std::string type_text(const TypeDescription& type);

// Continues a header line the caller has begun, hence the leading space, and ends with a line feed
// for each known kind. Fields are written in their stored order, so reordering them changes the
// contract text.
std::string fields_text(const FieldSet& fields, const std::string& indent) {
  std::string out;
  switch (fields.kind) {
    case FieldSetKind::Unit: return " unit\n";
    case FieldSetKind::Unnamed:
      out = " unnamed\n";
      for (const auto& f : fields.unnamed) {
        // A field without a type is still listed, as (skipped), so leaving one out of the contract
        // remains visible in the copy.
        out += indent + "- " + (f.type ? type_text(*f.type) : "(skipped)") + (f.optional ? " optional" : "") +
               (f.flatten ? " flatten" : "") + deprecation(f.deprecation) + " " + quoted(f.documentation) + "\n";
      }
      return out;
    case FieldSetKind::Named:
      out = " named";
      if (fields.tag) out += " tag " + quoted(*fields.tag);
      out += "\n";
      for (const auto& [name, f] : fields.named) {
        out += indent + std::string(name) + ": " + (f.type ? type_text(*f.type) : "(skipped)") +
               (f.optional ? " optional" : "") + (f.flatten ? " flatten" : "") + deprecation(f.deprecation) + " " +
               quoted(f.documentation) + "\n";
      }
      return out;
  }
  return "?\n";
}

// Renders a description recursively. Structs and enums are expanded in place, whereas a reference
// is written by name and key without following its target, so a type that refers to itself does
// not recurse forever.
std::string type_text(const TypeDescription& type) {
  // Joins the child types with commas, so a map whose parts render as A and B reads map<A, B>.
  auto parts = [&] {
    std::string out;
    for (const auto& p : type.parts) out += (out.empty() ? "" : ", ") + type_text(p);
    return out;
  };
  switch (type.kind) {
    case TypeKind::Any: return "any";
    case TypeKind::Unknown: return "unknown";
    case TypeKind::Primitive: return std::string(catalogue::primitive_name(type.primitive));
    case TypeKind::Literal: return "literal " + std::string(type.text);
    case TypeKind::List: {
      // The bounds follow the element type: a fixed length of 3 on unique elements gives
      // list<A>[3] unique.
      std::string out = "list<" + parts() + ">";
      if (type.fixed_length) out += "[" + std::to_string(*type.fixed_length) + "]";
      if (type.unique) out += " unique";
      return out;
    }
    case TypeKind::Map: return "map<" + parts() + ">";
    case TypeKind::Nullable: return "nullable<" + parts() + ">";
    case TypeKind::Tuple: return "tuple<" + parts() + ">";
    case TypeKind::Generic: return "generic " + std::string(type.text);
    case TypeKind::Reference: {
      // The key's hash is printed beside the name so that two types sharing a name can be told
      // apart.
      std::string out = "ref " + std::string(type.reference->name) + "#" + std::to_string(type.reference->key.hash);
      for (const auto& g : type.reference->generics) out += " <" + std::string(g.name) + "=" + type_text(g.type) + ">";
      return out;
    }
    case TypeKind::Struct: {
      const auto& s = *type.struct_definition;
      std::string out = "struct " + std::string(s.name);
      for (auto g : s.generics) out += " <" + std::string(g) + ">";
      return out + fields_text(s.fields, "    ");
    }
    case TypeKind::Enum: {
      // The representation kind is written as its numeric value, so reordering or inserting
      // enumerators there changes the text even if no described type changed.
      const auto& e = *type.enum_definition;
      std::string out = "enum " + std::string(e.name) + " repr " +
                        std::to_string(static_cast<int>(e.representation.kind)) + " " + quoted(e.representation.tag) +
                        " " + quoted(e.representation.content) + (e.skip_wide_integer_check ? " skip-wide" : "");
      for (auto g : e.generics) out += " <" + std::string(g) + ">";
      out += "\n";
      for (const auto& [name, v] : e.variants) {
        // The variant's line is finished by fields_text, which supplies the line feed; a unit
        // variant ends in unit on the same line.
        out += "    " + std::string(name) + (v.skipped ? " skipped" : "") + deprecation(v.deprecation) + " " +
               quoted(v.documentation) + fields_text(v.fields, "      ");
      }
      return out;
    }
  }
  return "?";
}

// Builds the text in three sections from the command table and a freshly built catalogue. Nothing
// is sorted here, so the order of the sources is part of what gets compared.
std::string contract_text() {
  std::ostringstream out;
  out << "# table rows\n";
  for (const auto& row : command_table()) {
    out << row.name << (row.mode == command_kit::CommandMode::Async ? " async" : " sync")
        << (row.window == command_kit::WindowRule::MainWindowOnly ? " main-window" : "");
    // An argument reads key:kind, with a trailing ? when it is optional.
    for (const auto& a : row.args) out << " " << a.key << ":" << command_kit::arg_kind_name(a.kind) << (a.optional ? "?" : "");
    out << "\n";
  }
  // Held in a local because the loops below walk its commands and types by reference.
  const CommandCatalogue built = build_command_catalogue();
  out << "# catalogue commands\n";
  for (const auto& c : built.commands) {
    out << c.name << (c.asynchronous ? " async" : " sync") << deprecation(c.deprecation) << "\n";
    for (const auto& a : c.arguments) out << "  arg " << a.name << ": " << type_text(a.type) << "\n";
    out << "  result " << catalogue::result_form_name(c.result.form);
    if (c.result.value) out << " " << type_text(*c.result.value);
    if (c.result.error) out << " error " << type_text(*c.result.error);
    out << "\n  doc " << quoted(c.documentation) << "\n";
  }
  out << "# named types\n";
  for (const auto& [key, entry] : built.types.entries()) {
    // A registered key may have no entry yet; it is reported by name and skipped, since the code
    // below dereferences the entry.
    if (!entry) {
      out << key.name << " placeholder\n";
      continue;
    }
    out << entry->name << "#" << entry->key.hash << " at " << file_of(entry->site) << deprecation(entry->deprecation) << " "
        << quoted(entry->documentation) << "\n  " << type_text(entry->definition) << "\n";
  }
  return out.str();
}

// Compares the whole text first and looks for a line only on a mismatch. In write mode the test
// still reads the file back and compares it, so a copy that did not reach the disk intact fails
// here.
TEST(CommandContract, IsTheKeptCopyByteForByte) {
  const std::string path = std::string(BRINDLOW_SOURCE_DIR) + "/tests/app/data/command_contract.txt";
  const std::string now = contract_text();
  // Only the exact value 1 rewrites the copy; an unset variable, 0 or true leaves it alone.
  if (const char* write = std::getenv("BRINDLOW_WRITE_COMMAND_GOLDEN"); write && std::string(write) == "1") {
    // The temporary stream is flushed and closed at the end of this statement, before the file is
    // opened for reading. Binary mode on both sides prevents line-ending translation, which would
    // break a byte comparison.
    std::ofstream(path, std::ios::binary) << now;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "no kept copy at " << path;
  std::stringstream kept;
  kept << in.rdbuf();
  const std::string expected = kept.str();
  if (now == expected) return;
  // The first differing line says what moved.
  std::istringstream a(expected), b(now);
  std::string la, lb;
  // Counts from 1 and advances once for each equal pair: if two lines match and the third differs,
  // line is 3.
  int line = 1;
  while (std::getline(a, la) && std::getline(b, lb) && la == lb) ++line;
  FAIL() << "the contract differs from " << path << " at line " << line << ":\n  kept: " << la
         << "\n  now:  " << lb;
}

}  // namespace
}  // namespace contract_golden
}  // namespace brindlow::app
