#!/usr/bin/env bash
# Cross-builds the engines (calendar/, ganji/) and their tests for arm64 with Debian's cross
# compiler and runs the tests under qemu-user:
#   bash tools/cross-arm64.sh [BUILD_DIR] [CTEST_ARGS...]   (default build-arm64; the sweeps over
#                                                            whole ranges of years are left out
#                                                            unless CTEST_ARGS are given)
# Needs the packages `bash tools/setup.sh arm64` installs (the arm64 architecture added to dpkg).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-arm64}
[ $# -gt 0 ] && shift
ctest_args=("$@")
[ ${#ctest_args[@]} -gt 0 ] || ctest_args=(-LE slow)

for tool in aarch64-linux-gnu-g++ qemu-aarch64; do
  command -v "$tool" >/dev/null || { echo "cross-arm64: $tool is missing (bash tools/setup.sh arm64)" >&2; exit 1; }
done
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/tools/aarch64-linux-gnu.cmake" "${launcher[@]}" \
  -DDAON_ENGINES_ONLY=ON -DDAON_BUILD_BENCH=OFF
nice cmake --build "$build" -j"$(nproc)" --target calendar_tests chart_tests
file "$build/tests/calendar_tests" | grep -q "ARM aarch64" ||
  { echo "cross-arm64: calendar_tests is not an arm64 program" >&2; exit 1; }
cd "$build" && ctest --output-on-failure -j"$(nproc)" "${ctest_args[@]}"
