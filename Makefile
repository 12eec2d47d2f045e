# The two commands: `make run` and `make test`. Each installs what is missing, builds and goes.
JOBS    ?= $(shell nproc)
RELEASE := build/release
ASAN    := build/asan
PROGRAM := build/Sorvel

.PHONY: deps run test build bench fuzz clean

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

# The bench's program is built as `make build` builds it, except that it checks for updates at closed
# loopback ports, so it never leaves the host.
BENCH_SITES := http://127.0.0.1:9/;localhost;http://127.0.0.1:9/mirror1/;http://127.0.0.1:9/mirror2/update/;localhost
bench: deps
	@bash scripts/install-deps --bench
	@cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
		-DSORVEL_UPDATE_SITES="$(BENCH_SITES)" >/dev/null
	@cmake --build build/bench -j $(JOBS)
	@bash scripts/run-bench build/bench

# The libFuzzer targets (clang only; not part of `make test`): the ZIP reader, seeded from the zip
# test fixtures, then the tag and frame readers; each runs for FUZZ_SECONDS and its findings land
# in build/fuzz/findings/.
FUZZ_SECONDS ?= 60
fuzz: deps
	@printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
		| clang++ -x c++ -fsanitize=fuzzer - -o /tmp/sorvel-fuzz-probe 2>/dev/null \
		|| { echo "Installing clang and its fuzzer runtime"; \
		     DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends clang libclang-rt-dev >/dev/null; }
	@rm -f /tmp/sorvel-fuzz-probe
	@cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSORVEL_FUZZ=ON \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
		-DCMAKE_C_FLAGS="-O1 -g -fsanitize=fuzzer-no-link,address,undefined" \
		-DCMAKE_CXX_FLAGS="-O1 -g -fsanitize=fuzzer-no-link,address,undefined" \
		-DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
	@cmake --build build/fuzz -j $(JOBS) --target zip_fuzz fuzz_recording_readers
	@mkdir -p build/fuzz/corpus/zip build/fuzz/corpus/recording build/fuzz/findings
	@cp -n tests/zip/fixtures/* build/fuzz/corpus/zip/
	@build/fuzz/tests/zip/zip_fuzz build/fuzz/corpus/zip -max_total_time=$(FUZZ_SECONDS) \
		-max_len=200000 -artifact_prefix=build/fuzz/findings/ -print_final_stats=1
	@build/fuzz/tests/recording/fuzz/fuzz_recording_readers build/fuzz/corpus/recording \
		-max_total_time=$(FUZZ_SECONDS) -dict=tests/recording/fuzz/recording.dict \
		-artifact_prefix=build/fuzz/findings/ -print_final_stats=1

clean:
	rm -rf build
