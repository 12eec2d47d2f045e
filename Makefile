# The two commands: `make run` and `make test`. Each installs what is missing, builds and goes.
JOBS    ?= $(shell nproc)
RELEASE := build/release
ASAN    := build/asan
PROGRAM := build/Sorvel

.PHONY: deps run test build bench clean

deps:
	@bash scripts/install-deps

$(RELEASE)/build.ninja: | deps
	@cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null

build: deps $(RELEASE)/build.ninja
	@cmake --build $(RELEASE) -j $(JOBS) --target Sorvel
	@bash scripts/layout-program $(RELEASE)/src/app/Sorvel $(PROGRAM)

# $(error) rather than a failing shell line: make then prints the one line and nothing more.
run: build
	$(if $(DISPLAY),,$(error Sorvel needs an X11 desktop (XWayland on a Wayland one): DISPLAY is not set))
	@$(PROGRAM)/Sorvel

$(ASAN)/build.ninja: | deps
	@cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Asan >/dev/null

test: deps $(ASAN)/build.ninja
	@cmake --build $(ASAN) -j $(JOBS)
	@bash scripts/run-tests $(ASAN) $(JOBS)

bench: deps
	@cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null
	@cmake --build build/bench -j $(JOBS)
	@bash scripts/run-bench build/bench

clean:
	rm -rf build

# The libFuzzer targets (clang): `make fuzz` builds them and runs each for FUZZ_SECONDS.
FUZZ         := build/fuzz
FUZZ_SECONDS ?= 60
.PHONY: fuzz
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVEL_FUZZ_RECORDING=ON >/dev/null
	@cmake --build $(FUZZ) -j $(JOBS) --target fuzz_recording_readers
	@mkdir -p $(FUZZ)/corpus/recording
	@$(FUZZ)/tests/recording/fuzz/fuzz_recording_readers -max_total_time=$(FUZZ_SECONDS) \
	    -dict=tests/recording/fuzz/recording.dict $(FUZZ)/corpus/recording
