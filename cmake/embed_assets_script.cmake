# Run by brindlow_embed_pages: compresses each asset and writes it out as a
# C++ byte array with its application path and media type.
string(REPLACE "|" ";" pairs "${PAIRS}")
set(arrays "")
set(entries "")
set(index 0)
foreach(pair IN LISTS pairs)
  string(FIND "${pair}" "=" eq)
  string(SUBSTRING "${pair}" 0 ${eq} app_path)
  math(EXPR from "${eq} + 1")
  string(SUBSTRING "${pair}" ${from} -1 file)
  set(compressed "${OUTPUT}.${index}.br")
  execute_process(COMMAND "${BROTLI}" --best --force --output=${compressed} ${file}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "brotli failed on ${file}")
  endif()
  file(SIZE "${file}" original_size)
  file(READ "${compressed}" hex HEX)
  file(REMOVE "${compressed}")
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  get_filename_component(ext "${file}" LAST_EXT)
  string(TOLOWER "${ext}" ext)
  set(mime "application/octet-stream")
  if(ext STREQUAL ".html")
    set(mime "text/html")
  elseif(ext STREQUAL ".js")
    set(mime "text/javascript")
  elseif(ext STREQUAL ".css")
    set(mime "text/css")
  elseif(ext STREQUAL ".svg")
    set(mime "image/svg+xml")
  elseif(ext STREQUAL ".png")
    set(mime "image/png")
  elseif(ext STREQUAL ".json")
    set(mime "application/json")
  endif()
  string(APPEND arrays "const unsigned char ASSET_${index}[] = {${bytes}};\n")
  string(APPEND entries "    {\"${app_path}\", \"${mime}\", ASSET_${index}, ${size}, ${original_size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.tmp"
"// Generated at build time from the web pages; do not edit.
#include \"shell/assets.h\"

namespace brindlow::app::assets {
namespace {
${arrays}
const shell::EmbeddedAsset ASSETS[] = {
${entries}};
}  // namespace

std::span<const shell::EmbeddedAsset> ${FUNCTION}() { return ASSETS; }

}  // namespace brindlow::app::assets
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
