#pragma once
// The cloud sanity check: with the benchmark's settings and credentials,
// list the active provider's models and send one chat request for a model
// that cannot exist, then report what came back in four lines:
//   provider=<id>
//   models=<JSON array of ids, or "FETCH_MODELS_ERROR: " + error>
//   invalid_model_status=<status and reason, e.g. 404 Not Found>
//   invalid_model_body=<body as received>
// A failed listing and any status of the probe are reported, not failures.
//
// Blocking: two requests on the calling thread, the chat one limited by the
// context's sanity time-out. Writes nothing but what a sign-in refresh
// stores.

#include <string>

#include "common/result.h"
#include "eval/postprocess_benchmark/eval_context.h"

namespace brindlow::eval::postprocess_benchmark {

inline constexpr const char* SANITY_PROBE_MODEL = "totally-invalid-brindlow-probe-model";

// The probe's body: compact, keys in alphabetical order.
std::string cloud_sanity_request_body();

// The four-line report (no final line feed), or the failure's text.
Result<std::string> run_cloud_sanity_cli(const EvalContext& context);

}  // namespace brindlow::eval::postprocess_benchmark
