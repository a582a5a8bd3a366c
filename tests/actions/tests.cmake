# The dictation tests run the real start-up over the fakes of src/os.
set(EXTRA_LIBS brindlow_lib brindlow_os)
