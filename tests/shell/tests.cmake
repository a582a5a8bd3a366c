# The shell's tests serve a page of their own beside the application's pages.
if(NOT TARGET brindlow_shell_test_pages)
  brindlow_embed_pages(brindlow_shell_test_pages FUNCTION shell_test_assets
    FILES shell/pages/bridge.html=shell/pages/bridge.html shell/pages/bridge.js=shell/pages/bridge.js
          shell/pages/link.html=shell/pages/link.html shell/pages/link.js=shell/pages/link.js)
endif()
set(EXTRA_LIBS brindlow_shell_test_pages brindlow_app)
