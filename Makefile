# make run   : install what is missing, build, start the game
# make test  : install, build, run every test (render tests under Xvfb, engine tests also under ASan+UBSan;
#              the sanitizer tree is the engine alone, built whole so that programs a test runs are there)
# make bench : build and run the benchmarks
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=
XVFB       := xvfb-run -a -s "-screen 0 2560x1440x24 -noreset"

.PHONY: all setup configure build run test test-fast bench clean

all: build

setup:
	@tools/setup

configure:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: setup build
	./$(BUILD)/pipolozan

test: setup
	@tools/setup --check
	@$(MAKE) --no-print-directory build
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPZ_SANITIZE=ON -DPZ_ENGINE_ONLY=ON > /dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@tools/run_tests $(BUILD) $(ASAN_BUILD) $(JOBS)

# The ordinary build's tests only, without the sanitizer pass.
test-fast: build
	@tools/run_tests $(BUILD) "" $(JOBS)

bench: build
	@tools/run_benches $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
