// Chart engine timings: build/bench/chart_bench
#include <benchmark/benchmark.h>

#include "calendar/precise_sky.hpp"
#include "ganji/boundaries.hpp"
#include "ganji/lookups.hpp"
#include "ganji/palja.hpp"
#include "ganji/report.hpp"
#include "ganji/request.hpp"
#include "places/places.hpp"

using namespace daon;

namespace {

const char *birthFor(int64_t year) {
  return year == 1990 ? "199005171420" : "150005171420";
}

// The birth as a validated request hands it to the chart.
BirthInput birthInputFor(int64_t year) {
  return {parseBirth(birthFor(year)), Sex::Male, YajaRule::NotApplied, StageMethod::Yeonhae, -2};
}

// Natal chart, ten decades with their relations and stars, score.
void BM_ChartConstruction(benchmark::State &state) {
  const BirthInput birth = birthInputFor(state.range(0));
  for (auto _ : state) {
    const Tpalja chart(birth);
    benchmark::DoNotOptimize(chart.TJumsu());
  }
}
BENCHMARK(BM_ChartConstruction)->Arg(1990)->Arg(1500)->Unit(benchmark::kMicrosecond);

// The chart and every reading beside it: 납음 and both 12신살 of the natal and luck pillars, 공망,
// the natal relations and each decade's, the balance, 태원 명궁 신궁 and 소운. Compare with
// BM_ChartConstruction: the readings' own cost is the difference.
void BM_ChartWithAllReadings(benchmark::State &state) {
  const BirthInput birth = birthInputFor(state.range(0));
  for (auto _ : state) {
    const Tpalja chart(birth);
    const std::array<int, 4> natal = chart.pillarIndexes();
    size_t sum = relationsOf(natal, {}).size;
    for (int i = 0; i < 10; ++i) {
      const int g = ganjiIndexOf(chart.Daeun()[static_cast<size_t>(i)]);
      sum += relationsOf(natal, {}, g).size + nabeumOf(g).size() +
             static_cast<size_t>(
                 twelveStarOf(static_cast<Branch>(natal[3] % 12), static_cast<Branch>(g % 12))) +
             static_cast<size_t>(
                 twelveStarOf(static_cast<Branch>(natal[1] % 12), static_cast<Branch>(g % 12)));
    }
    for (int g : natal) sum += nabeumOf(g).size() + static_cast<size_t>(idx(gongmangOf(g)[0]));
    const Balance b = balanceOf(natal);
    sum += static_cast<size_t>(b.elements[0]) + static_cast<size_t>(taewonOf(natal[2])) +
           static_cast<size_t>(myeonggungOf(natal[3], natal[2], natal[0])) +
           static_cast<size_t>(singungOf(natal[3], natal[2], natal[0])) +
           static_cast<size_t>(sowoonOf(chart).count);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ChartWithAllReadings)->Arg(1990)->Arg(1500)->Unit(benchmark::kMicrosecond);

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

// A birth at a place on the true-solar basis under the precise sky, with its boundaries and the
// other sky's pillars: what the JSON and the window compute. Warm: the years are cached.
void BM_PlacedPreciseChartWithBoundaries(benchmark::State &state) {
  static const PreciseSky sky;
  ChartRequest r;
  r.Birth = "202402041735";
  r.Sex = 1;
  r.Zone = "Asia/Seoul";
  r.Longitude = 126.9784;
  r.Basis = TimeBasis::TrueSolar;
  for (auto _ : state) {
    const Tpalja chart = makePalja(validateRequest(r, sky));
    const BirthBoundaries b = birthBoundaries(chart, sky, &meanSky());
    benchmark::DoNotOptimize(b.changes.data());
  }
}
BENCHMARK(BM_PlacedPreciseChartWithBoundaries)->Unit(benchmark::kMicrosecond);

// The same, cold: a new precise sky each time (its first terms and months of a year).
void BM_PlacedPreciseChartCold(benchmark::State &state) {
  ChartRequest r;
  r.Birth = "197503100800";
  r.Zone = "America/New_York";
  r.Longitude = -74.006;
  r.Basis = TimeBasis::TrueSolar;
  for (auto _ : state) {
    const PreciseSky sky;
    const Tpalja chart = makePalja(validateRequest(r, sky));
    benchmark::DoNotOptimize(birthBoundaries(chart, sky).changes.data());
  }
}
BENCHMARK(BM_PlacedPreciseChartCold)->Unit(benchmark::kMillisecond);

// One keystroke of the place box: the places whose name begins with the text typed so far.
void BM_PlaceCompletion(benchmark::State &state) {
  static const PlaceIndex places;
  const char *keys[] = {"서", "서울", "S", "Se", "New", "로스", "a", "Pyong"};
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(places.search(keys[i++ % 8], 10).data());
}
BENCHMARK(BM_PlaceCompletion)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
