// Calendar engine timings: build/bench/calendar_bench
#include <benchmark/benchmark.h>

#include "calendar/calendar.hpp"

using namespace daon;

namespace {

void BM_GanjiOfMoment(benchmark::State &state) {
  const auto year = static_cast<int32_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(getGanjiOfMoment(year, 7, 15, 13, 45));
}
BENCHMARK(BM_GanjiOfMoment)->Arg(1996)->Arg(1001)->Arg(9999)->Arg(-500);

void BM_JeolgiAround(benchmark::State &state) {
  const auto year = static_cast<int32_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(getJeolgiAround(year, 7, 15, 13, 45));
}
BENCHMARK(BM_JeolgiAround)->Arg(1996)->Arg(1001)->Arg(9999);

// Table path for 1996, new-moon path for the others.
void BM_SolarToLunar(benchmark::State &state) {
  const auto year = static_cast<int32_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(solarToLunar(year, 7, 15));
}
BENCHMARK(BM_SolarToLunar)
    ->Arg(1996)
    ->Arg(2097)
    ->Arg(1001)
    ->Arg(9999)
    ->Arg(2098)
    ->Unit(benchmark::kMicrosecond);

// Month 5 checks its numbering back through four earlier months: the slowest case.
void BM_SolarToLunarAstroWorstMonth(benchmark::State &state) {
  const auto year = static_cast<int32_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(solarToLunar(year, 6, 20));
}
BENCHMARK(BM_SolarToLunarAstroWorstMonth)->Arg(1001)->Arg(9999)->Unit(benchmark::kMicrosecond);

void BM_LunarToSolar(benchmark::State &state) {
  const auto year = static_cast<int32_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(lunarToSolar(year, 6, 15, false));
}
BENCHMARK(BM_LunarToSolar)->Arg(1996)->Arg(1001)->Arg(9999)->Unit(benchmark::kMicrosecond);

void BM_AdjDate(benchmark::State &state) {
  for (auto _ : state) {
    const TAdjDate a(1988, 5, 8, 2, 0);
    benchmark::DoNotOptimize(a.minite);
  }
}
BENCHMARK(BM_AdjDate);

} // namespace

BENCHMARK_MAIN();
