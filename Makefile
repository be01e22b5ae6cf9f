# Front door. Each target installs what it lacks on a Debian machine, then builds.
JOBS ?= $(shell nproc)
PACKAGES := cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev clang-format clang-tidy
PEER_PACKAGES := python3-scipy python3-skimage libopenblas0
SOURCES = $(shell git ls-files '*.h' '*.cpp')
TIDY_SOURCES = $(shell git ls-files 'kernel/*.cpp' 'frame/*.cpp' 'GeoApprox/*.cpp' 'PlateFE/*.cpp' 'GeoPlate/*.cpp')

.PHONY: all deps peer-deps release demo test readme-check check format format-check tidy sanitize examples bench bench-once sweep peers clean

all: test

deps:
	@missing=""; for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then echo "installing:$$missing"; \
	  (apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing) >/dev/null; fi

peer-deps:
	@missing=""; for p in $(PEER_PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then echo "installing:$$missing"; \
	  (apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing) >/dev/null; fi

release: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

demo: release
	./build/release/examples/demo

test: release
	ctest --preset release -j $(JOBS)

# The C++ of README.md compiles against the build tree (docs/check_readme.py).
readme-check: release
	@command -v python3 >/dev/null || (apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq python3) >/dev/null
	python3 docs/check_readme.py build/release

examples: release
	@for e in build/release/examples/*; do [ -x "$$e" ] && [ -f "$$e" ] || continue; echo "== $$e"; "$$e" >/dev/null || exit 1; done

format:
	clang-format -i $(SOURCES)

format-check: deps
	@echo "clang-format on $(words $(SOURCES)) files"
	@clang-format --dry-run --Werror $(SOURCES)

tidy: release
	@echo "clang-tidy on $(words $(TIDY_SOURCES)) files"
	@printf '%s\n' $(TIDY_SOURCES) | xargs -r -P $(JOBS) -n 4 clang-tidy -p build/release --quiet --warnings-as-errors='*' 2>/dev/null

sanitize: deps
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

check: format-check tidy sanitize

bench: release
	./build/release/bench/benchmarks

# Each benchmark once, for its correctness and not its time.
bench-once: release
	@if [ -x build/release/bench/benchmarks ]; then \
	  ./build/release/bench/benchmarks --benchmark_min_time=0.000001 --benchmark_repetitions=1; \
	else echo "no benchmarks yet"; fi

# The whole seeded sweep of random holes, a child process per case, and its table.
sweep: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target test_sweep
	./build/release/tests/test_sweep --sweep

peers: peer-deps
	/usr/bin/python3 ../shared/peers.py

clean:
	rm -rf build
