#include "calendar/precise_sky.hpp"

#include <algorithm>
#include <cmath>
#include <libnova/libnova.h>
#include <mutex>

#include "calendar/gregorian.hpp"
#include "calendar/intmath.hpp"
#include "calendar/vsop87_earth.hpp"

namespace daon {
namespace astro {
namespace {

// The nutation at a Julian ephemeris day. libnova keeps its last result in globals and hands it
// back for any day within a tenth of it: so the answer hung on which call came before, and two
// threads charting under the precise sky (the windows and the records worker) raced on those
// globals. One call at a time, and one far away first so that the answer is this day's own.
ln_nutation nutationAt(double jde) {
  static std::mutex libnovaNutation;
  const std::lock_guard lock(libnovaNutation);
  ln_nutation n{};
  ln_get_nutation(jde + 1.0, &n);
  ln_get_nutation(jde, &n);
  return n;
}

constexpr double kDeg = M_PI / 180;
constexpr double kArcsec = kDeg / 3600;
constexpr double kJ2000 = 2451545.0;
constexpr double kUnixEpochJd = 2440587.5; // 1970-01-01 00:00 UT
constexpr double kKst = 9 * 3600.0;        // UTC+9, the clock of the mean model's reference

double wrap180(double a) {
  a = std::fmod(a, 360.0);
  if (a > 180) a -= 360;
  if (a <= -180) a += 360;
  return a;
}

// Ecliptic coordinates from the mean ecliptic and equinox of J2000 to those of date
// (Meeus, Astronomical Algorithms, 21.7), T in Julian centuries from J2000.
void precessFromJ2000(double T, double &lng, double &lat) {
  const double eta = (47.0029 * T - 0.03302 * T * T + 0.000060 * T * T * T) * kArcsec;
  const double pi = 174.876384 * kDeg + (-869.8089 * T + 0.03536 * T * T) * kArcsec;
  const double p = (5029.0966 * T + 1.11113 * T * T - 0.000006 * T * T * T) * kArcsec;
  const double l = lng * kDeg, b = lat * kDeg;
  const double a = std::cos(eta) * std::cos(b) * std::sin(pi - l) - std::sin(eta) * std::sin(b);
  const double bb = std::cos(b) * std::cos(pi - l);
  const double c = std::cos(eta) * std::sin(b) + std::sin(eta) * std::cos(b) * std::sin(pi - l);
  lng = (p + pi - std::atan2(a, bb)) / kDeg;
  lat = std::asin(c) / kDeg;
}

double centuries(double jde) {
  return (jde - kJ2000) / 36525;
}

// The sun's longitude of date without nutation: libnova's VSOP87 gives the geometric position
// in the frame of J2000; precession brings it to the equinox of date, and the annual aberration
// (20.4898" at 1 AU) to where it is seen.
double sunLongitudeOfDate(double jde) {
  ln_helio_posn h{};
  ln_get_solar_geom_coords(jde, &h);
  double lng = h.L, lat = h.B;
  precessFromJ2000(centuries(jde), lng, lat);
  return lng - 20.4898 / 3600 / h.R;
}

// The moon's longitude of date without nutation: ELP 2000-82B in the frame of J2000, precessed.
// The series is cut at terms below kLunarPrecision: a few arcseconds against the full series,
// seconds of time, for a fortieth of its cost (bench/sky_bench measures both).
double moonLongitudeOfDate(double jde, double precision) {
  ln_lnlat_posn m{};
  ln_get_lunar_ecl_coords(jde, &m, precision);
  double lng = m.lng, lat = m.lat;
  precessFromJ2000(centuries(jde), lng, lat);
  return lng;
}

double yearOfJd(double jd) {
  return 2000 + (jd - kJ2000) / 365.25;
}

double jdeOfSeconds(double seconds) {
  const double jd = kUnixEpochJd + (seconds - kKst) / 86400;
  return jd + deltaT(yearOfJd(jd)) / 86400;
}

double secondsOfJde(double jde) {
  const double jd = jde - deltaT(yearOfJd(jde)) / 86400;
  return (jd - kUnixEpochJd) * 86400 + kKst;
}

} // namespace

double deltaT(double y) {
  // Espenak & Meeus, "Five Millennium Canon of Solar Eclipses" (NASA, 2006): polynomial fits to
  // the observed ΔT, extrapolated after 2005. Good to a few seconds in 1900-2020, to about a
  // minute by 1600 and 2400.
  auto pw = [](double t, int n) { return std::pow(t, n); };
  double t;
  if (y < 500) {
    const double u = y / 100;
    return 10583.6 - 1014.41 * u + 33.78311 * u * u - 5.952053 * pw(u, 3) - 0.1798452 * pw(u, 4) +
           0.022174192 * pw(u, 5) + 0.0090316521 * pw(u, 6);
  }
  if (y < 1600) {
    const double u = (y - 1000) / 100;
    return 1574.2 - 556.01 * u + 71.23472 * u * u + 0.319781 * pw(u, 3) - 0.8503463 * pw(u, 4) -
           0.005050998 * pw(u, 5) + 0.0083572073 * pw(u, 6);
  }
  if (y < 1700) {
    t = y - 1600;
    return 120 - 0.9808 * t - 0.01532 * t * t + pw(t, 3) / 7129;
  }
  if (y < 1800) {
    t = y - 1700;
    return 8.83 + 0.1603 * t - 0.0059285 * t * t + 0.00013336 * pw(t, 3) - pw(t, 4) / 1174000;
  }
  if (y < 1860) {
    t = y - 1800;
    return 13.72 - 0.332447 * t + 0.0068612 * t * t + 0.0041116 * pw(t, 3) - 0.00037436 * pw(t, 4) +
           0.0000121272 * pw(t, 5) - 0.0000001699 * pw(t, 6) + 0.000000000875 * pw(t, 7);
  }
  if (y < 1900) {
    t = y - 1860;
    return 7.62 + 0.5737 * t - 0.251754 * t * t + 0.01680668 * pw(t, 3) - 0.0004473624 * pw(t, 4) +
           pw(t, 5) / 233174;
  }
  if (y < 1920) {
    t = y - 1900;
    return -2.79 + 1.494119 * t - 0.0598939 * t * t + 0.0061966 * pw(t, 3) - 0.000197 * pw(t, 4);
  }
  if (y < 1941) {
    t = y - 1920;
    return 21.20 + 0.84493 * t - 0.076100 * t * t + 0.0020936 * pw(t, 3);
  }
  if (y < 1961) {
    t = y - 1950;
    return 29.07 + 0.407 * t - t * t / 233 + pw(t, 3) / 2547;
  }
  if (y < 1986) {
    t = y - 1975;
    return 45.45 + 1.067 * t - t * t / 260 - pw(t, 3) / 718;
  }
  if (y < 2005) {
    t = y - 2000;
    return 63.86 + 0.3345 * t - 0.060374 * t * t + 0.0017275 * pw(t, 3) + 0.000651814 * pw(t, 4) +
           0.00002373599 * pw(t, 5);
  }
  if (y < 2050) {
    t = y - 2000;
    return 62.92 + 0.32217 * t + 0.005589 * t * t;
  }
  const double u = (y - 1820) / 100;
  if (y < 2150) return -20 + 32 * u * u - 0.5628 * (2150 - y);
  return -20 + 32 * u * u;
}

double sunApparentLongitude(double jde) {
  const ln_nutation n = nutationAt(jde);
  const double l = std::fmod(sunLongitudeOfDate(jde) + n.longitude, 360.0);
  return l < 0 ? l + 360 : l;
}

double equationOfTimeMinutes(double utcSeconds) {
  // Meeus, Astronomical Algorithms, 28.3: E = L0 − 0.0057183° − α + Δψ·cos ε, with the sun's
  // mean longitude L0 and its apparent right ascension α.
  const double jd = kUnixEpochJd + utcSeconds / 86400;
  const double jde = jd + deltaT(yearOfJd(jd)) / 86400;
  const double tau = (jde - 2451545.0) / 365250;
  const double L0 = 280.4664567 + 360007.6982779 * tau + 0.03032028 * tau * tau +
                    tau * tau * tau / 49931 - tau * tau * tau * tau / 15300 -
                    tau * tau * tau * tau * tau / 2000000;
  const ln_nutation n = nutationAt(jde);
  const double lambda = sunApparentLongitude(jde) * M_PI / 180;
  const double eps = (n.ecliptic + n.obliquity) * M_PI / 180; // the true obliquity
  const double alpha = std::atan2(std::cos(eps) * std::sin(lambda), std::cos(lambda)) * 180 / M_PI;
  const double e = wrap180(L0 - 0.0057183 - alpha + n.longitude * std::cos(eps));
  return e * 4; // degrees of the sun's hour angle: 4 minutes each
}

// Nutation moves both bodies alike and drops out of their difference.
double moonSunElongation(double jde, double lunarPrecision) {
  return wrap180(moonLongitudeOfDate(jde, lunarPrecision) - sunLongitudeOfDate(jde));
}

namespace {

// Secant steps on a function of the TT Julian day that grows at about `rate` a day, from a guess
// good to an hour or so; done to a tenth of a second.
template <class F> double solveRising(F f, double guess, double rate) {
  double t0 = guess, f0 = f(t0);
  double t1 = t0 - f0 / rate;
  for (int i = 0; i < 20; ++i) {
    const double f1 = f(t1);
    double slope = (t1 != t0 && f1 != f0) ? (f1 - f0) / (t1 - t0) : rate;
    if (!(slope > rate / 2 && slope < rate * 2)) slope = rate;
    const double t2 = t1 - f1 / slope;
    t0 = t1;
    f0 = f1;
    t1 = t2;
    if (std::fabs(t1 - t0) < 1e-6) break;
  }
  return t1;
}

// The mean new moon of lunation k (0 = 2000-01-06) with the larger periodic terms of Meeus
// (Astronomical Algorithms, 49.1 and table 49.A): within a minute or so, a start for the solve.
double meanNewMoonJde(double k) {
  const double T = k / 1236.85;
  const double jde = 2451550.09766 + 29.530588861 * k + 0.00015437 * T * T;
  const double E = 1 - 0.002516 * T - 0.0000074 * T * T;
  const double M = (2.5534 + 29.10535670 * k) * kDeg;
  const double Mp = (201.5643 + 385.81693528 * k + 0.0107582 * T * T) * kDeg;
  const double F = (160.7108 + 390.67050284 * k - 0.0016118 * T * T) * kDeg;
  const double Om = (124.7746 - 1.56375588 * k) * kDeg;
  return jde - 0.40720 * std::sin(Mp) + 0.17241 * E * std::sin(M) + 0.01608 * std::sin(2 * Mp) +
         0.01039 * std::sin(2 * F) + 0.00739 * E * std::sin(Mp - M) -
         0.00514 * E * std::sin(Mp + M) + 0.00208 * E * E * std::sin(2 * M) -
         0.00111 * std::sin(Mp - 2 * F) - 0.00057 * std::sin(Mp + 2 * F) +
         0.00056 * E * std::sin(2 * Mp + M) - 0.00042 * std::sin(3 * Mp) +
         0.00042 * E * std::sin(M + 2 * F) + 0.00038 * E * std::sin(M - 2 * F) -
         0.00024 * E * std::sin(2 * Mp - M) - 0.00017 * std::sin(Om);
}

} // namespace

namespace {

// The mean model's moment of term k (its year of 525949 minutes from 1996-02-04 22:08), within an
// hour or so of the real one, as a TT Julian day.
double termGuessJde(int32_t solarYear, int k) {
  const double meanMinutes =
      (static_cast<double>(civilDayNumber(1996, 2, 4)) * kMinutesPerDay + 22 * 60 + 8) +
      (static_cast<double>(solarYear) - 1996) * 525949 + jeolgiMinutes[k];
  return jdeOfSeconds(meanMinutes * 60);
}

// The sun of Meeus's low-accuracy theory (Astronomical Algorithms, chapter 25): its apparent
// longitude of date to about 0.01°, and that longitude's rate in degrees a day, for a few sines.
struct QuickSun {
  double longitude;
  double rate;
};

QuickSun quickSun(double jde) {
  const double T = centuries(jde);
  const double L0 = 280.46646 + 36000.76983 * T + 0.0003032 * T * T;
  const double M = (357.52911 + 35999.05029 * T - 0.0001537 * T * T) * kDeg;
  const double c1 = 1.914602 - 0.004817 * T - 0.000014 * T * T, c2 = 0.019993 - 0.000101 * T,
               c3 = 0.000289;
  const double C = c1 * std::sin(M) + c2 * std::sin(2 * M) + c3 * std::sin(3 * M);
  const double omega = (125.04 - 1934.136 * T) * kDeg;
  const double dM = 35999.05029 / 36525 * kDeg; // radians a day
  return {L0 + C - 0.00569 - 0.00478 * std::sin(omega),
          36000.76983 / 36525 +
              (c1 * std::cos(M) + 2 * c2 * std::cos(2 * M) + 3 * c3 * std::cos(3 * M)) * dM};
}

// The sun's apparent longitude from the truncated VSOP87D (of date already), with the nutation
// in longitude given: VSOP87 to FK5 (Meeus 32.3), the geocentric direction, the aberration.
double truncatedSunLongitude(double jde, double nutation) {
  const double tau = (jde - kJ2000) / 365250;
  return vsop87::earthLongitude(tau) / kDeg + 180 - 0.09033 / 3600 -
         20.4898 / 3600 / vsop87::earthRadius(tau) + nutation;
}

} // namespace

namespace {

// The moment the truncated series reaches `target` near the guess: the quick sun finds it to a
// quarter of an hour, then Newton steps on the truncated VSOP87 (its rate from the quick sun) to
// a hundredth of a second. The nutation hardly moves in that quarter hour.
double truncatedSunReaches(double target, double jde) {
  for (int i = 0; i < 10; ++i) {
    const QuickSun q = quickSun(jde);
    const double step = wrap180(q.longitude - target) / q.rate;
    jde -= step;
    if (std::fabs(step) < 1e-4) break;
  }
  const ln_nutation n = nutationAt(jde);
  for (int i = 0; i < 10; ++i) {
    const double step =
        wrap180(truncatedSunLongitude(jde, n.longitude) - target) / quickSun(jde).rate;
    jde -= step;
    if (std::fabs(step) < 1e-7) break;
  }
  return jde;
}

} // namespace

std::array<double, 24> solarYearTermSeconds(int32_t solarYear) {
  // The truncated series is a few hundred cosines where the full one takes thousands, and lies
  // within half an arcsecond of it (a dozen seconds of time). What it leaves out changes mostly
  // over months: measured against the full series at a few moments through the year and
  // interpolated, it brings the terms to a few seconds of the full series for a quarter of the
  // full series' cost.
  constexpr int kNodes = 7;
  const double from = termGuessJde(solarYear, 0) - 2, to = termGuessJde(solarYear + 1, 0) + 2;
  std::array<double, kNodes> left{};
  for (int i = 0; i < kNodes; ++i) {
    const double t = from + (to - from) * i / (kNodes - 1);
    const ln_nutation n = nutationAt(t);
    left[i] = wrap180(sunApparentLongitude(t) - truncatedSunLongitude(t, n.longitude));
  }
  std::array<double, 24> out{};
  for (int k = 0; k < 24; ++k) {
    const double t =
        truncatedSunReaches(std::fmod(315.0 + 15.0 * k, 360.0), termGuessJde(solarYear, k));
    const double x = std::clamp((t - from) / (to - from) * (kNodes - 1), 0.0, kNodes - 1.0);
    const int i = std::min(kNodes - 2, static_cast<int>(x));
    const double missing = left[i] + (left[i + 1] - left[i]) * (x - i);
    out[k] = secondsOfJde(t - missing / quickSun(t).rate);
  }
  return out;
}

double termSeconds(int32_t solarYear, int k) {
  return solarYearTermSeconds(solarYear)[k];
}

double termSecondsBySecant(int32_t solarYear, int k) {
  const double target = std::fmod(315.0 + 15.0 * k, 360.0);
  const double jde =
      solveRising([target](double t) { return -wrap180(target - sunApparentLongitude(t)); },
                  termGuessJde(solarYear, k), 0.98564736);
  return secondsOfJde(jde);
}

int64_t lunationNear(double seconds) {
  return static_cast<int64_t>(std::llround((jdeOfSeconds(seconds) - 2451550.09766) / 29.530588861));
}

double newMoonOfLunation(int64_t k, double lunarPrecision) {
  const double jde =
      solveRising([lunarPrecision](double t) { return moonSunElongation(t, lunarPrecision); },
                  meanNewMoonJde(static_cast<double>(k)), 12.19);
  return secondsOfJde(jde);
}

double newMoonSecondsNear(double guessSeconds, double lunarPrecision) {
  return newMoonOfLunation(lunationNear(guessSeconds), lunarPrecision);
}

} // namespace astro

namespace {

int64_t minuteOf(double seconds) {
  return static_cast<int64_t>(std::floor(seconds / 60));
}

int64_t dayOf(double seconds) {
  return static_cast<int64_t>(std::floor(seconds / 86400));
}

} // namespace

// Terms of a solar year (from its 입춘) and the lunar months between two winter-solstice months.
struct PreciseSky::Cache {
  struct SolarYear {
    std::array<double, 24> seconds{};
    std::array<int64_t, 24> minutes{}; // the minute each term counts from
  };
  struct LunarMonth {
    int64_t startDay = 0; // civil day number of its new moon, UTC+9
    int32_t year = 0;
    uint16_t month = 0;
    bool leap = false;
  };
  // The months of lunar year Y's span: from the month holding 동지 of Y-1 up to (not including)
  // the month holding 동지 of Y, whose start is `endDay`.
  struct LunarSpan {
    std::array<LunarMonth, 14> months{};
    int count = 0;
    int64_t endDay = 0;
  };

  // Two years on either side of the range: lunar spans, and the terms around a moment that a
  // correction moved across the range's ends, reach that far.
  static constexpr int32_t kBase = kFirstYear - 2;
  static constexpr int kSize = kLastYear - kFirstYear + 5;
  std::vector<std::optional<SolarYear>> years = std::vector<std::optional<SolarYear>>(kSize);
  std::vector<std::optional<LunarSpan>> spans = std::vector<std::optional<LunarSpan>>(kSize);

  static void inCache(int32_t y) {
    if (y < kBase || y >= kBase + kSize)
      throw SkyRangeError(SkyKind::Precise, kFirstYear, kLastYear);
  }

  const SolarYear &year(int32_t y) {
    inCache(y);
    auto &slot = years[static_cast<size_t>(y - kBase)];
    if (!slot) {
      SolarYear s;
      s.seconds = astro::solarYearTermSeconds(y);
      for (int k = 0; k < 24; ++k) s.minutes[k] = minuteOf(s.seconds[k]);
      slot = s;
    }
    return *slot;
  }

  const LunarSpan &span(int32_t y) {
    inCache(y);
    auto &slot = spans[static_cast<size_t>(y - kBase)];
    if (slot) return *slot;
    // Principal terms from 동지 of y-1 to 동지 of y, by their UTC+9 dates.
    std::array<int64_t, 13> principal{};
    principal[0] = dayOf(year(y - 1).seconds[21]);
    principal[1] = dayOf(year(y - 1).seconds[23]);
    for (int k = 1; k <= 21; k += 2)
      principal[static_cast<size_t>(2 + k / 2)] = dayOf(year(y).seconds[k]);
    // The month holding each solstice starts at the last new moon on or before its date.
    const int64_t beforeDay = dayOf(year(y - 1).seconds[21]);
    const int64_t afterDay = dayOf(year(y).seconds[21]);
    int64_t k = astro::lunationNear(static_cast<double>(beforeDay) * 86400);
    double nm = astro::newMoonOfLunation(k, astro::kLunarPrecision);
    while (dayOf(nm) > beforeDay) nm = astro::newMoonOfLunation(--k, astro::kLunarPrecision);
    double next = astro::newMoonOfLunation(k + 1, astro::kLunarPrecision);
    while (dayOf(next) <= beforeDay) {
      nm = next;
      next = astro::newMoonOfLunation(++k + 1, astro::kLunarPrecision);
    }
    std::array<int64_t, 16> starts{};
    int n = 0;
    starts[static_cast<size_t>(n++)] = dayOf(nm);
    while (dayOf(next) <= afterDay && n < 15) {
      starts[static_cast<size_t>(n++)] = dayOf(next);
      next = astro::newMoonOfLunation(++k + 1, astro::kLunarPrecision);
    }
    const int64_t endDay = starts[static_cast<size_t>(n - 1)]; // the next span's month 11
    n -= 1;
    LunarSpan s;
    s.count = n;
    s.endDay = endDay;
    auto holdsPrincipal = [&](int i) {
      for (int64_t d : principal)
        if (d >= starts[static_cast<size_t>(i)] && d < starts[static_cast<size_t>(i + 1)])
          return true;
      return false;
    };
    bool leapFound = n < 13; // twelve months: none is leap
    int label = 11;
    int32_t lunarYear = y - 1;
    for (int i = 0; i < n; ++i) {
      LunarMonth &m = s.months[static_cast<size_t>(i)];
      m.startDay = starts[static_cast<size_t>(i)];
      if (i > 0) {
        if (!leapFound && !holdsPrincipal(i)) {
          leapFound = true;
          m.leap = true;
        } else {
          label = label == 12 ? 1 : label + 1;
          if (label == 1) lunarYear = y;
        }
      }
      m.month = static_cast<uint16_t>(label);
      m.year = lunarYear;
    }
    slot = s;
    return *slot;
  }
};

PreciseSky::PreciseSky() : cache_(std::make_unique<Cache>()) {}
PreciseSky::~PreciseSky() = default;

namespace {
// Dates as entered must lie in the range; the moments derived from them (a region offset, a
// summer-time correction) may cross into the year on either side.
void checkYear(int32_t year, int32_t margin = 0) {
  if (year < PreciseSky::kFirstYear - margin || year > PreciseSky::kLastYear + margin)
    throw SkyRangeError(SkyKind::Precise, PreciseSky::kFirstYear, PreciseSky::kLastYear);
}
} // namespace

double PreciseSky::termSeconds(int32_t solarYear, int k) const {
  return cache_->year(solarYear).seconds[static_cast<size_t>(k)];
}

std::vector<double> PreciseSky::newMoonSeconds(double from, double to) const {
  std::vector<double> out;
  for (int64_t k = astro::lunationNear(from) - 1;; ++k) {
    const double nm = astro::newMoonOfLunation(k, astro::kLunarPrecision);
    if (nm >= to) break;
    if (nm >= from) out.push_back(nm);
  }
  return out;
}

// The solar year (by its 입춘) and solar month (0 for the 寅 month) a moment lies in: a term
// counts from the minute it falls in.
PreciseSky::SolarPosition PreciseSky::position(const Moment &m) const {
  checkYear(m.year, 1);
  const int64_t minute = civilMinuteNumber(m);
  int32_t solarYear = m.year;
  if (minute < cache_->year(solarYear).minutes[0]) --solarYear;
  const auto &terms = cache_->year(solarYear).minutes;
  int i = 11;
  while (i > 0 && terms[static_cast<size_t>(2 * i)] > minute) --i;
  return {solarYear, i};
}

GanjiOfMoment PreciseSky::ganjiOfMoment(const Moment &m) const {
  // The day and hour pillars follow the calendar alone; the year and the month change at the
  // minute their term falls in.
  GanjiOfMoment g = getGanjiOfMoment(m);
  const auto [solarYear, i] = position(m);
  const int yearGanji = static_cast<int>(floorMod(12 + int64_t{solarYear} - 1996, 60));
  const int monthGanji = monthGanjiOf(yearGanji, i);
  g.yearGanji = static_cast<int8_t>(yearGanji);
  g.monthGanji = static_cast<int8_t>(monthGanji);
  return g;
}

std::array<JeolgiMoment, 3> PreciseSky::jeolgiAround(const Moment &m) const {
  const auto [solarYear, i] = position(m);
  const auto &terms = cache_->year(solarYear).minutes;
  std::array<JeolgiMoment, 3> out{};
  for (int j = 0; j < 3; ++j) {
    const int k = 2 * i + j;
    out[static_cast<size_t>(j)].index = static_cast<int16_t>(k);
    out[static_cast<size_t>(j)].moment = momentOfMinuteNumber(
        k < 24 ? terms[static_cast<size_t>(k)] : cache_->year(solarYear + 1).minutes[0]);
  }
  return out;
}

LunarDate PreciseSky::solarToLunar(int32_t year, uint16_t month, uint16_t day) const {
  checkYear(year);
  const int64_t d = civilDayNumber(year, month, day);
  const Cache::LunarSpan *s = &cache_->span(year);
  if (d >= s->endDay) s = &cache_->span(year + 1);
  int i = s->count - 1;
  while (i > 0 && s->months[static_cast<size_t>(i)].startDay > d) --i;
  const auto &m = s->months[static_cast<size_t>(i)];
  return {m.year, m.month, static_cast<uint16_t>(d - m.startDay + 1), m.leap};
}

std::optional<Date> PreciseSky::lunarToSolar(int32_t year, uint16_t month, uint16_t day,
                                             bool leap) const {
  checkYear(year);
  for (int32_t y : {year, year + 1}) {
    const Cache::LunarSpan &s = cache_->span(y);
    for (int i = 0; i < s.count; ++i) {
      const auto &m = s.months[static_cast<size_t>(i)];
      if (m.year == year && m.month == month && m.leap == leap)
        return civilDateFromDayNumber(m.startDay + day - 1);
    }
  }
  return std::nullopt;
}

const PreciseSky &Skies::precise() {
  if (!precise_) precise_ = std::make_unique<PreciseSky>();
  return *precise_;
}

const Sky &Skies::sky(SkyKind terms, std::optional<LunarMonths> months) {
  if (terms == SkyKind::Mean) {
    if (months.value_or(LunarMonths::Table) == LunarMonths::Table) return meanSky();
    if (!meanWithOfficial_)
      meanWithOfficial_ = std::make_unique<SkyWithMonths>(meanSky(), precise());
    return *meanWithOfficial_;
  }
  if (months.value_or(LunarMonths::Official) == LunarMonths::Official) return precise();
  if (!preciseWithTable_) preciseWithTable_ = std::make_unique<SkyWithMonths>(precise(), meanSky());
  return *preciseWithTable_;
}

} // namespace daon
