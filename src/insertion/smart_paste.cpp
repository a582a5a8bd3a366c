#include "insertion/smart_paste.h"

#include "common/log.h"
#include "common/unicode.h"

namespace brindlow::insertion::smart_paste {

namespace {

const logging::Logger LOG("brindlow_app_lib::platform::smart_paste");

std::string_view trim_end_white_space(std::string_view text) {
  std::string_view trimmed = unicode::trim_white_space(text);
  if (trimmed.empty()) return {};
  return text.substr(0, static_cast<std::size_t>(trimmed.data() - text.data()) + trimmed.size());
}

}  // namespace

std::string strip_code_trailing_period(std::string_view input) {
  if (input.empty()) return std::string(input);
  // Only U+0020 is skipped: a tab or a line break after the stop means the
  // text is laid out, and it is left alone.
  std::string_view core = input.substr(0, input.find_last_not_of(' ') + 1);
  if (input.find_last_not_of(' ') == std::string_view::npos) return std::string(input);
  if (core.back() != '.') return std::string(input);
  if (core.size() >= 2 && core[core.size() - 2] == '.') return std::string(input);
  std::string result(trim_end_white_space(core.substr(0, core.size() - 1)));
  if (input.back() == ' ') result.push_back(' ');
  if (result != input) LOG.debug("[SmartPaste] code: stripped trailing period");
  return result;
}

std::string adjust_for_category(std::string_view text, AppContextCategory category) {
  if (category == AppContextCategory::Code) return strip_code_trailing_period(text);
  return std::string(text);
}

}  // namespace brindlow::insertion::smart_paste
