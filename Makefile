# Build wrapper: `make run` plays the game on the sample content, `make check`
# builds and runs every test (plain and under ASan+UBSan), `make bench` runs the
# benchmarks, `make fuzz` runs the AI script fuzzer and every coverage-guided fuzz
# target (FUZZ_SECONDS each, FUZZ_PARALLEL at a time).
PACKAGES := libsdl2-dev libopenal-dev libenet-dev libimgui-dev libstb-dev \
            libgtest-dev libgmock-dev cmake g++ pkg-config xvfb xauth libgl-dev libegl-dev \
            fonts-dejavu-core
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-bench
FUZZ_BUILD ?= build-fuzz
FUZZ_PACKAGES := clang libclang-rt-14-dev

.PHONY: deps fuzzdeps configure build run demo check test test-asan bench fuzz clean

fuzzdeps: PACKAGES += $(FUZZ_PACKAGES)
deps fuzzdeps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y $$missing; \
	  else \
	    echo "Missing Debian packages:$$missing (run as root, or: sudo apt-get install -y$$missing)"; exit 1; \
	  fi; \
	fi

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD)/content && ../grimward

demo: build
	cd $(BUILD)/democontent && ../demoview

test: build
	cd $(BUILD) && SDL_VIDEODRIVER=$${SDL_VIDEODRIVER:-dummy} SDL_AUDIODRIVER=$${SDL_AUDIODRIVER:-dummy} \
	  ALSOFT_DRIVERS=$${ALSOFT_DRIVERS:-null} ctest --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DGW_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && SDL_VIDEODRIVER=$${SDL_VIDEODRIVER:-dummy} SDL_AUDIODRIVER=$${SDL_AUDIODRIVER:-dummy} \
	  ALSOFT_DRIVERS=$${ALSOFT_DRIVERS:-null} ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

check: test test-asan

# Mutates the AI script fuzzer's corpus for FUZZ_SECONDS under ASan and UBSan, then runs every
# libFuzzer target (clang, ASan and UBSan) for FUZZ_SECONDS, FUZZ_PARALLEL at a time; what they
# find lands in $(FUZZ_BUILD)/found/ (see tests/fuzz_run.sh).
FUZZ_SECONDS ?= 60
FUZZ_PARALLEL ?= 2
fuzz: fuzzdeps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DGW_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target fuzz_ai
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  $(ASAN_BUILD)/fuzz_ai tests/fuzz/ai $(FUZZ_SECONDS)
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGW_FUZZ=ON \
	  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target gwfuzz content
	bash tests/fuzz_run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_PARALLEL)

bench: deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target benches
	cd $(BENCH_BUILD) && for b in bench_*; do [ -x "$$b" ] && SDL_VIDEODRIVER=$${SDL_VIDEODRIVER:-dummy} \
	  SDL_AUDIODRIVER=$${SDL_AUDIODRIVER:-dummy} ALSOFT_DRIVERS=$${ALSOFT_DRIVERS:-null} ./$$b || exit 1; done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD)
