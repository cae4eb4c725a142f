#!/usr/bin/env bash
# A bounded fuzz run: builds the libFuzzer targets with clang, AddressSanitizer
# and UndefinedBehaviorSanitizer, then runs each for FUZZ_SECONDS (60 by
# default) from the seed corpus. Any crash, leak, hang or undefined
# behaviour fails the run and leaves its input in build-fuzz/findings.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${FUZZ_SECONDS:-60}"

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMT_FUZZ=ON \
  -DMT_TESTS=OFF -DMT_BENCHMARKS=OFF
cmake --build build-fuzz --target real_answer_fuzzer integer_answer_fuzzer dialogue_fuzzer

mkdir -p build-fuzz/findings
for target in real_answer integer_answer dialogue; do
  seeds=tests/fuzz/corpus/$target
  work=build-fuzz/corpus/$target
  mkdir -p "$work"
  # Long lines are made here rather than kept in the repository.
  head -c 200000 /dev/zero | tr '\0' '7' > "$work/long-digits"
  { head -c 300000 /dev/zero | tr '\0' ' '; printf '\r\n5\r\n'; } > "$work/long-blanks"
  "build-fuzz/tests/fuzz/${target}_fuzzer" "$work" "$seeds" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=512 -max_len=400000 -artifact_prefix=build-fuzz/findings/${target}- -print_final_stats=1
done
