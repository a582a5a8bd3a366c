#include "common/enum_table.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

namespace brindlow {
namespace {

enum class Colour : std::uint8_t { Red, Green, Blue };

struct Row {
  Colour value;
  std::string_view name;
};

constexpr std::array<Row, 3> GOOD{{{Colour::Red, "red"}, {Colour::Green, "green"}, {Colour::Blue, "blue"}}};

// The faults a hand-kept parallel array of names lets through unseen: a row
// moved, a row doubled in place of another, a row missing at the end.
TEST(EnumTable, OnlyATableWithEveryRowInItsPlaceIsComplete) {
  static_assert(is_complete_table(GOOD, Colour::Blue));
  constexpr std::array<Row, 3> swapped{{{Colour::Green, "green"}, {Colour::Red, "red"}, {Colour::Blue, "blue"}}};
  static_assert(!is_complete_table(swapped, Colour::Blue));
  constexpr std::array<Row, 3> doubled{{{Colour::Red, "red"}, {Colour::Red, "green"}, {Colour::Blue, "blue"}}};
  static_assert(!is_complete_table(doubled, Colour::Blue));
  constexpr std::array<Row, 2> short_by_one{{{Colour::Red, "red"}, {Colour::Green, "green"}}};
  static_assert(!is_complete_table(short_by_one, Colour::Blue));

  EXPECT_EQ(row_of(GOOD, Colour::Green).name, "green");
  EXPECT_EQ(table_values(GOOD), (std::array<Colour, 3>{Colour::Red, Colour::Green, Colour::Blue}));
}

}  // namespace
}  // namespace brindlow
