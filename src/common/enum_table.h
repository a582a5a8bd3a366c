#pragma once
// One table per list: an enumeration's texts kept as one row per
// enumerator, in enumerator order, each row holding the value itself beside
// its names. `is_complete_table` checks at compile time that row i holds the
// value i and that the last enumerator has its row, so a row missing, doubled
// or moved fails the build instead of a look-up. Rows are plain structs with
// a `value` member; `row_of` finds the row of a value without a search.

#include <array>
#include <cstddef>

namespace brindlow {

template <class Row, std::size_t N, class Enum>
constexpr bool is_complete_table(const std::array<Row, N>& rows, Enum last) {
  if (N != static_cast<std::size_t>(last) + 1) return false;
  for (std::size_t i = 0; i < N; ++i) {
    if (static_cast<std::size_t>(rows[i].value) != i) return false;
  }
  return true;
}

template <class Row, std::size_t N, class Enum>
constexpr const Row& row_of(const std::array<Row, N>& rows, Enum value) {
  return rows[static_cast<std::size_t>(value)];
}

// The values of a table's rows, in order: the list to iterate over.
template <class Row, std::size_t N>
constexpr auto table_values(const std::array<Row, N>& rows) {
  std::array<decltype(Row::value), N> values{};
  for (std::size_t i = 0; i < N; ++i) values[i] = rows[i].value;
  return values;
}

}  // namespace brindlow
