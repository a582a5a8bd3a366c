set(EXTRA_LIBS brindlow_os)

# The recorder and the recording manager again, built with ThreadSanitizer
# from the same sources, so every ctest run checks their threads for races.
# Only the threaded code is instrumented; the rest links as usual. Line
# tables are enough for the race reports' stacks.
set(audio_tsan_sources
  "${CMAKE_SOURCE_DIR}/src/audio/recorder.cpp"
  "${CMAKE_SOURCE_DIR}/src/audio/device.cpp"
  "${CMAKE_SOURCE_DIR}/src/audio/resampler.cpp"
  "${CMAKE_SOURCE_DIR}/src/audio/shared_recording.cpp"
  "${CMAKE_SOURCE_DIR}/src/audio/visualizer.cpp"
  "${CMAKE_SOURCE_DIR}/src/audio/vad/smoothed.cpp"
  "${CMAKE_SOURCE_DIR}/src/audio/vad/silero.cpp"
  "${CMAKE_SOURCE_DIR}/src/audio/vad/vad.cpp"
  "${CMAKE_SOURCE_DIR}/src/os/audio_host.cpp"
  "${CMAKE_SOURCE_DIR}/src/os/fake/fake_audio_host.cpp"
  "${CMAKE_SOURCE_DIR}/src/audio/recording.cpp"
  "${CMAKE_SOURCE_DIR}/src/audio/recording_device_watch.cpp"
  "${CMAKE_SOURCE_DIR}/src/audio/recording_level.cpp"
  "${CMAKE_SOURCE_DIR}/src/audio/recording_stream.cpp"
  "${CMAKE_CURRENT_SOURCE_DIR}/audio/recorder_test.cpp"
  "${CMAKE_CURRENT_SOURCE_DIR}/audio/recording_test.cpp")
brindlow_tsan_sources(audio_tsan audio_tsan_units ${audio_tsan_sources})
add_executable(audio_tsan_tests ${audio_tsan_units})
target_compile_options(audio_tsan_tests PRIVATE ${BRINDLOW_TSAN_COMPILE_OPTIONS})
brindlow_use_pch(audio_tsan_tests brindlow_pch_tsan)
target_link_options(audio_tsan_tests PRIVATE -fsanitize=thread)
target_include_directories(audio_tsan_tests PRIVATE "${CMAKE_SOURCE_DIR}/src")
target_link_libraries(audio_tsan_tests PRIVATE brindlow_common brindlow_speech brindlow::soxr brindlow::fftw3f
                      brindlow::json brindlow_test_support GTest::gtest_main)
gtest_discover_tests(audio_tsan_tests
  TEST_PREFIX "tsan."
  PROPERTIES LABELS unit ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1"
  DISCOVERY_TIMEOUT 60
  DISCOVERY_MODE PRE_TEST)

# The sounds' and media tests drive the desktop session.
list(APPEND EXTRA_LIBS brindlow::gtk3 brindlow::x11)
