set(EXTRA_LIBS brindlow_stores)
