#pragma once
// A word prepared once for the many joined-word tests an alignment makes:
// its bytes, its characters and whether it is a short function word. Used
// by the metrics and the run scoring inside this library only.

#include <string>
#include <string_view>

namespace brindlow::eval {

struct EvalWord {
  std::string_view bytes;
  std::u32string chars;
  bool is_short = false;
};

// `bytes` must stay alive as long as the word.
EvalWord make_eval_word(std::string_view bytes);

bool joined_words_match(const EvalWord& first, const EvalWord& second, const EvalWord& target);

}  // namespace brindlow::eval
