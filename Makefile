# Thin wrapper over CMake: make run | make test | make bench | make fuzz | make deps
PACKAGES := cmake ninja-build g++ libncurses-dev libgtest-dev libbenchmark-dev tmux faketime
FUZZ_PACKAGES := clang libclang-rt-14-dev
FUZZ_SECONDS ?= 30
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

# Installs whichever of the given Debian packages are missing; silent when none is.
define install_missing
missing=""; for p in $(1); do \
  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'ok installed' || missing="$$missing $$p"; \
done; \
if [ -n "$$missing" ]; then \
  echo "Installing:$$missing"; \
  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update -q && \
  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $$missing; \
fi
endef

.PHONY: all deps build run test asan bench fuzz install clean pictures

all: build

deps:
	@$(call install_missing,$(PACKAGES))

build: deps
	@cmake --preset default >/dev/null
	@cmake --build --preset default

run: build
	@./build/default/tavolin

test: build
	@ctest --preset default

asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan
	@ctest --preset asan

bench: deps
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench
	@bash bench/run.sh build/bench

# Pictures of the real screens for the README, drawn from the program's own screen.
pictures: deps
	@cmake --preset default >/dev/null
	@cmake --build --preset default --target tavolin_screenshots
	@./build/default/tools/tavolin_screenshots docs

# Each fuzz target for FUZZ_SECONDS on a copy of its corpus; fails on the first finding.
fuzz: deps
	@$(call install_missing,$(FUZZ_PACKAGES))
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz
	@bash tests/fuzz/run.sh build/fuzz $(FUZZ_SECONDS)

install: build
	@cmake --install build/default

clean:
	@rm -rf build
