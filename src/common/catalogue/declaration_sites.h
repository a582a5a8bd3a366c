#pragma once
// Where the sources declare each record and enumeration, from a table the
// build generates by reading the headers.

#include <string_view>

namespace brindlow::catalogue {

// Declared in catalogue.h, which every user of this lookup includes; named
// here only, so this header never reaches back into the catalogue.
struct DeclarationSite;

// The site of the definition of `name` in `file` (a header from the source
// root); line and column 0 when that header defines no such type.
DeclarationSite declaration_site(std::string_view file, std::string_view name);

}  // namespace brindlow::catalogue
