# Thin wrapper: every target sets up what it needs first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all bootstrap configure build app run install test test-programs bench bench-programs full-size-model build-cost clean

all: build

bootstrap:
	@scripts/bootstrap

configure: bootstrap
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The application alone: a first start need not wait for the test programs
# and benchmarks.
app: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target brindlow

# Starts the application; on a machine without a display it starts one.
run: app
	@if [ -z "$${DISPLAY:-}" ]; then \
	  echo "No display found: starting the application on a virtual display (Xvfb)"; \
	  exec xvfb-run -a -s "-screen 0 1280x800x24" ./$(BUILD_DIR)/brindlow $(ARGS); \
	else \
	  exec ./$(BUILD_DIR)/brindlow $(ARGS); \
	fi

# Installs the application under PREFIX (the launcher as PREFIX/bin/brindlow,
# the program beside it in PREFIX/lib/brindlow, the menu entry and its icon
# under PREFIX/share); DESTDIR stages it elsewhere, as packaging does.
PREFIX ?= /usr/local
install: app
	@cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

# Every test, with the display, microphone and keyring the integration tests use.
# Two runs at once in one tree take turns to install, build and list the
# tests (ctest lists a rebuilt program's tests as it starts, and two lists
# written at once lose or double tests); the tests then run side by side.
test:
	@flock $(BUILD_DIR).lock $(MAKE) --no-print-directory test-programs
	@scripts/test-env ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) --timeout 600

test-programs: build
	@ctest --test-dir $(BUILD_DIR) -N >/dev/null

# The benchmark programs are not part of a plain build; this builds and runs
# them, bench-programs only builds them (CI does, so none stops compiling).
bench: build bench-programs
	@for b in $(BUILD_DIR)/bench/*_bench; do echo "== $$b"; $$b; done

bench-programs: configure
	@cmake --build $(BUILD_DIR) --target benchmarks -j $(JOBS)

# The speech model stand-in of the installed model's size (some 600 MB in
# $(BUILD_DIR)/full-size-model), which the full-size speech benchmarks load;
# neither a build nor the tests need it.
full-size-model: configure
	@cmake --build $(BUILD_DIR) --target brindlow_full_size_model

# A clean build in build-cost/ with the compiler cache off: its CPU seconds
# and its ten costliest objects.
build-cost: bootstrap
	@JOBS=$(JOBS) scripts/build-cost

clean:
	rm -rf $(BUILD_DIR)
