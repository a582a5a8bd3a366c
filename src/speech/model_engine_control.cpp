/*
 * Parses a download event's JSON text back into a value and emits it to the front end, dropping
 * text that does not parse.
 */
#include "speech/model_engine_control.h"

namespace brindlow::speech {

std::function<void(const std::string&, const std::string&)> model_event_emitter(const shell::AppHandle& app) {
  return [app](const std::string& event, const std::string& payload_json) {
    auto payload = shell::Json::parse(payload_json, nullptr, false);
    if (app && !payload.is_discarded()) (void)app.emit(event, payload);
  };
}

}  // namespace brindlow::speech
