#!/usr/bin/env bash
# Builds the engines, the records, the drawing, the web pages and the command line with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ and runs their fast tests there.
# Any finding stops the test that made it, so the run fails.  Usage: bash tools/sanitize.sh
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDAON_SANITIZE=ON \
  -DDAON_BUILD_BENCH=OFF >/dev/null
targets=(calendar_tests chart_tests cli_tests records_tests render_tests web_tests)
cmake --build build-asan -j"$(nproc)" --target "${targets[@]}"

export ASAN_OPTIONS=abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tools/lsan.supp:print_suppressions=0
export QT_QPA_PLATFORM=offscreen
# The long sweeps over whole ranges of years and the real browser stay in the main run.
slow='*LunarAstroRoundTrip*:*LunarAstroNoResultScan*:*ClosedFormMatchesYearWalk*:*SkippingSearchEqualsStepByStep*:*RealBrowser*'
bad=()
for t in "${targets[@]}"; do
  echo "== $t under the sanitizers"
  ./build-asan/tests/"$t" --gtest_filter="-$slow" --gtest_brief=1 || bad+=("$t")
done
if [ ${#bad[@]} -gt 0 ]; then
  echo "sanitizers: findings or failures in ${bad[*]}"
  exit 1
fi
echo "sanitizers: every test binary clean"
