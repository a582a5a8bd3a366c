#pragma once
// Where the sources declare each record and enumeration, from a table the
// build generates by reading the headers.

#include <cstdint>
#include <string_view>

#include "common/catalogue/catalogue.h"

namespace brindlow::catalogue {

// The site of the definition of `name` in `file` (a header from the source
// root); line and column 0 when that header defines no such type.
DeclarationSite declaration_site(std::string_view file, std::string_view name);

}  // namespace brindlow::catalogue
