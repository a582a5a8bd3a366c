# The dictation tests run the real start-up over the fakes of src/os.
set(EXTRA_LIBS brindlow_app brindlow_os)
# The desktop tests of command mode drive a real GTK entry.
list(APPEND EXTRA_LIBS brindlow::gtk3 brindlow::x11)
