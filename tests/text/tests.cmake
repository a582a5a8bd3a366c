# The vocabulary's and the recovery's tests read the stores and diagnostics
# records the text road's results end up in.
set(EXTRA_LIBS brindlow_diagnostics brindlow_stores)
