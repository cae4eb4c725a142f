#!/usr/bin/env bash
# Configures a Debug build of the project as a machine with only the build
# packages would (GoogleTest and Google Benchmark not to be found), and
# builds the program. Its dialogue is then compared with the tested build's.
#
#   bash build_without_test_packages.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2
rm -rf "$build_dir"
cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
cmake --build "$build_dir" --target moritanaka
test -x "$build_dir/moritanaka"
