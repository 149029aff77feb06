# Voltamire: `make run` builds and starts the program, `make test` builds and
# passes every test. Both install what a fresh Debian 12 machine lacks.
# `make help` lists the targets and settings: the `##` text beside each target
# and above each setting.
SHELL := /bin/bash
## compile jobs at once
JOBS ?= $(shell nproc)
NATIVE := build/native
WIN32 := build/win32
# A compiler cache when the machine has one (scripts/setup.sh installs it):
# rebuilds and clones of the tree share what was compiled before.
# CCACHE_BASEDIR makes its keys independent of where the tree is checked out.
LAUNCHER := $(if $(shell command -v ccache),-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: all help setup native win32 run test test-native test-win32 test-dist dist bench assets clean fuzz-xm fuzz-baton-file fuzz-picture soak

all: win32 ## the Windows build (the default)

help: ## this list
	@awk '/^[a-z][a-z0-9-]*:.*## / { split($$0, part, " *## "); sub(/:.*/, "", part[1]); \
	    targets = targets sprintf("  %-16s %s\n", part[1], part[2]) } \
	  /^[A-Z_]+ *\?=/ && note { split($$0, kv, / *\?= */); \
	    settings = settings sprintf("  %-16s %s (default: %s)\n", kv[1], note, kv[2] == "" ? "none" : kv[2]) } \
	  { note = /^## / ? substr($$0, 4) : "" } \
	  END { printf "Targets:\n%sSettings, as in make soak SOAK_MINUTES=10:\n%s", targets, settings }' $(firstword $(MAKEFILE_LIST))

setup: ## installs what a fresh Debian 12 machine lacks
	@scripts/setup.sh

$(NATIVE)/CMakeCache.txt: | setup
	cmake -S . -B $(NATIVE) $(LAUNCHER) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

$(WIN32)/CMakeCache.txt: | setup
	cmake -S . -B $(WIN32) $(LAUNCHER) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null

native: setup $(NATIVE)/CMakeCache.txt ## builds the native tests, tools and benches in build/native
	cmake --build $(NATIVE) -j$(JOBS)

win32: setup $(WIN32)/CMakeCache.txt ## builds the program, its tests and tools for Windows in build/win32
	cmake --build $(WIN32) -j$(JOBS)

run: win32 ## builds the program and starts it under Wine
	scripts/run.sh $(WIN32)

test-native: native ## the native tests
	cd $(NATIVE) && ctest --output-on-failure

test-win32: win32 ## the Windows tests under Wine, in a private session
	scripts/session/session.sh $(WIN32) -- bash -c 'cd $(WIN32) && ctest --output-on-failure'

# The package to hand out: build/dist/voltamire-VERSION-win32.zip.
dist: win32 ## the package, build/dist/voltamire-VERSION-win32.zip
	scripts/dist.sh $(WIN32) build/dist

# Unpacks the package somewhere new and runs what it holds under Wine.
test-dist: dist ## unpacks the package somewhere new and runs it under Wine
	scripts/session/session.sh $(WIN32) -- tests/e2e/check_package.sh build/dist $(WIN32)

test: test-native test-win32 test-dist ## every test: native, Windows, the package

bench: native win32 ## prints every bench's figures (scripts/bench.d)
	scripts/bench.sh

clean: ## removes build/
	rm -rf build

# The soak run (tests/soak): the real program under Wine with random user
# actions for SOAK_MINUTES, sampled every few seconds; SOAK_START=N replays
# the actions of a run. `make test` runs its short form.
## how long the soak runs
SOAK_MINUTES ?= 1.5
## the start value of a soak run to replay
SOAK_START ?=
## only these kinds of action, as in SOAK_ACTIONS="vote;keys" (all when empty)
SOAK_ACTIONS ?=
soak: win32 ## the real program under random user actions, sampled
	scripts/session/session.sh $(WIN32) -- env SOAK_MINUTES=$(SOAK_MINUTES) SOAK_START=$(SOAK_START) \
	  SOAK_ACTIONS="$(SOAK_ACTIONS)" \
	  VOLTAMIRE_EXE=Z:$(CURDIR)/$(WIN32)/voltamire.exe \
	  VOLTAMIRE_BATONS=Z:$(CURDIR)/$(WIN32)/tools/batons/batons.exe \
	  VOLTAMIRE_ARTIFACTS=Z:$(CURDIR)/$(WIN32)/artifacts \
	  scripts/session/wine-run.sh $(WIN32)/tests/soak/soak.exe

assets: native ## regenerates the music, pictures and icons in resources/
	scripts/assets.sh

# Fuzzing (clang, libFuzzer, ASan+UBSan): each target builds through CMake
# with -DVOLTAMIRE_FUZZ=ON into $(FUZZ) and runs for FUZZ_SECONDS, then prints
# its executions, rate, coverage and findings (scripts/fuzz.sh). Long runs: see
# the README's "Fuzzing" (a scheduling group at the lowest weight); FUZZ_OPTIONS adds libFuzzer
# flags, e.g. FUZZ_OPTIONS=-runs=10000000 to stop at a budget; FUZZ_JOBS=2 runs
# two processes on one shared corpus and sums their figures.
FUZZ := build/fuzz
## how long each fuzz run lasts
FUZZ_SECONDS ?= 60
## more libFuzzer flags, e.g. -runs=10000000
FUZZ_OPTIONS ?=
## fuzzing processes on one shared corpus
FUZZ_JOBS ?= 1
## the XM test modules the player is compared on
XM_TEST_MODULES ?= $(abspath ../shared/xm-tests)
export XM_TEST_MODULES FUZZ_OPTIONS FUZZ_JOBS

$(FUZZ)/CMakeCache.txt: | setup
	cmake -S . -B $(FUZZ) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVOLTAMIRE_FUZZ=ON \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

# The bâton file reader (and its writer, on what it reads).
fuzz-baton-file: setup $(FUZZ)/CMakeCache.txt ## fuzzes the bâton file reader for FUZZ_SECONDS
	cmake --build $(FUZZ) -j$(JOBS) --target baton_file_fuzz
	scripts/fuzz.sh baton_file $(FUZZ_SECONDS) $(FUZZ)

# The texture loader's picture decoders.
fuzz-picture: setup $(FUZZ)/CMakeCache.txt ## fuzzes the picture decoders for FUZZ_SECONDS
	cmake --build $(FUZZ) -j$(JOBS) --target picture_fuzz
	scripts/fuzz.sh picture $(FUZZ_SECONDS) $(FUZZ)

# The XM loader, and the replayer and mixer on whatever loads.
fuzz-xm: setup $(FUZZ)/CMakeCache.txt ## fuzzes the XM loader, replayer and mixer for FUZZ_SECONDS
	cmake --build $(FUZZ) -j$(JOBS) --target xm_fuzz make_xm_corpus
	scripts/fuzz.sh xm $(FUZZ_SECONDS) $(FUZZ)
