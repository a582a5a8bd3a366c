set(EXTRA_LIBS brindlow_os)
