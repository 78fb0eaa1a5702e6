# Thin wrapper over CMake: make run | make test | make bench | make fuzz | make install |
# make uninstall | make package | make deps
#
# Debian packages, one a line: what building and running the program needs, then what
# only the tests, the benchmarks and the fuzz targets need.
RUNTIME_PACKAGES += cmake
RUNTIME_PACKAGES += ninja-build
RUNTIME_PACKAGES += g++
RUNTIME_PACKAGES += libncurses-dev
RUNTIME_PACKAGES += libxxhash-dev
RUNTIME_PACKAGES += libofx-dev
RUNTIME_PACKAGES += libxml2-dev
RUNTIME_PACKAGES += pkgconf

TEST_PACKAGES += libgtest-dev
TEST_PACKAGES += tmux
TEST_PACKAGES += faketime
TEST_PACKAGES += hledger
TEST_PACKAGES += ledger
TEST_PACKAGES += python3
# The manual page's check at 80 columns (man --warnings).
TEST_PACKAGES += man-db

BENCH_PACKAGES += libbenchmark-dev
BENCH_PACKAGES += tmux
BENCH_PACKAGES += strace

# The compiler's own runtime (libFuzzer, the sanitizers) is added for the clang installed.
FUZZ_PACKAGES += clang

# dpkg-shlibdeps works out the package's library dependencies, dpkg-buildflags gives the
# distribution's build flags, lintian judges the package.
PACKAGE_PACKAGES += dpkg-dev
PACKAGE_PACKAGES += lintian
# The source package's build (dpkg-buildpackage) and hardening-check.
PACKAGE_PACKAGES += debhelper
PACKAGE_PACKAGES += devscripts

FUZZ_SECONDS ?= 30
PREFIX ?= /usr/local
# A package carries the time of the last commit (outside a checkout, the changelog's), so
# that the same sources give the same bytes wherever they are built.
SOURCE_DATE_EPOCH ?= $(shell git log -1 --format=%ct 2>/dev/null || \
  dpkg-parsechangelog -l debian/changelog -S Timestamp 2>/dev/null)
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

# Configures a preset's build directory once, and again only when the presets change;
# otherwise the build itself configures again when a CMake file changes.
define configure
if [ ! -f build/$(1)/preset.stamp ] || [ CMakePresets.json -nt build/$(1)/preset.stamp ]; then \
  cmake --preset $(1) >/dev/null && touch build/$(1)/preset.stamp; \
fi
endef

.PHONY: all deps test-deps build run test asan hardened bench fuzz install uninstall package \
	clean pictures

all: build

deps:
	@$(call install_missing,$(RUNTIME_PACKAGES))

test-deps:
	@$(call install_missing,$(RUNTIME_PACKAGES) $(TEST_PACKAGES))

# The program and every test.
build: test-deps
	@$(call configure,default)
	@cmake --build --preset default

# The program alone, built as a distribution would build it.
run: deps
	@$(call configure,release)
	@cmake --build --preset release
	@./build/release/tavolin

test: build
	@ctest --preset default

asan: test-deps
	@$(call configure,asan)
	@cmake --build --preset asan
	@ctest --preset asan

# Every test again under the distribution's build flags (dpkg-buildflags), as a package
# build has them.
hardened: test-deps
	@$(call install_missing,dpkg-dev)
	@$(call configure,hardened)
	@cmake --build --preset hardened
	@ctest --preset hardened

bench: deps
	@$(call install_missing,$(BENCH_PACKAGES))
	@$(call configure,bench)
	@cmake --build --preset bench
	@bash bench/run.sh build/bench

# Pictures of the real screens for the README, drawn from the program's own screen.
pictures: test-deps
	@$(call configure,default)
	@cmake --build --preset default --target tavolin_screenshots
	@./build/default/tools/tavolin_screenshots docs

# Each fuzz target for FUZZ_SECONDS on a copy of its corpus; fails on the first finding.
fuzz: deps
	@$(call install_missing,$(FUZZ_PACKAGES))
	@$(call install_missing,libclang-rt-$$(clang++ -dumpversion | cut -d. -f1)-dev)
	@$(call configure,fuzz)
	@cmake --build --preset fuzz
	@bash tests/fuzz/run.sh build/fuzz $(FUZZ_SECONDS)

# The directories make install made, for make uninstall to take away again.
INSTALLED_DIRECTORIES := build/release/installed-directories

# The program and its manual page under PREFIX (staged under DESTDIR when it is set);
# installs no packages, so whatever builds it must be there already. The directories it
# makes are noted first, from the same install in a scratch directory.
install:
	@$(call configure,release)
	@cmake --build --preset release
	@stage=$$(mktemp -d) && trap 'rm -rf "$$stage"' EXIT && \
	DESTDIR="$$stage" cmake --install build/release --prefix "$(PREFIX)" >/dev/null && \
	bash packaging/install_directories.sh note $(INSTALLED_DIRECTORIES) "$$stage" "$(DESTDIR)" "$(PREFIX)"
	@DESTDIR="$(DESTDIR)" cmake --install build/release --prefix "$(PREFIX)" --strip

# Removes what make install put under the same PREFIX and DESTDIR: the files the same
# install gives in a scratch directory, then the package's own directories once empty, and
# the directories make install made once empty (never one that holds anything else).
uninstall:
	@$(call configure,release)
	@cmake --build --preset release
	@stage=$$(mktemp -d) && trap 'rm -rf "$$stage"' EXIT && \
	DESTDIR="$$stage" cmake --install build/release --prefix "$(PREFIX)" >/dev/null && \
	(cd "$$stage" && find . ! -type d | sed 's|^\.||') | while IFS= read -r file; do \
	  if [ -e "$(DESTDIR)$$file" ] || [ -L "$(DESTDIR)$$file" ]; then \
	    echo "-- Removing: $(DESTDIR)$$file"; rm -f -- "$(DESTDIR)$$file" || exit 1; \
	  fi; \
	done && \
	(cd "$$stage" && find . -depth -type d -path '*/share/doc/tavolin*' | sed 's|^\.||') | \
	while IFS= read -r dir; do \
	  [ ! -d "$(DESTDIR)$$dir" ] || rmdir --ignore-fail-on-non-empty -- "$(DESTDIR)$$dir" || exit 1; \
	done && \
	bash packaging/install_directories.sh remove $(INSTALLED_DIRECTORIES) "$(DESTDIR)" "$(PREFIX)"

# A Debian package of the program, its manual page, the README with its pictures, the
# copyright and the changelog, in build/release. TAVOLIN_MAINTAINER="Name <address>" names
# whoever publishes it.
package: deps
	@$(call install_missing,$(PACKAGE_PACKAGES))
	@$(call configure,release)
	@cmake --build --preset release
	@$(if $(TAVOLIN_MAINTAINER),cmake -DTAVOLIN_MAINTAINER="$$TAVOLIN_MAINTAINER" build/release >/dev/null)
	@cd build/release && $(if $(SOURCE_DATE_EPOCH),SOURCE_DATE_EPOCH=$(SOURCE_DATE_EPOCH)) cpack -G DEB

clean:
	@rm -rf build
