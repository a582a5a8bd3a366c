#include "shell/command.h"

#include "common/unicode.h"

namespace brindlow::shell {
namespace {

void repair(std::string& text) {
  if (!unicode::is_valid_utf8(text)) text = unicode::to_valid_utf8(text);
}

}  // namespace

bool CommandReply::resolve(std::string json_text) {
  if (!sink_) return false;
  repair(json_text);
  return send(CommandAnswer{true, std::move(json_text), {}});
}

bool CommandReply::reject(std::string message) {
  if (!sink_) return false;
  repair(message);
  return send(CommandAnswer{false, {}, std::move(message)});
}

bool CommandReply::send(CommandAnswer answer) {
  if (!sink_) return false;
  // Taken out before the sink runs: a sink that answers again finds the
  // reply spent, so the page hears exactly one answer.
  auto sink = std::move(sink_);
  sink_.reset();
  (*sink)(std::move(answer));
  return true;
}

}  // namespace brindlow::shell
