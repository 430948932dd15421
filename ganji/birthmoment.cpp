#include "ganji/birthmoment.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "calendar/adjdate.hpp"
#include "calendar/gregorian.hpp"

namespace daon {
namespace {

// Adds whole years and months to a moment, the day kept within its month.
Moment addMonths(Moment m, int64_t months) {
  const int64_t total = m.year * 12LL + (m.month - 1) + months;
  m.year = static_cast<int32_t>(total / 12);
  m.month = static_cast<uint16_t>(total % 12 + 1);
  const int last = gregorianMonthDays(m.year, m.month);
  if (m.day > last) m.day = static_cast<uint16_t>(last);
  return m;
}

} // namespace

std::string formatMoment(const Moment &m) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", m.year, m.month, m.day, m.hour,
                m.minute);
  return buf;
}

BirthMoment birthMomentOf(const ChartRequest &r, const Tpalja &c) {
  BirthMoment b;
  b.entered = parseBirth(c.sSolarDate());
  b.clock = c.clock();
  const auto &o = c.options();
  b.zone = o ? o->zone : std::string("Asia/Seoul");
  b.pillarMoment = c.correctedMoment();

  auto add = [&](const std::string &reason, int minutes) {
    b.corrections.push_back({reason, minutes});
  };
  const bool tableDay = !o || (o->korea() && o->basis == TimeBasis::Standard);
  if (o && !o->korea() && o->basis == TimeBasis::Standard) {
    if (b.clock.summerSeconds != 0)
      add("서머타임 (" + b.clock.abbreviation + ")", -b.clock.summerSeconds / 60);
  } else if (o && o->basis != TimeBasis::Standard) {
    const double lon = o->longitude.value_or(0);
    const int longitude =
        static_cast<int>(std::lround((meanSolarOffsetSeconds(lon) - b.clock.offsetSeconds) / 60.0));
    char deg[48];
    std::snprintf(deg, sizeof deg, "경도 보정 (%.2f°%s)", std::fabs(lon), lon >= 0 ? "E" : "W");
    add(deg, longitude);
    if (o->basis == TimeBasis::TrueSolar)
      add("균시차", static_cast<int>(std::lround(o->equationOfTime)));
  }
  if (tableDay) {
    if (aDosiMin[r.Dosi] != 0)
      add("출생 지역 " + std::string(kDosiNames[static_cast<size_t>(r.Dosi)]), aDosiMin[r.Dosi]);
    for (const std::string &reason : c.correctionReasons()) add(reason, reasonMinutes(reason));
  }

  b.terms = c.sky().jeolgiAround(c.termBasis());
  const Moment basis = c.termBasis();
  const Moment t = c.direction() == 1 ? b.terms[2].moment : b.terms[0].moment;
  const int64_t span = std::llabs(civilMinuteNumber(t) - civilMinuteNumber(basis));
  b.luck.years = span / 4320;
  b.luck.months = span % 4320 / 360;
  b.luck.days = span % 360 / 12;
  b.luck.hours = span % 12 * 2;
  b.luck.date = addMinutes(addMonths(b.entered, b.luck.years * 12 + b.luck.months),
                           (b.luck.days * 24 + b.luck.hours) * 60);

  if (!b.clock.skipped.empty()) b.clockWarnings.push_back(b.clock.skipped);
  if (b.clock.doubled)
    b.clockWarnings.push_back(formatMoment(b.entered) + "은(는) 두 번 있었던 시각입니다: " +
                              (r.ClockFold == Fold::Later ? "뒤의 시각(" : "앞의 시각(") +
                              b.clock.abbreviation + ")으로 보았습니다.");
  return b;
}

} // namespace daon
