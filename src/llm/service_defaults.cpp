/*
 * Holds one process-wide set of endpoints behind a mutex and hands out copies, so a reader keeps
 * no reference that a later set could change under it. It also cuts JSON failures and URLs down to
 * what a log may carry.
 */
#include "llm/service_defaults.h"

#include <mutex>
#include <utility>

namespace brindlow::llm {
namespace {

std::mutex& endpoints_mutex() {
  static std::mutex mutex;
  return mutex;
}
LlmEndpoints& endpoints_slot() {
  static LlmEndpoints endpoints;
  return endpoints;
}

}  // namespace

LlmEndpoints llm_endpoints() {
  std::lock_guard lock(endpoints_mutex());
  return endpoints_slot();
}

void set_llm_endpoints(LlmEndpoints endpoints) {
  std::lock_guard lock(endpoints_mutex());
  endpoints_slot() = std::move(endpoints);
}

std::string json_failure_description(const nlohmann::json::exception& failure) {
  // The library's text for a parse error can quote the input near the fault, so only the byte
  // position is kept.
  if (const auto* parse = dynamic_cast<const nlohmann::json::parse_error*>(&failure)) {
    return "invalid JSON at byte " + std::to_string(parse->byte);
  }
  // Type and key errors name the kind of value, never its content.
  return failure.what();
}

std::string loggable_url(std::string_view url) {
  const std::size_t cut = url.find_first_of("?#");
  return std::string(cut == std::string_view::npos ? url : url.substr(0, cut));
}

}  // namespace brindlow::llm
