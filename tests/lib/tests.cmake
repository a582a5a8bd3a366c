# The launch's integration test finds and closes the main window through Xlib.
set(EXTRA_LIBS brindlow::x11)

# Preloaded into the program by the crash test: a null write after a delay.
add_library(brindlow_fault_injector SHARED "${CMAKE_CURRENT_LIST_DIR}/fault_injector/fault_injector.c")
set_target_properties(brindlow_fault_injector PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
target_link_libraries(brindlow_fault_injector PRIVATE Threads::Threads)
add_dependencies(brindlow_test_support brindlow_fault_injector)
