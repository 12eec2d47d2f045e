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
# The page engine's sandbox refuses to start as root; only then is it switched off.
run: build
	$(if $(DISPLAY),,$(error Sorvel needs an X11 desktop (XWayland on a Wayland one): DISPLAY is not set))
	@$(if $(filter 0,$(shell id -u)),QTWEBENGINE_DISABLE_SANDBOX=1 )$(PROGRAM)/Sorvel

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
