#pragma once
// The number of members of an aggregate, counted by the compiler: the
// largest N for which `T{a1, ..., aN}` compiles, each `a` converting to
// whatever member it meets. A test compares it with a record's field table,
// so a member added without a row (or a row without a member) fails there
// instead of being counted by hand. For tests only: the count instantiates
// one brace-initialisation per member.

#include <cstddef>
#include <type_traits>
#include <utility>

namespace brindlow::testing {

namespace aggregate_detail {

struct AnyMember {
  template <class M>
  operator M() const;  // never defined: only looked at in unevaluated contexts
};

template <class T, std::size_t... I>
constexpr bool initialisable_with(std::index_sequence<I...>) {
  return requires { T{(static_cast<void>(I), AnyMember{})...}; };
}

template <class T, std::size_t N>
constexpr std::size_t count_from() {
  if constexpr (initialisable_with<T>(std::make_index_sequence<N + 1>{})) {
    return count_from<T, N + 1>();
  } else {
    return N;
  }
}

}  // namespace aggregate_detail

template <class T>
constexpr std::size_t aggregate_member_count() {
  static_assert(std::is_aggregate_v<T>, "only an aggregate's members can be counted");
  return aggregate_detail::count_from<T, 0>();
}

}  // namespace brindlow::testing
