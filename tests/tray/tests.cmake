# The copy of the latest transcript reads a real history database and writes
# the in-memory clipboard.
set(EXTRA_LIBS brindlow_speech brindlow_stores brindlow_os brindlow_insertion brindlow_audio)
