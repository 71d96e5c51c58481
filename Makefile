# The two commands of the project, and a few more for its developers.
#
#   make test    install what is missing, check the layers (src/layers.txt)
#                and that no resource id is given twice,
#                build host, win and win32, run every test
#   make run     build win and start the program under Wine
#   make bench   build and run the benchmarks (optimised host build, and the
#                win build's under Wine)
#   make fuzz    run every fuzz target for FUZZ_SECONDS seconds (clang, libFuzzer)

FUZZ_SECONDS ?= 60
# Each command has an environment of its own (Wine prefix, display, sound
# server), so neither stops what the other started.
TEST_ENV := build/testenv
RUN_ENV := build/runenv
# The window tests run side by side on this many displays, each with a Wine
# server and prefix of its own (scripts/test-env, scripts/display-lane).
DISPLAY_LANES ?= 2

.PHONY: test run bench fuzz setup clean

setup:
	@scripts/setup

# Wine's server has crashed, rarely, in the middle of a run (a fault of
# Wine's, not of a test): test-env then stops the run with status 3, and the
# tests run once more in an environment of their own.
test: setup
	@scripts/check-layers
	@scripts/check-resources
	@scripts/build host win
	@PHONARO_DISPLAY_LANES=$(DISPLAY_LANES) scripts/test-env run $(TEST_ENV) -- scripts/run-tests win32 || { \
	  status=$$?; [ $$status -eq 3 ] || exit $$status; \
	  echo "make test: Wine's server crashed: every test runs once more, in $(TEST_ENV)-again"; \
	  PHONARO_DISPLAY_LANES=$(DISPLAY_LANES) scripts/test-env run $(TEST_ENV)-again -- scripts/run-tests win32; }

run: setup
	@scripts/build win
	@scripts/run-program $(RUN_ENV)

bench: setup
	@scripts/build bench win
	@cmake --build --preset win --target win_benchmarks
	@scripts/run-benchmarks build/bench
	@scripts/test-env run $(TEST_ENV) -- scripts/run-win-benchmarks build/win

fuzz: setup
	@scripts/build fuzz
	@scripts/run-fuzzers build/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build
