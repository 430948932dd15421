#!/usr/bin/env bash
# Cross-builds the whole program (daon, its manual page and completion, every test) for arm64
# with Debian's cross compiler against Debian's arm64 Qt and libraries, then runs under qemu-user
# the tests that do not serve over the network:
#   bash tools/cross-arm64-all.sh [BUILD_DIR]   (default build-arm64-all)
# Needs the packages `bash tools/setup.sh arm64-all` installs. Multiarch wants the host's shared
# libraries at the same versions as the arm64 ones, so that step may upgrade some of the host's
# (libc, systemd, mesa …) to the versions of Debian's current point release.
# Debian 12's qemu-user (7.2) never starts a program's second thread: a five-line std::thread
# program spins the same way. The tests that start threads (the phone link, the web server, the
# records worker) and `daon serve` are left out here until they run on an ARM machine.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-arm64-all}
for tool in aarch64-linux-gnu-g++ qemu-aarch64; do
  command -v "$tool" >/dev/null || { echo "cross-arm64-all: $tool is missing (bash tools/setup.sh arm64-all)" >&2; exit 1; }
done
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/tools/aarch64-linux-gnu.cmake" "${launcher[@]}" -DDAON_BUILD_BENCH=OFF
nice cmake --build "$build" -j"$(nproc)"
file "$build/app/daon" | grep -q "ARM aarch64" ||
  { echo "cross-arm64-all: daon is not an arm64 program" >&2; exit 1; }
run() { QT_QPA_PLATFORM=offscreen qemu-aarch64 -L /usr/aarch64-linux-gnu "$@"; }
run "$build/app/daon" --version
run "$build/app/daon" report --birth 198010210700 --sex 1
slow='*LunarAstroRoundTrip*:*LunarAstroNoResultScan*:*ClosedFormMatchesYearWalk*:*SkippingSearchEqualsStepByStep*'
for t in calendar_tests chart_tests cli_tests render_tests; do
  run "$build/tests/$t" --gtest_brief=1 --gtest_filter="-$slow"
done
# The records without the phone link (threads) and the short write (its forked child under a
# file size limit hangs under qemu-user here as well).
run "$build/tests/records_tests" --gtest_brief=1 --gtest_filter='-PhoneLinkTest.*:*AShortWrite*'
