# The integration tests drive a real GTK entry beside the desktop clipboard.
set(EXTRA_LIBS brindlow::gtk3 brindlow::x11 brindlow_audio)
