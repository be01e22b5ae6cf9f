# Front door. Each target installs what it lacks on a Debian machine, then builds.
JOBS ?= $(shell nproc)
PACKAGES := cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev clang-format clang-tidy python3
PEER_PACKAGES := python3-scipy python3-skimage libopenblas0
FUZZ_PACKAGES := clang libclang-rt-14-dev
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

.PHONY: fuzz-deps fuzz same-bits
fuzz-deps:
	@missing=""; for p in $(FUZZ_PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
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

# Includes point one way through the layers (the order is in cmake/check_includes.py).
.PHONY: includes
includes: deps
	@python3 cmake/check_includes.py

check: format-check includes tidy sanitize

bench: release
	./build/release/bench/benchmarks

# Each benchmark once, for its correctness and not its time.
bench-once: release
	@if [ -x build/release/bench/benchmarks ]; then \
	  ./build/release/bench/benchmarks --benchmark_min_time=0.000001 --benchmark_repetitions=1; \
	else echo "no benchmarks yet"; fi

# The whole seeded sweep of random holes and its family of degenerate holes, a child
# process per case, and their tables.
sweep: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target test_sweep
	./build/release/tests/test_sweep --sweep; random=$$?; \
	  ./build/release/tests/test_sweep --degenerate && exit $$random

peers: peer-deps
	/usr/bin/python3 ../shared/peers.py

# The stream readers under libFuzzer, FUZZ_SECONDS each, from seeds that our own writers
# make; memory is bounded so that a reader whose allocations outgrow its input fails.
FUZZ_SECONDS ?= 30
FUZZ_TARGETS := smooth_record plate_surface iso_extractor
FUZZ_OPTIONS = -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -rss_limit_mb=1024 -malloc_limit_mb=64 -timeout=20
fuzz: deps fuzz-deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	@rm -rf build/fuzz/seeds && build/fuzz/fuzz/fuzz_seeds build/fuzz/seeds
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p build/fuzz/corpus/$$t; echo "== fuzz_$$t, $(FUZZ_SECONDS) s"; \
	  build/fuzz/fuzz/fuzz_$$t $(FUZZ_OPTIONS) -artifact_prefix=build/fuzz/fuzz_$$t- \
	    build/fuzz/corpus/$$t build/fuzz/seeds/$$t 2>build/fuzz/fuzz_$$t.log \
	    || { tail -n 60 build/fuzz/fuzz_$$t.log; exit 1; }; \
	  grep -E "^(Done|#[0-9]+ *DONE)" build/fuzz/fuzz_$$t.log | tail -n 1; \
	done

# Same input, same bits: the release and the sanitizer builds print the same hex of a
# filling's and a smoothing's poles and knots.
same-bits: release
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize -j $(JOBS) --target same_bits
	./build/release/tools/same_bits >build/release/same_bits.txt
	./build/sanitize/tools/same_bits >build/sanitize/same_bits.txt
	@diff build/release/same_bits.txt build/sanitize/same_bits.txt >/dev/null \
	  && echo "same bits: $$(wc -l <build/release/same_bits.txt) lines" \
	  || { diff build/release/same_bits.txt build/sanitize/same_bits.txt | head -n 20; exit 1; }

clean:
	rm -rf build

.PHONY: package-check
# The release build installed under build/install, and a program outside the tree built
# against that installation alone (find_package(Morvane), Morvane::Morvane) and run.
INSTALL_PREFIX := $(CURDIR)/build/install
CONSUMER_BUILD := $(CURDIR)/build/consumer
package-check: deps
	rm -rf $(INSTALL_PREFIX) $(CONSUMER_BUILD)
	cmake --preset release -DCMAKE_INSTALL_PREFIX=$(INSTALL_PREFIX) >/dev/null
	cmake --build --preset release -j $(JOBS)
	cmake --install build/release >/dev/null
	cmake -S packaging/consumer -B $(CONSUMER_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_CXX_COMPILER=g++ -DCMAKE_PREFIX_PATH=$(INSTALL_PREFIX) \
	  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
	cmake --build $(CONSUMER_BUILD) -j $(JOBS)
	$(CONSUMER_BUILD)/fill_sphere_cap
