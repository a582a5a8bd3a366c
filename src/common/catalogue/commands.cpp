#include "common/catalogue/commands.h"

#include <array>
#include <utility>

namespace brindlow::catalogue {

ResultDescription no_result() { return ResultDescription{}; }

ResultDescription plain(TypeDescription value) {
  ResultDescription r;
  r.form = ResultForm::PlainResult;
  r.value = std::move(value);
  return r;
}

ResultDescription fallible(TypeDescription value) {
  ResultDescription r;
  r.form = ResultForm::FallibleResult;
  r.value = std::move(value);
  r.error = string_type();
  return r;
}

std::string_view result_form_name(ResultForm form) {
  static constexpr auto NAMES = std::to_array<std::string_view>({"NoResult", "PlainResult", "FallibleResult"});
  static_assert(NAMES.size() == static_cast<std::size_t>(ResultForm::FallibleResult) + 1, "one name per result form");
  return NAMES[static_cast<std::size_t>(form)];
}

std::string camel_case_key(std::string_view name) {
  if (!name.empty() && name.front() == '_') name.remove_prefix(1);
  std::string key;
  key.reserve(name.size());
  bool upper_next = false;
  for (char c : name) {
    if (c == '_') {
      upper_next = !key.empty();
      continue;
    }
    if (upper_next && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    upper_next = false;
    key.push_back(c);
  }
  return key;
}

}  // namespace brindlow::catalogue
