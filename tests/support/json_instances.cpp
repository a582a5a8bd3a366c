// The one copy of the JSON library's code the test units declare in
// json_instances.h.
#include "support/json_instances.h"

template class std::vector<bool>;
template class nlohmann::basic_json<>;
template class nlohmann::basic_json<nlohmann::ordered_map>;
BRINDLOW_JSON_INSTANCES(, nlohmann::json)
BRINDLOW_JSON_INSTANCES(, nlohmann::ordered_json)
