# Every third-party library the project uses, found once and exposed as an
# imported target named brindlow::<name>. Modules link what they need.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

function(brindlow_pkg name)
  pkg_check_modules(${name} REQUIRED IMPORTED_TARGET GLOBAL ${ARGN})
  add_library(brindlow::${name} ALIAS PkgConfig::${name})
endfunction()

brindlow_pkg(sqlite3 sqlite3)
brindlow_pkg(curl libcurl)
brindlow_pkg(pcre2 libpcre2-8)
brindlow_pkg(icu icu-uc icu-i18n)
# Oniguruma also exports the POSIX names regcomp/regexec/regfree, with its
# own syntax and struct layout, and the loader binds every caller in the
# process (ALSA and JACK parse their configuration with them, the test
# framework matches death-test output) to the first library in the program's
# needed list that defines them. The C library is named both ahead of every
# object (kept whatever --as-needed says) and right before Oniguruma: with
# both, this linker lists libc ahead of it (either alone is not enough, as
# `readelf -d` on a test program shows), which keeps those callers on libc's.
pkg_check_modules(onig REQUIRED IMPORTED_TARGET GLOBAL oniguruma)
add_library(brindlow_onig INTERFACE)
target_link_libraries(brindlow_onig INTERFACE c PkgConfig::onig)
target_link_options(brindlow_onig INTERFACE "SHELL:-Wl,--push-state,--no-as-needed -lc -Wl,--pop-state")
add_library(brindlow::onig ALIAS brindlow_onig)
brindlow_pkg(fftw3f fftw3f)
brindlow_pkg(soxr soxr)
brindlow_pkg(pulse libpulse)
brindlow_pkg(sndfile sndfile)
brindlow_pkg(archive libarchive)
brindlow_pkg(minizip minizip)
brindlow_pkg(openssl libcrypto)
brindlow_pkg(opencc opencc)
brindlow_pkg(eigen3 eigen3)
brindlow_pkg(spdlog spdlog)
brindlow_pkg(gtk3 gtk+-3.0)
brindlow_pkg(webkit2gtk webkit2gtk-4.1)
brindlow_pkg(appindicator ayatana-appindicator3-0.1)
brindlow_pkg(brotli libbrotlienc libbrotlidec)
brindlow_pkg(x11 x11 xtst xi)
brindlow_pkg(playerctl playerctl)
brindlow_pkg(libsecret libsecret-1)
brindlow_pkg(gio gio-2.0 glib-2.0)

find_package(nlohmann_json 3.11 REQUIRED)
add_library(brindlow::json ALIAS nlohmann_json::nlohmann_json)

find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(brindlow_asio INTERFACE)
target_include_directories(brindlow_asio SYSTEM INTERFACE ${ASIO_INCLUDE_DIR})
target_compile_definitions(brindlow_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(brindlow_asio INTERFACE Threads::Threads)
add_library(brindlow::asio ALIAS brindlow_asio)

find_path(CLD2_INCLUDE_DIR cld2/public/compact_lang_det.h REQUIRED)
find_library(CLD2_LIBRARY cld2 REQUIRED)
add_library(brindlow_cld2 INTERFACE)
target_include_directories(brindlow_cld2 SYSTEM INTERFACE ${CLD2_INCLUDE_DIR})
target_link_libraries(brindlow_cld2 INTERFACE ${CLD2_LIBRARY})
add_library(brindlow::cld2 ALIAS brindlow_cld2)

# ONNX Runtime is loaded at run time with dlopen; only its headers are needed
# to build. The library path is given to the program through ORT_DYLIB_PATH.
set(BRINDLOW_ORT_INCLUDE_DIR "${BRINDLOW_ORT_ROOT}/include")
set(BRINDLOW_ORT_LIBRARY "${BRINDLOW_ORT_ROOT}/lib/libonnxruntime.so.1")
if(NOT EXISTS "${BRINDLOW_ORT_INCLUDE_DIR}/onnxruntime_c_api.h")
  message(FATAL_ERROR "ONNX Runtime headers missing in ${BRINDLOW_ORT_INCLUDE_DIR}: run scripts/bootstrap")
endif()
add_library(brindlow_ort INTERFACE)
target_include_directories(brindlow_ort SYSTEM INTERFACE "${BRINDLOW_ORT_INCLUDE_DIR}")
target_compile_definitions(brindlow_ort INTERFACE ORT_API_MANUAL_INIT)
target_link_libraries(brindlow_ort INTERFACE ${CMAKE_DL_LIBS})
add_library(brindlow::ort ALIAS brindlow_ort)

# python3 first on PATH may lack the onnx module; Debian's interpreter has it.
set(BRINDLOW_PYTHON "/usr/bin/python3" CACHE FILEPATH "Interpreter with the onnx module")
