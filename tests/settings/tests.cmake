# The start-up load rewrites legacy speech-model ids with the model
# catalogue's canonicaliser.
set(EXTRA_LIBS brindlow_speech brindlow_stores)
