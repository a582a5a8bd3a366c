set(EXTRA_LIBS brindlow_os brindlow_stores)

# The transcription manager's threads (idle watcher, background load, timed
# unloads) again under ThreadSanitizer. Only its own sources and the log
# capture the tests read while its threads log are instrumented; the rest
# comes from the libraries, whose copies of these are never pulled in because
# these objects already define them.
add_executable(transcription_tsan_tests
  "${CMAKE_SOURCE_DIR}/src/speech/transcription.cpp"
  "${CMAKE_CURRENT_SOURCE_DIR}/support/log_capture.cpp"
  "${CMAKE_CURRENT_SOURCE_DIR}/speech/transcription_test.cpp")
target_compile_options(transcription_tsan_tests PRIVATE ${BRINDLOW_TSAN_COMPILE_OPTIONS})
brindlow_use_pch(transcription_tsan_tests brindlow_pch_tsan)
# The default linker, whose archive rule those copies rely on: mold takes
# the log capture's library member as well and then finds every symbol twice.
target_link_options(transcription_tsan_tests PRIVATE -fsanitize=thread -fuse-ld=bfd)
target_link_libraries(transcription_tsan_tests PRIVATE brindlow_speech brindlow_test_support GTest::gtest_main)
gtest_discover_tests(transcription_tsan_tests
  TEST_PREFIX "tsan."
  PROPERTIES LABELS unit
             ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1 suppressions=${CMAKE_CURRENT_SOURCE_DIR}/speech/tsan.supp"
  DISCOVERY_TIMEOUT 60
  DISCOVERY_MODE PRE_TEST)
