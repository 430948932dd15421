// The model's results are defined by exact arithmetic on its constants; its long sums (a mean
// longitude of several hundred thousand degrees, reduced to a circle) are carried in double-double
// arithmetic (a pair of doubles, about 106 bits), which holds them more exactly than any hardware
// type, so that the moments found are the same on every processor. The pairs are exact only
// without fused multiply-adds: built with -ffp-contract=off and without -ffast-math.
#include "calendar/newmoon.hpp"

#include <cmath>
#include <utility>

#include "calendar/jeolgi.hpp"

namespace daon {

namespace {

constexpr Moment kEpoch{1995, 12, 31, 0, 0};
constexpr Date kEpochDate{1995, 12, 31};

// An unevaluated sum hi + lo with |lo| at most half an ulp of hi.
struct Exact {
  double hi = 0;
  double lo = 0;
};

// The sum and product of two doubles with their rounding errors (Knuth's TwoSum, Dekker's product
// with Veltkamp's split): exact in plain IEEE double arithmetic.
Exact twoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

Exact fastTwoSum(double a, double b) { // |a| >= |b|
  const double s = a + b;
  return {s, b - (s - a)};
}

Exact split(double a) {
  const double t = 134217729.0 * a; // 2^27 + 1
  const double hi = t - (t - a);
  return {hi, a - hi};
}

Exact twoProduct(double a, double b) {
  const double p = a * b;
  const Exact x = split(a), y = split(b);
  return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

Exact operator+(const Exact &a, const Exact &b) {
  Exact s = twoSum(a.hi, b.hi);
  const Exact t = twoSum(a.lo, b.lo);
  s = fastTwoSum(s.hi, s.lo + t.hi);
  return fastTwoSum(s.hi, s.lo + t.lo);
}

Exact operator-(const Exact &a) {
  return {-a.hi, -a.lo};
}

Exact operator-(const Exact &a, const Exact &b) {
  return a + -b;
}

Exact operator*(const Exact &a, const Exact &b) {
  const Exact p = twoProduct(a.hi, b.hi);
  return fastTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

// The model's constants, each the exact value of the 64-bit-significand number its decimal
// rounds to (the values its moments were first computed with), as hi + lo.
constexpr Exact kSunMeanRate{0x1.f8a6c5512d6f2p-1, 0x1.fdp-56};      // 0.98564736
constexpr Exact kSunMeanAt0{0x1.16f4f14db5958p+8, -0x1.d78p-46};     // 278.956807
constexpr Exact kSunPerigeeRate{0x1.8aef87b7c4d2ep-15, -0x1.ebp-69}; // 0.00004708
constexpr Exact kSunPerigeeAt0{0x1.1ade976bc1fp+8, -0x1.82p-46};     // 282.869498
constexpr Exact kMoonMeanRate{0x1.a5a50a3b17583p+3, 0x1.93p-51};     // 13.17639648
constexpr Exact kMoonMeanAt0{0x1.bd62a5e785b5bp+4, 0x1.c18p-50};     // 27.836584
constexpr Exact kMoonPerigeeRate{0x1.c84f196dba42bp-4, 0x1.8p-60};   // 0.11140356
constexpr Exact kMoonPerigeeAt0{0x1.186cff865d7cbp+8, 0x1.6dp-47};   // 280.425774
constexpr Exact kMoonNodeAt0{0x1.94fa938de6ddfp+7, 0x1.4p-54};       // 202.489407
constexpr Exact kMoonNodeRate{0x1.b1cc1acb326dep-5, 0x1.988p-59};    // 0.05295377
constexpr Exact kHourDays{0x1.555555546ac55p-5, 0x1.a68p-59};        // 0.04166666666
constexpr Exact kMinuteDays{0x1.6c16b226b6d6ap-11, -0x1.1ap-67};     // 0.000694444
constexpr double kRadiansPerDegree = 3.141592653589793 / 180;

Exact timeOf(const TimeValue &x) {
  const auto n = [](int64_t v) { return static_cast<double>(v); };
  return Exact{n(x.days), 0} + Exact{n(x.hours), 0} * kHourDays +
         Exact{n(x.minutes), 0} * kMinuteDays;
}

// The angle in [0, 360), as an exact pair.
Exact reduced(const Exact &degrees) {
  Exact r = degrees - Exact{360 * std::floor(degrees.hi / 360), 0};
  if (r.hi < 0 || (r.hi == 0 && r.lo < 0)) r = r + Exact{360, 0};
  if (r.hi > 360 || (r.hi == 360 && r.lo >= 0)) r = r - Exact{360, 0};
  return r;
}

// An angle's radians, for the periodic terms.
double radians(const Exact &degrees) {
  const Exact r = reduced(degrees);
  return (r.hi + r.lo) * kRadiansPerDegree;
}

Date dateAfterDays(const Date &start, uint16_t day) {
  // start plus `day` days less ten minutes: the date day-1 days after start.
  const Moment m{start.year, start.month, start.day, 0, 0};
  return calcMomentFromMinutes(m, 10 - kMinutesPerDay * day).date();
}

} // namespace

double normDegree(double x) {
  x = std::fmod(x, 360.0);
  if (x < 0) x += 360;
  return x < 360 ? x : 0; // a tiny negative angle rounds up to 360
}

double getMoonSunAngle(TimeValue t) {
  const Exact x = timeOf(t);
  const Exact L = kSunMeanRate * x + kSunMeanAt0;
  const Exact P = kSunPerigeeRate * x + kSunPerigeeAt0;
  const double M = radians(L - P);
  const Exact sunLong = reduced(reduced(L) + Exact{1.919 * std::sin(M) + 0.02 * std::sin(2 * M)});

  const Exact Lm = kMoonMeanRate * x + kMoonMeanAt0;
  const Exact Pm = kMoonPerigeeRate * x + kMoonPerigeeAt0;
  const double Mm = radians(Lm - Pm);
  const Exact N = kMoonNodeAt0 - kMoonNodeRate * x;
  const double F = radians(Lm - N);
  const double periodic = 5.068889 * std::sin(Mm) + 0.146111 * std::sin(2 * Mm) +
                          0.01 * std::sin(3 * Mm) - 0.238056 * std::sin(M) -
                          0.087778 * std::sin(Mm + M) + 0.048889 * std::sin(Mm - M) -
                          0.129722 * std::sin(2 * F) - 0.011111 * std::sin(2 * F - Mm) -
                          0.012778 * std::sin(2 * F + Mm);
  const Exact moonLong = reduced(reduced(Lm) + Exact{periodic});
  const Exact a = reduced(moonLong - sunLong);
  return a.hi + a.lo; // may round up to 360, never over to 0
}

Moment momentOfTimeValue(TimeValue x) {
  // (x + 0.375) days in minutes, truncated toward zero: the whole minutes the counts give (a
  // step of each kind counted as a whole hour and minute), and what the steps fall short of them
  // (a few millionths of a minute each), which only decides the side of a whole minute.
  int64_t whole = x.days * kMinutesPerDay + 540 + 60 * x.hours + x.minutes;
  const Exact hourShort = twoProduct(kHourDays.hi, 1440);
  const Exact minuteShort = twoProduct(kMinuteDays.hi, 1440);
  double rest =
      static_cast<double>(x.hours) * ((hourShort.hi - 60) + (hourShort.lo + kHourDays.lo * 1440)) +
      static_cast<double>(x.minutes) *
          ((minuteShort.hi - 1) + (minuteShort.lo + kMinuteDays.lo * 1440));
  const double below = std::floor(rest);
  whole += static_cast<int64_t>(below);
  rest -= below; // [0, 1)
  const int64_t t = whole < 0 && rest > 0 ? whole + 1 : whole;
  return calcMomentFromMinutes(kEpoch, -t);
}

namespace {

// Upper bound of the angle's speed in degrees per day: the derivative of the model above is at
// most 13.56 (and at least 10.8, so the angle only ever grows with x).
constexpr double kMaxAngleRate = 14.5;

double stepDays(const TimeValue &step) {
  return std::fabs(static_cast<double>(step.days) + static_cast<double>(step.hours) * kHourDays.hi +
                   static_cast<double>(step.minutes) * kMinuteDays.hi);
}

// Steps x by dx while keep(a) holds, a being the angle at x. distance(a) is a lower bound on how
// far the angle must still move before keep can turn false; steps that cannot get that far are
// taken without evaluating the angle. A time value counts its steps, so the result is exactly
// that of evaluating every step, at a tenth of the cost.
template <class Keep, class Distance>
void search(TimeValue &x, double &a, TimeValue dx, Keep keep, Distance distance) {
  const double perStep = kMaxAngleRate * stepDays(dx);
  while (keep(a)) {
    const double d = distance(a);
    const int64_t skip = d > perStep ? static_cast<int64_t>(d / perStep) - 1 : 0;
    x += dx * (skip > 0 ? skip + 1 : 1);
    a = getMoonSunAngle(x);
  }
}

// The forward search for the new moon that ends a month, from the angle a at x.
void forwardToNewMoon(TimeValue &x, double &a, double dayThreshold) {
  search(
      x, a, kDayStep, [&](double v) { return v < dayThreshold; },
      [&](double v) { return dayThreshold - v; });
  search(
      x, a, kHourStep, [](double v) { return v < 359.0; }, [](double v) { return 359.0 - v; });
  // Ends only after the angle wraps past 360.
  search(
      x, a, kMinuteStep, [](double v) { return v > 0.01; }, [](double v) { return 360.0 - v; });
}

} // namespace

NewMoons getNewMoonsAround(int32_t year, uint16_t month, uint16_t day) {
  NewMoons r{};
  const TimeValue x0 = calcDaysBetween({year, month, day}, kEpochDate);
  const double a0 = getMoonSunAngle(x0);

  // Backward to the conjunction that opens the month.
  TimeValue x = x0;
  double a = a0;
  search(
      x, a, -kDayStep, [](double v) { return v > 13.5; }, [](double v) { return v - 13.5; });
  search(
      x, a, -kHourStep, [](double v) { return v > 1.0; }, [](double v) { return v - 1.0; });
  // Ends only after the angle wraps below 0.
  search(
      x, a, -kMinuteStep, [](double v) { return v < 359.99; }, [](double v) { return v; });
  r.nm1 = momentOfTimeValue(x);

  // Forward to the conjunction that ends it.
  x = x0;
  a = a0;
  forwardToNewMoon(x, a, 346.5);
  r.nm2 = momentOfTimeValue(x);

  // The new moon falls on the date itself after its 09:00 mark: the month starts there.
  if (r.nm2.month == month && r.nm2.day == day) {
    r.nm1 = r.nm2;
    forwardToNewMoon(x, a, 347.0);
    r.nm2 = momentOfTimeValue(x);
  }

  x = TimeValue{int64_t{calcDaysBetween(r.nm1.date(), kEpochDate)} + 12};
  a = getMoonSunAngle(x);
  for (const auto &[dx, target] :
       {std::pair{kDayStep, 166.5}, std::pair{kHourStep, 179.0}, std::pair{kMinuteStep, 179.99}})
    search(
        x, a, dx, [t = target](double v) { return v < t; },
        [t = target](double v) { return t - v; });
  r.fm = momentOfTimeValue(x);
  return r;
}

LunarDate solarToLunarAstro(int32_t year, uint16_t month, uint16_t day) {
  const NewMoons nm = getNewMoonsAround(year, month, day);
  const auto lunarDay =
      static_cast<uint16_t>(calcDaysBetween({year, month, day}, nm.nm1.date()) + 1);

  const JeolgiMoment mid = getJeolgiAround(nm.nm1)[1];
  const int k = mid.index;
  const int k2 = k + 2 > 24 ? 1 : k + 2;
  int64_t gap = int64_t{jeolgiMinutes[k2]} - jeolgiMinutes[k];
  if (gap < 0) gap += yearMinutes;
  const Moment nextMid = calcMomentFromMinutes(mid.moment, -gap);
  const Moment &m1 = nm.nm1;
  const Moment &m2 = nm.nm2;
  const Moment &md = mid.moment;

  int lunarMonth;
  bool leap = false;
  if ((md.month == m1.month && md.day >= m1.day) || (md.month == m2.month && md.day < m2.day)) {
    lunarMonth = (k - 1) / 2 + 1;
  } else if ((nextMid.month == m2.month && nextMid.day < m2.day) ||
             (nextMid.month == m1.month && nextMid.day >= m1.day) ||
             (nextMid.month > m1.month && nextMid.month < m2.month)) {
    lunarMonth = (k2 - 1) / 2 + 1;
  } else {
    lunarMonth = (k - 1) / 2 + 1;
    leap = true; // no middle term inside the month
  }
  int32_t lunarYear = m1.year - (lunarMonth == 12 && m1.month == 1 ? 1 : 0);

  if ((lunarMonth >= 1 && lunarMonth <= 5) || lunarMonth == 12 || (leap && lunarMonth == 11)) {
    // Check the numbering against the month before (two days before its new moon).
    const Date before = calcMomentFromMinutes(m1, 2880).date();
    const LunarDate prev = solarToLunar(before.year, before.month, before.day);
    const int expected = lunarMonth == 1 ? 12 : lunarMonth - 1;
    auto stepBack = [&] {
      if (--lunarMonth == 0) {
        lunarMonth = 12;
        --lunarYear;
      }
    };
    if (prev.month == expected) {
      leap = false;
    } else if (leap) {
      if (lunarMonth != prev.month) {
        stepBack();
        leap = false;
      }
    } else if (lunarMonth == prev.month) {
      leap = true;
    } else {
      stepBack();
    }
  }
  return {lunarYear, static_cast<uint16_t>(lunarMonth), lunarDay, leap};
}

std::optional<Date> lunarToSolarAstro(int32_t year, uint16_t month, uint16_t day, bool leap) {
  const Moment spring = getJeolgiAround(year, 2, 15, 0, 0)[0].moment;
  const Moment middle = calcMomentFromMinutes(spring, -int64_t{jeolgiMinutes[2 * month - 1]});
  const NewMoons nm = getNewMoonsAround(middle.year, middle.month, middle.day);
  auto isAsked = [&](const Moment &newMoon) {
    const LunarDate l = solarToLunar(newMoon.year, newMoon.month, newMoon.day);
    return l.year == year && l.month == month;
  };
  if (isAsked(nm.nm1)) {
    if (leap && isAsked(nm.nm2)) return dateAfterDays(nm.nm2.date(), day);
    return dateAfterDays(nm.nm1.date(), day);
  }
  if (isAsked(nm.nm2)) return dateAfterDays(nm.nm2.date(), day);
  return std::nullopt;
}

} // namespace daon
