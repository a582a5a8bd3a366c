# The integration test opens a plain X window of its own to see which keys
# reach the focused application.
set(EXTRA_LIBS brindlow::x11)
