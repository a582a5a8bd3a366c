#pragma once
// The product's name and version, for the reports, the about box and the
// diagnostics that print them; every layer reads the same two words.

namespace brindlow {

inline constexpr const char* PRODUCT_NAME = "Brindlow";
inline constexpr const char* PRODUCT_VERSION = "0.7.36";

}  // namespace brindlow
