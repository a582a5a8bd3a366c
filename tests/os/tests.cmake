# The stand-in media player of the integration tests serves MPRIS over GDBus.
set(EXTRA_LIBS brindlow::gio)
