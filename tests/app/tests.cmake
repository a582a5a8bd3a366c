# The launch's integration test finds and closes the main window through Xlib.
set(EXTRA_LIBS brindlow::x11)
# Xlib's macros (Bool, Status, None) break any header its unity neighbours
# include after it: it is compiled alone.
set_source_files_properties("${CMAKE_CURRENT_LIST_DIR}/launch_itest.cpp" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

# Preloaded into the program by the crash test: a null write after a delay.
add_library(brindlow_fault_injector SHARED "${CMAKE_CURRENT_LIST_DIR}/fault_injector/fault_injector.c")
set_target_properties(brindlow_fault_injector PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
target_link_libraries(brindlow_fault_injector PRIVATE Threads::Threads)
add_dependencies(brindlow_test_support brindlow_fault_injector)

# Preloaded into the program by the page tests: keeps its web views and runs
# the scripts a test sends in them. Test-only; the shipped program has no
# such way in.
add_library(brindlow_page_driver SHARED "${CMAKE_CURRENT_LIST_DIR}/page_driver/page_driver.c")
set_target_properties(brindlow_page_driver PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
target_link_libraries(brindlow_page_driver PRIVATE brindlow::webkit2gtk Threads::Threads ${CMAKE_DL_LIBS})
add_dependencies(brindlow_test_support brindlow_page_driver)
