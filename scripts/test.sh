#!/usr/bin/env bash
# The test command: installs what is missing, builds everything and runs every test with CTest.
#   1. the display-free core under AddressSanitizer and UndefinedBehaviorSanitizer (build-sanitize/)
#   2. the whole station, host and plug-ins included (build/), ending with CTest's summary line
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)

# A clean build made fast: each test program compiled as a few large sources, and debug information of
# line tables only (enough for the sanitizers' and a debugger's backtraces).
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVAMO_SANITIZE=ON -DVAMO_CORE_ONLY=ON \
  -DVAMO_FAST_TEST_BUILD=ON -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 >/dev/null
cmake --build build-sanitize -j "$jobs"
# Two tests per core: the lab's tests wait on their PostgreSQL servers part of the time.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize -j $((jobs * 2)) --output-on-failure --timeout 600

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVAMO_FAST_TEST_BUILD=ON \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" >/dev/null
cmake --build build -j "$jobs"
# Most of this run is waiting: the whole-station tests play specimens in real time under their own X
# servers and use little processor time (all tests together under three CPU-minutes), so three run per
# core. Four per core starve the stations of the lab page's test, beside its browser, of their polls.
ctest --test-dir build -j $((jobs * 3)) --output-on-failure --timeout 600
