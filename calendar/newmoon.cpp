// Built with -ffp-contract=off and without -ffast-math: the constants, the order of every sum
// and the extended precision are part of the result. A fused or reordered operation moves a new
// moon by a minute for dates far from 1996.
#include "calendar/newmoon.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "calendar/jeolgi.hpp"

namespace daon {

static_assert(std::numeric_limits<long double>::digits == 64,
              "the new-moon search needs x87 extended precision (64-bit significand)");

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr Moment kEpoch{1995, 12, 31, 0, 0};
constexpr Date kEpochDate{1995, 12, 31};
// Both slightly shorter than an hour and a minute; the found moments depend on it.
constexpr long double kHourStep = 0.04166666666L;
constexpr long double kMinuteStep = 0.000694444L;

inline long double rad(long double degrees) {
  return degrees * kPi / 180.0L;
}

Date dateAfterDays(const Date &start, uint16_t day) {
  // start plus `day` days less ten minutes: the date day-1 days after start.
  const Moment m{start.year, start.month, start.day, 0, 0};
  return calcMomentFromMinutes(m, 10 - kMinutesPerDay * day).date();
}

} // namespace

long double normDegree(long double x) {
  const int64_t q = static_cast<int64_t>(x) / 360;
  x = x - 360.0L * static_cast<long double>(q);
  while (x >= 360.0L || x < 0.0L) {
    if (x > 0.0L)
      x -= 360.0L;
    else
      x += 360.0L;
  }
  return x;
}

long double getMoonSunAngle(TimeValue x) {
  const long double L = 0.98564736L * x + 278.956807L;
  const long double P = 0.00004708L * x + 282.869498L;
  const long double M = rad(L - P);
  const long double sunLong = normDegree(L + 1.919L * sinl(M) + 0.02L * sinl(2.0L * M));

  const long double Lm = 13.17639648L * x + 27.836584L;
  const long double Pm = 0.11140356L * x + 280.425774L;
  const long double Mm = rad(Lm - Pm);
  const long double N = 202.489407L - 0.05295377L * x;
  const long double F = rad(Lm - N);
  const long double moonLong =
      normDegree(Lm + 5.068889L * sinl(Mm) + 0.146111L * sinl(2.0L * Mm) + 0.01L * sinl(3.0L * Mm) -
                 0.238056L * sinl(M) - 0.087778L * sinl(Mm + M) + 0.048889L * sinl(Mm - M) -
                 0.129722L * sinl(2.0L * F) - 0.011111L * sinl(2.0L * F - Mm) -
                 0.012778L * sinl(2.0L * F + Mm));
  return normDegree(moonLong - sunLong);
}

Moment momentOfTimeValue(TimeValue x) {
  const auto t = static_cast<int64_t>((x + 0.375L) * kMinutesPerDay);
  return calcMomentFromMinutes(kEpoch, -t);
}

namespace {

// Upper bound of the angle's speed in degrees per day: the derivative of the model above is at
// most 13.56 (and at least 10.8, so the angle only ever grows with x).
constexpr long double kMaxAngleRate = 14.5L;

// Steps x by dx while keep(a) holds, a being the angle at x. distance(a) is a lower bound on how
// far the angle must still move before keep can turn false; steps that cannot get that far are
// taken without evaluating the angle. x still advances by the same additions one at a time, so
// the result is exactly that of evaluating every step, at a tenth of the cost.
template <class Keep, class Distance>
void search(TimeValue &x, long double &a, long double dx, Keep keep, Distance distance) {
  const long double perStep = kMaxAngleRate * (dx < 0 ? -dx : dx);
  while (keep(a)) {
    const long double d = distance(a);
    for (auto skip = d > perStep ? static_cast<int64_t>(d / perStep) - 1 : 0; skip > 0; --skip)
      x += dx;
    x += dx;
    a = getMoonSunAngle(x);
  }
}

// The forward search for the new moon that ends a month, from the angle a at x.
void forwardToNewMoon(TimeValue &x, long double &a, long double dayThreshold) {
  search(
      x, a, 1.0L, [&](long double v) { return v < dayThreshold; },
      [&](long double v) { return dayThreshold - v; });
  search(
      x, a, kHourStep, [](long double v) { return v < 359.0L; },
      [](long double v) { return 359.0L - v; });
  // Ends only after the angle wraps past 360.
  search(
      x, a, kMinuteStep, [](long double v) { return v > 0.01L; },
      [](long double v) { return 360.0L - v; });
}

} // namespace

NewMoons getNewMoonsAround(int32_t year, uint16_t month, uint16_t day) {
  NewMoons r{};
  const TimeValue x0 = calcDaysBetween({year, month, day}, kEpochDate);
  const long double a0 = getMoonSunAngle(x0);

  // Backward to the conjunction that opens the month.
  TimeValue x = x0;
  long double a = a0;
  search(
      x, a, -1.0L, [](long double v) { return v > 13.5L; },
      [](long double v) { return v - 13.5L; });
  search(
      x, a, -kHourStep, [](long double v) { return v > 1.0L; },
      [](long double v) { return v - 1.0L; });
  // Ends only after the angle wraps below 0.
  search(
      x, a, -kMinuteStep, [](long double v) { return v < 359.99L; },
      [](long double v) { return v; });
  r.nm1 = momentOfTimeValue(x);

  // Forward to the conjunction that ends it.
  x = x0;
  a = a0;
  forwardToNewMoon(x, a, 346.5L);
  r.nm2 = momentOfTimeValue(x);

  // The new moon falls on the date itself after its 09:00 mark: the month starts there.
  if (r.nm2.month == month && r.nm2.day == day) {
    r.nm1 = r.nm2;
    forwardToNewMoon(x, a, 347.0L);
    r.nm2 = momentOfTimeValue(x);
  }

  x = static_cast<long double>(calcDaysBetween(r.nm1.date(), kEpochDate)) + 12.0L;
  a = getMoonSunAngle(x);
  for (const auto &[dx, target] :
       {std::pair{1.0L, 166.5L}, std::pair{kHourStep, 179.0L}, std::pair{kMinuteStep, 179.99L}})
    search(
        x, a, dx, [t = target](long double v) { return v < t; },
        [t = target](long double v) { return t - v; });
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
