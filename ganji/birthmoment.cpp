#include "ganji/birthmoment.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "calendar/adjdate.hpp"
#include "calendar/gregorian.hpp"
#include "calendar/sky.hpp"

namespace daon {
namespace {

// Writes v in `width` digits (zero-padded) and returns the end.
char *putDigits(char *out, unsigned v, int width) {
  for (int i = width; i > 0; --i, v /= 10) out[i - 1] = static_cast<char>('0' + v % 10);
  return out + width;
}

// "YYYY-MM-DD?HH:MM" with `separator` between the date and the time; years outside 0..9999 as
// printf writes them.
char *putMoment(char *out, const Moment &m, char separator) {
  if (m.year < 0 || m.year > 9999 || m.month > 99 || m.day > 99 || m.hour > 99 || m.minute > 99)
    return out + std::snprintf(out, 40, "%04d-%02d-%02d%c%02d:%02d", m.year, m.month, m.day,
                               separator, m.hour, m.minute);
  out = putDigits(out, static_cast<unsigned>(m.year), 4);
  *out++ = '-';
  out = putDigits(out, m.month, 2);
  *out++ = '-';
  out = putDigits(out, m.day, 2);
  *out++ = separator;
  out = putDigits(out, m.hour, 2);
  *out++ = ':';
  return putDigits(out, m.minute, 2);
}

} // namespace

char *writeMoment(char *out, const Moment &m) {
  return putMoment(out, m, ' ');
}

char *writeOffset(char *out, int32_t offsetSeconds) {
  const int32_t a = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
  if (a / 3600 > 99) {
    const char sign = offsetSeconds < 0 ? '-' : '+';
    if (a % 60 != 0)
      return out +
             std::snprintf(out, 24, "%c%02d:%02d:%02d", sign, a / 3600, a % 3600 / 60, a % 60);
    return out + std::snprintf(out, 24, "%c%02d:%02d", sign, a / 3600, a % 3600 / 60);
  }
  *out++ = offsetSeconds < 0 ? '-' : '+';
  out = putDigits(out, static_cast<unsigned>(a / 3600), 2);
  *out++ = ':';
  out = putDigits(out, static_cast<unsigned>(a % 3600 / 60), 2);
  if (a % 60 == 0) return out;
  *out++ = ':';
  return putDigits(out, static_cast<unsigned>(a % 60), 2);
}

char *writeIsoMoment(char *out, const Moment &m, int32_t offsetSeconds) {
  const int32_t rounded = static_cast<int32_t>(std::lround(offsetSeconds / 60.0) * 60);
  return writeOffset(putMoment(out, m, 'T'), rounded);
}

std::string formatMoment(const Moment &m) {
  char buf[kMomentTextSize];
  return {buf, writeMoment(buf, m)};
}

std::string formatOffset(int32_t offsetSeconds) {
  char buf[kMomentTextSize];
  return {buf, writeOffset(buf, offsetSeconds)};
}

std::string isoMoment(const Moment &m, int32_t offsetSeconds) {
  char buf[kMomentTextSize];
  return {buf, writeIsoMoment(buf, m, offsetSeconds)};
}

std::vector<int> shownMinutes(const std::vector<int64_t> &seconds, int64_t total) {
  std::vector<int> out;
  int64_t sum = 0;
  for (const int64_t s : seconds) {
    out.push_back(static_cast<int>(std::lround(static_cast<double>(s) / 60)));
    sum += out.back();
  }
  while (sum != total && !out.empty()) {
    const int step = sum < total ? 1 : -1;
    // The entry whose rounding gave away most in this direction.
    size_t best = 0;
    double bestGap = -1e18;
    for (size_t i = 0; i < out.size(); ++i) {
      const double gap = step * (static_cast<double>(seconds[i]) / 60 - out[i]);
      if (gap > bestGap) bestGap = gap, best = i;
    }
    out[best] += step;
    sum += step;
  }
  return out;
}

BirthMoment birthMomentOf(const ChartRequest &r, const Tpalja &c) {
  BirthMoment b;
  b.entered = c.birth();
  b.clock = c.clock();
  const auto &o = c.options();
  b.zone = o ? o->zone : std::string("Asia/Seoul");
  b.pillarMoment = c.correctedMoment();
  const bool korea = !o || o->korea();
  const int32_t region =
      static_cast<int32_t>(civilMinuteNumber(c.dSolarDate()) - civilMinuteNumber(b.entered));

  std::vector<std::string> reasons;
  std::vector<int64_t> seconds;
  std::vector<bool> tableReasons; // the correction table's reasons say their minutes
  auto add = [&](const std::string &reason, int64_t s, bool fromTable = false) {
    reasons.push_back(reason);
    seconds.push_back(s);
    tableReasons.push_back(fromTable);
  };
  auto degrees = [](double lon) {
    char deg[48];
    std::snprintf(deg, sizeof deg, "%.2f°%s", std::fabs(lon), lon >= 0 ? "E" : "W");
    return std::string(deg);
  };
  const int32_t standard = b.clock.offsetSeconds - b.clock.summerSeconds;
  if (o && o->basis != TimeBasis::Standard) {
    // Each cause apart: the zone's summer time, its meridian against the birthplace's longitude,
    // the equation of time.
    const double lon = o->longitude.value_or(0);
    if (b.clock.summerSeconds != 0)
      add("서머타임 (" + b.clock.abbreviation + ")", -b.clock.summerSeconds);
    add("경도 보정 (" + degrees(lon) + ")",
        std::llround(meanSolarOffsetSeconds(lon)) - static_cast<int64_t>(standard));
    if (o->basis == TimeBasis::TrueSolar) add("균시차", std::llround(c.equationOfTime() * 60));
    b.pillarOffset = static_cast<int32_t>(
        std::llround(meanSolarOffsetSeconds(lon) +
                     (o->basis == TimeBasis::TrueSolar ? c.equationOfTime() * 60 : 0)));
  } else if (!korea) {
    if (b.clock.summerSeconds != 0)
      add("서머타임 (" + b.clock.abbreviation + ")", -b.clock.summerSeconds);
    b.pillarOffset = standard;
  } else if (!o) {
    if (aDosiMin[r.Dosi] != 0)
      add("출생 지역 " + std::string(kDosiNames[static_cast<size_t>(r.Dosi)]),
          aDosiMin[r.Dosi] * 60);
    for (const std::string &reason : c.correctionReasons())
      add(reason, reasonMinutes(reason) * 60, true);
    b.pillarOffset = kMeridian1275Seconds + region * 60;
  } else {
    // A place in Korea: its longitude minutes, then the zone's summer time and meridian.
    const int32_t minutes = region + o->longitudeMinutes;
    if (o->longitudeMinutes != 0 || o->longitude)
      add("출생지 경도 (" + degrees(o->longitude.value_or(127.5)) + ")", o->longitudeMinutes * 60);
    if (region != 0)
      add("출생 지역 " + std::string(kDosiNames[static_cast<size_t>(r.Dosi)]), region * 60);
    if (b.clock.summerSeconds != 0)
      add(std::string(kSummerTimeReason), -b.clock.summerSeconds, true);
    if (standard == 9 * 3600)
      add(std::string(kMeridian135Reason), kMeridian135Minutes * 60, true);
    else if (standard != kMeridian1275Seconds)
      add("지방평균시 (" + b.clock.abbreviation + " " + formatOffset(standard) + ")",
          kMeridian1275Seconds - static_cast<int64_t>(standard));
    b.pillarOffset = kMeridian1275Seconds + minutes * 60;
  }
  b.enteredOffset = b.clock.offsetSeconds;
  const int64_t shownTotal = civilMinuteNumber(b.pillarMoment) - civilMinuteNumber(b.entered);
  const std::vector<int> minutes = shownMinutes(seconds, shownTotal);
  for (size_t i = 0; i < reasons.size(); ++i)
    b.corrections.push_back({reasons[i], minutes[i], seconds[i], tableReasons[i]});

  // The terms around the birth and the exact luck start, as the chart found them.
  b.terms = c.birthTerms();
  b.luck = c.luckStart();

  if (!b.clock.skipped.empty()) b.clockWarnings.push_back(b.clock.skipped);
  const bool later = c.fold() == Fold::Later;
  if (b.clock.doubled)
    b.clockWarnings.push_back(formatMoment(b.entered) + "은(는) 두 번 있었던 시각입니다: " +
                              (later ? "뒤의 시각(" : "앞의 시각(") + b.clock.abbreviation +
                              ")으로 보았습니다.");
  else if (later)
    b.clockWarnings.push_back(formatMoment(b.entered) +
                              "은(는) 두 번 있었던 시각이 아니어서 뒤의 시각 선택은 적용되지 "
                              "않습니다.");
  if (!o) {
    // The table and the zone's history part on some days: say how each reads the clock.
    const ClockReading zone = c.zoneClock();
    if (zone.utcSeconds != b.clock.utcSeconds)
      b.clockWarnings.push_back(
          formatMoment(b.entered) + "은(는) 보정표로 UTC" + formatOffset(b.clock.offsetSeconds) +
          ", tzdata(Asia/Seoul)로 UTC" + formatOffset(zone.offsetSeconds) + "(" +
          zone.abbreviation +
          ")입니다: 이 명식은 보정표를 따르며, tzdata의 읽기는 출생지를 주면 얻습니다.");
  }
  if (o && !korea && o->basis == TimeBasis::Standard)
    b.clockWarnings.push_back("표준시 기준이라 경도 보정은 하지 않았습니다: 출생지 경도의 "
                              "보정은 지방평균시 기준이 합니다.");
  return b;
}

} // namespace daon
