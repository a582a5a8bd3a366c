# Run by brindlow_embed_text: writes INPUT's bytes as a character array and
# a std::string_view NAMESPACE::NAME over them (the terminating zero left
# out of its length).
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
get_filename_component(input_name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
"// Generated at build time from ${input_name}; do not edit.
#include <string_view>

namespace ${NAMESPACE} {
namespace {
const char TEXT[] = {${bytes}0};
}  // namespace

extern const std::string_view ${NAME};
const std::string_view ${NAME}(TEXT, sizeof(TEXT) - 1);

}  // namespace ${NAMESPACE}
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
