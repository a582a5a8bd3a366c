# The binding commands' tests run the shortcut start-up and open a plain X
# window of their own; the post-processing commands' tests the composition.
set(EXTRA_LIBS brindlow_app brindlow::x11)
