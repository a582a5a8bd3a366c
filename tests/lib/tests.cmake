# The launch's integration test finds and closes the main window through Xlib.
set(EXTRA_LIBS brindlow::x11)
