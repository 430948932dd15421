// Chart engine timings: build/bench/chart_bench
#include <benchmark/benchmark.h>

#include "ganji/palja.hpp"
#include "ganji/report.hpp"
#include "ganji/request.hpp"

using namespace daon;

namespace {

const char *birthFor(int64_t year) {
  return year == 1990 ? "199005171420" : "150005171420";
}

// Natal chart, ten decades with their relations and stars, score.
void BM_ChartConstruction(benchmark::State &state) {
  const char *birth = birthFor(state.range(0));
  for (auto _ : state) {
    Tpalja chart(birth, Sex::Male, YajaRule::NotApplied, StageMethod::Yeonhae, -2);
    benchmark::DoNotOptimize(chart.TJumsu());
  }
}
BENCHMARK(BM_ChartConstruction)->Arg(1990)->Arg(1500)->Unit(benchmark::kMicrosecond);

// What the window does for one request: validate, build, select a decade and a year, report.
void BM_ChartSelectAndReport(benchmark::State &state) {
  ChartRequest r;
  r.Birth = birthFor(state.range(0));
  r.Sex = 1;
  r.Dosi = 1;
  for (auto _ : state) {
    const Tpalja chart = makePalja(validateRequest(r));
    const SelectedLuck luck = selectLuck(chart, {3, 5});
    const TextList lines = reportLines(chart, luck);
    benchmark::DoNotOptimize(lines.data());
  }
}
BENCHMARK(BM_ChartSelectAndReport)->Arg(1990)->Arg(1500)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
