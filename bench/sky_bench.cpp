// The precise sky's accuracy and speed, and how far the mean model lies from the real sky.
// Prints figures; run by hand: build/bench/sky_bench [--quick]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "calendar/gregorian.hpp"
#include "calendar/jeolgi.hpp"
#include "calendar/monthpage.hpp"
#include "calendar/precise_sky.hpp"

using namespace daon;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

double seconds(int y, int mo, int d, int h, int mi, int s) {
  return static_cast<double>(civilDayNumber(y, mo, d)) * 86400 + h * 3600 + mi * 60 + s;
}

// The mean model's moment of term k of a solar year, in seconds since 1970 (its own clock).
double meanTermSeconds(int32_t solarYear, int k) {
  const auto around = getJeolgiAround({solarYear, 3, 1, 0, 0}); // in the 卯 month of that year
  const Moment ipchun = around[0].index == 2
                            ? calcMomentFromMinutes(around[0].moment, jeolgiMinutes[2])
                            : around[0].moment;
  const Moment m = calcMomentFromMinutes(ipchun, -jeolgiMinutes[k]);
  return seconds(m.year, m.month, m.day, m.hour, m.minute, 0);
}

void meanModelDeviation(int from, int to) {
  double worst = 0, sum = 0;
  int n = 0, worstYear = 0, worstK = 0;
  for (int y = from; y < to; ++y) {
    const auto terms = astro::solarYearTermSeconds(y);
    for (int k = 0; k < 24; ++k) {
      const double d = std::fabs(meanTermSeconds(y, k) - terms[k]) / 60;
      sum += d;
      ++n;
      if (d > worst) worst = d, worstYear = y, worstK = k;
    }
  }
  std::printf(
      "  %d..%d: mean model vs real sun: average %.1f min, largest %.1f min (term %d of %d)\n",
      from, to - 1, sum / n, worst, worstK, worstYear);
}

} // namespace

int main(int argc, char **argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  std::printf("Accuracy\n");
  const struct {
    const char *name;
    int y, k;
    double published;
  } facts[] = {{"입춘 1996", 1996, 0, seconds(1996, 2, 4, 22, 7, 54)},
               {"입춘 2024", 2024, 0, seconds(2024, 2, 4, 17, 27, 7)},
               {"입춘 2026", 2026, 0, seconds(2026, 2, 4, 5, 2, 8)},
               {"동지 2000", 2000, 21, seconds(2000, 12, 21, 22, 37, 26)},
               {"하지 1950", 1950, 9, seconds(1950, 6, 22, 8, 36, 0)},
               {"입춘 1900", 1900, 0, seconds(1900, 2, 4, 14, 51, 31)},
               {"입춘 2100", 2100, 0, seconds(2100, 2, 4, 4, 0, 17)}};
  for (const auto &f : facts)
    std::printf("  %s: %+.1f s against the published moment\n", f.name,
                astro::termSeconds(f.y, f.k) - f.published);

  // The terms as the sky finds them (truncated series, corrected through the year) against the
  // secant solve on the full VSOP87 series alone.
  {
    double worst = 0, sum = 0;
    int n = 0;
    for (int y = 1600; y <= 2400; y += quick ? 50 : 1) {
      const auto terms = astro::solarYearTermSeconds(y);
      for (int k = 0; k < 24; ++k) {
        const double d = std::fabs(terms[k] - astro::termSecondsBySecant(y, k));
        worst = std::max(worst, d);
        sum += d;
        ++n;
      }
    }
    std::printf("  terms 1600..2400 (%d): against the full series alone average %.2f s, largest "
                "%.2f s\n",
                n, sum / n, worst);
  }
  // The lunar series as the sky cuts it against the full series, every new moon 1900-2100.
  {
    double worst = 0;
    int n = 0;
    const double step = quick ? 29.530588861 * 86400 * 20 : 29.530588861 * 86400;
    for (double t = seconds(1900, 1, 1, 0, 0, 0); t < seconds(2101, 1, 1, 0, 0, 0); t += step) {
      const double cut = astro::newMoonSecondsNear(t);
      const double full = astro::newMoonSecondsNear(cut, 0);
      worst = std::max(worst, std::fabs(cut - full));
      ++n;
    }
    std::printf("  new moons 1900..2100 (%d): largest difference to the full ELP 2000-82B "
                "series %.1f s\n",
                n, worst);
  }
  std::printf("  ΔT used: 1600 %.0f s, 1900 %.1f s, 2000 %.1f s, 2024 %.1f s, 2100 %.0f s, "
              "2400 %.0f s\n",
              astro::deltaT(1600), astro::deltaT(1900), astro::deltaT(2000), astro::deltaT(2024),
              astro::deltaT(2100), astro::deltaT(2400));
  std::printf("Mean model against the real sun (same ΔT; outside 1600..2400 ΔT itself is "
              "uncertain by minutes)\n");
  if (quick) {
    meanModelDeviation(1950, 2050);
  } else {
    meanModelDeviation(1000, 1900);
    meanModelDeviation(1900, 2100);
    meanModelDeviation(1950, 2050);
    meanModelDeviation(2100, 3000);
  }

  std::printf("Speed\n");
  for (int32_t y : {2026, 1500}) {
    const int reps = 200;
    const auto t0 = Clock::now();
    for (int i = 0; i < reps; ++i) buildMonthPage(meanSky(), y, static_cast<uint16_t>(i % 12 + 1));
    std::printf("  mean-sky month page %d: %.3f ms\n", y, ms(t0, Clock::now()) / reps);
  }
  {
    std::vector<double> cold;
    for (int i = 0; i < 8; ++i) {
      PreciseSky sky;
      const auto t0 = Clock::now();
      buildMonthPage(sky, 1990 + 3 * i, static_cast<uint16_t>(i % 2 ? 12 : 2));
      cold.push_back(ms(t0, Clock::now()));
    }
    std::sort(cold.begin(), cold.end());
    PreciseSky sky;
    buildMonthPage(sky, 2026, 2);
    const auto t0 = Clock::now();
    for (int i = 0; i < 200; ++i) buildMonthPage(sky, 2026, 2);
    std::printf("  precise-sky month page: cold median %.1f ms (worst %.1f ms), warm %.3f ms\n",
                cold[cold.size() / 2], cold.back(), ms(t0, Clock::now()) / 200);
    // One year's terms and nothing else; then that year's lunar months, with the terms they need
    // of the year before already there, so that each figure is what it says. Medians of 8 years.
    std::vector<double> terms, months;
    for (int i = 0; i < 8; ++i) {
      PreciseSky year;
      const auto t1 = Clock::now();
      year.termSeconds(2030 + i, 0);
      const auto t2 = Clock::now();
      year.termSeconds(2029 + i, 0);
      const auto t3 = Clock::now();
      year.solarToLunar(2030 + i, 6, 1);
      const auto t4 = Clock::now();
      terms.push_back(ms(t1, t2));
      months.push_back(ms(t3, t4));
    }
    std::sort(terms.begin(), terms.end());
    std::sort(months.begin(), months.end());
    std::printf("  one year's 24 terms %.2f ms, its lunar months %.1f ms (medians of 8 years)\n",
                terms[terms.size() / 2], months[months.size() / 2]);
    const auto t5 = Clock::now();
    for (int y = 2030; y < 2038; ++y)
      for (int k = 0; k < 24; ++k) astro::termSecondsBySecant(y, k);
    std::printf("  one year's 24 terms by secant steps on the full series alone: %.2f ms\n",
                ms(t5, Clock::now()) / 8);
  }
  return 0;
}
