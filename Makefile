# Pendula: `make run` starts the program, `make test` runs every test.
# Both install the Debian packages they need first (scripts/install-deps.sh).

BUILD ?= build
SANITIZED ?= build-sanitized
FUZZ_BUILD ?= build-fuzz
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 30
FUZZ_TARGETS = text_to_number read_number key_script headless_run sweep_checkpoint

PREFIX ?= /usr/local

.PHONY: all setup configure build build-program build-sanitized build-fuzz run test \
        test-sanitized fuzz fuzz-short soak bench prove pictures install clean

all: build

setup:
	@scripts/install-deps.sh

configure: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only the program and its libraries, one short line a step; the tests and benchmarks
# are built by `make test` and `make bench`.
build-program: configure
	@scripts/build-quietly.sh $(BUILD) $(JOBS) pendula

run: build-program
	./$(BUILD)/pendula

# The program, its man pages, bash completion, desktop entry and icon under PREFIX, and
# the Python package where the build's interpreter finds it (when the build has it).
install: configure
	@scripts/build-quietly.sh $(BUILD) $(JOBS) pendula pendula_man pendula_completion_script \
	  $(if $(wildcard $(BUILD)/python/Makefile),_pendula pendula_python_files)
	@cmake --install $(BUILD) --prefix $(PREFIX)

# Everything: the fuzz targets for a short while, the whole suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the whole suite again in the
# normal build, whose summary ends the output. Before it, a fresh copy of the sources
# proves that `make run` builds the program alone.
test: fuzz-short test-sanitized build
	@scripts/check-program-build.sh $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

build-sanitized: setup
	@cmake -S . -B $(SANITIZED) -DCMAKE_BUILD_TYPE=Debug -DPENDULA_SANITIZE=ON \
	  -DPENDULA_BENCH=OFF > /dev/null
	@cmake --build $(SANITIZED) -j $(JOBS)

test-sanitized: build-sanitized
	cd $(SANITIZED) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  ctest --output-on-failure -j $(JOBS)

build-fuzz: setup
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPENDULA_FUZZ=ON \
	  -DCMAKE_CXX_COMPILER=clang++ > /dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)

# Each target runs from the kept corpus and adds what it finds interesting to it.
fuzz-short: build-fuzz
	@scripts/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

fuzz: build-fuzz
	@scripts/run-fuzzers.sh $(FUZZ_BUILD) 600 $(FUZZ_TARGETS)

soak: build
	PENDULA_SOAK_POLLS=5000000 ./$(BUILD)/tests/soak_tests

# The guarded step against the reference on 10^9 random states and parameters.
prove: build
	cd $(BUILD) && PENDULA_RANDOM_STATES=1000000000 ./tests/guarded_step_tests \
	  --gtest_filter='*RandomStates*'

bench: build
	./$(BUILD)/bench/pendula_bench
	PYTHONPATH=$(BUILD)/python PENDULA_PROGRAM=$(BUILD)/pendula /usr/bin/python3 bench/python_bench.py
	bench/explore_window_bench.sh $(BUILD)

# The pictures of docs/pictures, from the runs docs/plot.md and docs/sweep.md state, in
# the ode model.
PICTURE_RUNS = $(BUILD)/pictures
CHAOTIC = --right-friction .5 --drive-amplitude 1.5 --drive-frequency .73 --coupling .2
SWEPT = --right-friction .5 --coupling .2
pictures: build
	@mkdir -p $(PICTURE_RUNS) docs/pictures
	./$(BUILD)/pendula collect --model ode --store 8000 --no-left --no-right \
	  --csv $(PICTURE_RUNS)/start.csv
	./$(BUILD)/pendula collect --model ode $(CHAOTIC) --ignore 20000 --store 200000 --every 5 \
	  --no-left --no-right --csv $(PICTURE_RUNS)/chaotic.csv
	./$(BUILD)/pendula collect --model ode $(CHAOTIC) --ignore 20000 --store 10000000 \
	  --section 0 --no-left --no-right --csv $(PICTURE_RUNS)/section.csv
	./$(BUILD)/pendula plot time $(PICTURE_RUNS)/start.csv --model ode -o docs/pictures/time.png
	./$(BUILD)/pendula plot phase $(PICTURE_RUNS)/start.csv --model ode -o docs/pictures/phase.png
	./$(BUILD)/pendula plot energy $(PICTURE_RUNS)/start.csv --model ode -o docs/pictures/energy.png
	./$(BUILD)/pendula plot spectrum $(PICTURE_RUNS)/chaotic.csv $(CHAOTIC) --model ode \
	  -o docs/pictures/power.png
	./$(BUILD)/pendula plot section $(PICTURE_RUNS)/section.csv $(CHAOTIC) --model ode \
	  -o docs/pictures/section.png
	./$(BUILD)/pendula sweep --model ode --vary drive-amplitude=0.05:1.5:1000 $(SWEPT) \
	  --drive-frequency .6667 --ignore 20000 --sections 200 --measure section \
	  -o $(PICTURE_RUNS)/orbit.csv --plot docs/pictures/sweep-orbit.png
	./$(BUILD)/pendula sweep --model ode --vary drive-amplitude=0:2.5:200 \
	  --vary drive-frequency=0.3:1.5:150 $(SWEPT) --ignore 20000 --store 50000 \
	  --measure lyapunov -o $(PICTURE_RUNS)/lyapunov.csv --plot docs/pictures/sweep-lyapunov.png
	./$(BUILD)/pendula sweep --model ode --vary drive-amplitude=1.5:1.52:2 $(SWEPT) \
	  --drive-frequency .73 --ignore 20000 --store 2000000 --measure lyapunov \
	  -o $(PICTURE_RUNS)/chaotic-lyapunov.csv
	./$(BUILD)/pendula basins --vary right-angle=-3.14:3.14:200 --vary right-velocity=-3:3:150 \
	  --right-friction .5 --left-friction .5 --drive-amplitude 1.3 --drive-frequency .6667 \
	  --ignore 20000 -q -o $(PICTURE_RUNS)/basins.csv --plot docs/pictures/basins.png
	./$(BUILD)/pendula continue --right-friction .5 --left-friction .5 --drive-frequency .6667 \
	  --vary drive-amplitude=1.27:1.42 --settle 400 --switch -o $(PICTURE_RUNS)/cascade.csv
	./$(BUILD)/pendula sweep --vary drive-amplitude=1.27:1.42:300 --right-friction .5 \
	  --left-friction .5 --drive-frequency .6667 --ignore 40000 --sections 100 \
	  --measure section -q -o $(PICTURE_RUNS)/cascade-orbit.csv
	./$(BUILD)/pendula plot branch $(PICTURE_RUNS)/cascade.csv $(PICTURE_RUNS)/cascade-orbit.csv \
	  -o docs/pictures/branch.png
	@cat $(PICTURE_RUNS)/chaotic-lyapunov.csv

clean:
	rm -rf $(BUILD) $(SANITIZED) $(FUZZ_BUILD) build-*
