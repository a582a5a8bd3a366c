# The local servers' tests run stand-in programs of their own that listen on
# the fixed ports 8788 and 11434, so they form one program whose tests hold
# a lock on those ports: two of them never run at once, in one run
# (RESOURCE_LOCK) nor across runs on the machine (ports_lock_porttest.cpp).
add_executable(brindlow_llama_server_stand_in "${CMAKE_CURRENT_LIST_DIR}/stand_ins/llama_server_stand_in.cpp")
add_executable(brindlow_ollama_stand_in "${CMAKE_CURRENT_LIST_DIR}/stand_ins/ollama_stand_in.cpp")
foreach(stand_in IN ITEMS brindlow_llama_server_stand_in brindlow_ollama_stand_in)
  target_link_libraries(${stand_in} PRIVATE PkgConfig::HTTPLIB)
  target_compile_options(${stand_in} PRIVATE ${BRINDLOW_TEST_COMPILE_OPTIONS})
endforeach()
# The Ollama stand-in is found through PATH under the program's own name.
set_target_properties(brindlow_ollama_stand_in PROPERTIES OUTPUT_NAME ollama
  RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/stand_ins/ollama")

file(GLOB local_server_test_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*_porttest.cpp")
# One unit on the tests' precompiled header, as the folder programs are.
brindlow_test_units(llm_local_server_tests "${local_server_test_sources}" local_server_units)
add_executable(llm_local_server_tests ${local_server_units})
target_link_libraries(llm_local_server_tests PRIVATE brindlow_app brindlow_test_support GTest::gtest_main)
target_compile_options(llm_local_server_tests PRIVATE ${BRINDLOW_TEST_COMPILE_OPTIONS})
brindlow_use_pch(llm_local_server_tests brindlow_pch_test)
target_compile_definitions(llm_local_server_tests PRIVATE
  BRINDLOW_LLAMA_STAND_IN="$<TARGET_FILE:brindlow_llama_server_stand_in>"
  BRINDLOW_OLLAMA_STAND_IN_DIR="$<TARGET_FILE_DIR:brindlow_ollama_stand_in>")
add_dependencies(llm_local_server_tests brindlow_llama_server_stand_in brindlow_ollama_stand_in)
gtest_discover_tests(llm_local_server_tests
  PROPERTIES LABELS unit RESOURCE_LOCK local_server_ports
  DISCOVERY_TIMEOUT 60
  DISCOVERY_MODE PRE_TEST)
