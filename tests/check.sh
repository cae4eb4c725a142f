#!/usr/bin/env bash
# Builds and runs every test: the normal build, then the same suite built
# with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

# The packages the build, the tests and the plot need, where missing.
bash tools/setup.sh test

cmake -S . -B build -G Ninja -DMT_WERROR=ON
cmake --build build
ctest --test-dir build --output-on-failure -j 2

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMT_SANITIZE=ON -DMT_BENCHMARKS=OFF -DMT_WERROR=ON
cmake --build build-sanitize
ctest --test-dir build-sanitize --output-on-failure -j 2
