# The integration test opens a plain X window of its own to see which keys
# reach the focused application; the presses go to the dictation's handler.
set(EXTRA_LIBS brindlow::x11 brindlow_dictation)

# The key recording test shows a page of its own in the desktop shell's main
# window, which hands the recorded keys back to the core.
if(NOT TARGET brindlow_shortcut_test_pages)
  brindlow_embed_pages(brindlow_shortcut_test_pages FUNCTION shortcut_test_assets
    FILES shortcut/pages/keys.html=shortcuts/pages/keys.html shortcut/pages/keys.js=shortcuts/pages/keys.js)
endif()
list(APPEND EXTRA_LIBS brindlow_shortcut_test_pages)

# The keyboard backend's threads (listener, hotkey manager, native keyboard
# manager) again, built with ThreadSanitizer from the same sources, so every
# ctest run checks them for races. Only the threaded code is instrumented.
if(NOT TARGET shortcut_tsan_tests)
  file(GLOB_RECURSE shortcut_backend_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/shortcuts/backend/*.cpp")
  brindlow_tsan_sources(shortcut_tsan shortcut_tsan_units
    ${shortcut_backend_sources}
    "${CMAKE_SOURCE_DIR}/src/os/fake/fake_key_source.cpp"
    "${CMAKE_SOURCE_DIR}/src/shortcuts/native_keyboard.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/shortcuts/backend/listener_test.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/shortcuts/backend/manager_test.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/shortcuts/native_keyboard_test.cpp")
  add_executable(shortcut_tsan_tests ${shortcut_tsan_units})
  target_compile_options(shortcut_tsan_tests PRIVATE ${BRINDLOW_TSAN_COMPILE_OPTIONS})
  brindlow_use_pch(shortcut_tsan_tests brindlow_pch_tsan)
  target_link_options(shortcut_tsan_tests PRIVATE -fsanitize=thread)
  target_include_directories(shortcut_tsan_tests PRIVATE "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(shortcut_tsan_tests PRIVATE brindlow_common brindlow::json brindlow_test_support
                        GTest::gtest_main)
  gtest_discover_tests(shortcut_tsan_tests
    TEST_PREFIX "tsan."
    PROPERTIES LABELS unit ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1"
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST)
endif()
