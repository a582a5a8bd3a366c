/*
 * Probes the active provider with one model listing and one chat request, and turns both outcomes
 * into a text report. Settings come first, then the provider they select, then its key; a failure
 * in any of these three steps ends the run before the provider is contacted. A failed listing is
 * folded into the report, while a chat request that yields no reply at all is returned as an
 * error.
 */
#include "eval/postprocess_benchmark/cloud_sanity.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "common/http/client.h"
#include "eval/postprocess_benchmark/credentials.h"
#include "llm/llm_client.h"

namespace brindlow::eval::postprocess_benchmark {
namespace {

// Names the offending byte, never the key around it.
std::string header_value_problem(std::string_view value) {
  // Reading as unsigned char keeps bytes from 0x80 up, such as 0xC3, above the 0x20 limit; as
  // signed char they would be negative and refused. Tab passes, 0x0A and 0x7F do not.
  for (unsigned char c : value) {
    if ((c < 0x20 && c != '\t') || c == 0x7F) {
      char text[64];
      std::snprintf(text, sizeof text, "failed to parse header value: byte 0x%02X is not allowed", c);
      return text;
    }
  }
  return {};
}

}  // namespace

std::string cloud_sanity_request_body() {
  // nlohmann::json keeps object members sorted by name.
  const nlohmann::json body = {
      {"max_tokens", 10},
      {"messages",
       nlohmann::json::array({{{"content", "Reply with exactly OK."}, {"role", "system"}},
                              {{"content", "Say OK"}, {"role", "user"}}})},
      {"model", SANITY_PROBE_MODEL},
      {"stream", false},
      {"temperature", 0.0},
  };
  return body.dump();
}

Result<std::string> run_cloud_sanity_cli(const EvalContext& context) {
  auto loaded = load_benchmark_settings(context);
  if (loaded.is_err()) return std::move(loaded).take_error();
  // A reference into loaded, which therefore has to stay alive and unmoved until the key is
  // resolved.
  const settings::AppSettings& settings = loaded.value();
  auto active = active_benchmark_provider(settings);
  if (active.is_err()) return std::move(active).take_error();
  const settings::PostProcessProvider provider = std::move(active).value();

  auto api_key = resolve_api_key(context, settings, provider.id);
  if (api_key.is_err()) return std::move(api_key).take_error();

  std::string models_text;
  auto models = llm::fetch_models(provider, api_key.value());
  if (models.is_ok()) {
    try {
      // dump throws on a string that is not valid UTF-8; the catch turns that into this function's
      // error result.
      models_text = nlohmann::json(models.value()).dump();
    } catch (const nlohmann::json::exception& e) {
      return err(std::string("Failed to encode model list: ") + e.what());
    }
  } else {
    models_text = "FETCH_MODELS_ERROR: " + models.error();
  }

  std::string_view base = provider.base_url;
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  const std::string authorization = "Bearer " + api_key.value();
  // Runs before the request is built, so a key with a stray line feed ends as an error naming byte
  // 0x0A and no chat request goes out.
  if (std::string problem = header_value_problem(authorization); !problem.empty())
    return err("Invalid auth header: " + problem);

  http::Request request;
  request.method = "POST";
  request.url = std::string(base) + "/chat/completions";
  request.headers = {{"Content-Type", "application/json"}, {"Authorization", authorization}};
  request.body = cloud_sanity_request_body();
  request.timeout = context.cloud_sanity_timeout;
  auto response = send_eval_request(std::move(request));
  if (response.is_err()) return err("Cloud sanity POST failed: " + response.error());

  // The check shows the service's answer as it came (its first few KiB for
  // an error), with the key masked should the service echo it.
  const llm::ProviderReply& reply = response.value();
  const std::string body = llm::without_secrets(reply.body, {api_key.value()});
  return "provider=" + provider.id + "\nmodels=" + models_text +
         "\ninvalid_model_status=" + http::status_text(reply.status) + "\ninvalid_model_body=" + body;
}

}  // namespace brindlow::eval::postprocess_benchmark
