/*
 * Builds the three result shapes a command can have and turns parameter names into the keys of the
 * payload.
 */
#include "common/catalogue/commands.h"

#include "common/enum_table.h"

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
  struct Row {
    ResultForm value;
    std::string_view name;
  };
  static constexpr auto ROWS = std::to_array<Row>({
      {ResultForm::NoResult, "NoResult"},
      {ResultForm::PlainResult, "PlainResult"},
      {ResultForm::FallibleResult, "FallibleResult"},
  });
  static_assert(is_complete_table(ROWS, ResultForm::FallibleResult));
  return row_of(ROWS, form).name;
}

std::string camel_case_key(std::string_view name) {
  if (!name.empty() && name.front() == '_') name.remove_prefix(1);
  std::string key;
  key.reserve(name.size());
  bool upper_next = false;
  for (char c : name) {
    if (c == '_') {
      // An underscore raises the next letter only once something has been written, so further
      // leading underscores vanish too: "__a_b" gives "aB".
      upper_next = !key.empty();
      continue;
    }
    if (upper_next && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // Cleared even when nothing was raised: in "a_1b" the digit uses up the flag and the key is
    // "a1b".
    upper_next = false;
    key.push_back(c);
  }
  return key;
}

}  // namespace brindlow::catalogue
