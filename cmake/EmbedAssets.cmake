# brindlow_embed_pages(<target> FUNCTION <name> FILES <app-path>=<file> ...)
# Makes a static library whose one function `brindlow::assets::<name>()`
# answers the listed web assets, each brotli-compressed at build time, under
# its application path (the path pages and windows name it by).
set(BRINDLOW_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/embed_assets_script.cmake")
find_program(BRINDLOW_BROTLI brotli REQUIRED)

function(brindlow_embed_pages target)
  cmake_parse_arguments(ARG "" "FUNCTION" "FILES" ${ARGN})
  set(output "${CMAKE_CURRENT_BINARY_DIR}/${ARG_FUNCTION}.cpp")
  set(inputs "")
  set(pairs "")
  foreach(entry IN LISTS ARG_FILES)
    string(REPLACE "=" ";" parts "${entry}")
    list(GET parts 1 file)
    list(APPEND inputs "${CMAKE_CURRENT_SOURCE_DIR}/${file}")
    list(GET parts 0 app_path)
    list(APPEND pairs "${app_path}=${CMAKE_CURRENT_SOURCE_DIR}/${file}")
  endforeach()
  string(REPLACE ";" "|" pairs_arg "${pairs}")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -DFUNCTION=${ARG_FUNCTION}
            "-DPAIRS=${pairs_arg}" -DBROTLI=${BRINDLOW_BROTLI} -P "${BRINDLOW_EMBED_SCRIPT}"
    DEPENDS ${inputs} "${BRINDLOW_EMBED_SCRIPT}"
    COMMENT "Embedding web assets for ${target}"
    VERBATIM)
  add_library(${target} STATIC "${output}")
  target_link_libraries(${target} PUBLIC brindlow_shell)
endfunction()

# brindlow_embed_text(<target> FILE <file> NAMESPACE <ns> NAME <name>)
# Adds to <target> a source, written at build time, that defines
# `extern const std::string_view <ns>::<name>` as the bytes of <file>, so the
# copy a program carries is the file it ships beside, never a second text
# kept in step by hand.
set(BRINDLOW_EMBED_TEXT_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/embed_text_script.cmake")

function(brindlow_embed_text target)
  cmake_parse_arguments(ARG "" "FILE;NAMESPACE;NAME" "" ${ARGN})
  set(output "${CMAKE_CURRENT_BINARY_DIR}/embedded/${ARG_NAME}.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${ARG_FILE} -DOUTPUT=${output} -DNAMESPACE=${ARG_NAMESPACE}
            -DNAME=${ARG_NAME} -P "${BRINDLOW_EMBED_TEXT_SCRIPT}"
    DEPENDS "${ARG_FILE}" "${BRINDLOW_EMBED_TEXT_SCRIPT}"
    COMMENT "Embedding ${ARG_FILE}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
endfunction()
