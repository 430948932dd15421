// Where a chart's birth moment comes from, as the chart shows it and the JSON carries it: the
// clock as entered and its zone, the instant, each correction with its minutes, the moment of the
// day and hour pillars, the terms around the birth and the exact start of the luck.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "calendar/birthtime.hpp"
#include "calendar/jeolgi.hpp"
#include "ganji/palja.hpp"
#include "ganji/request.hpp"

namespace daon {

struct Correction {
  std::string reason;
  int minutes = 0;
};

// The start of the first decade to the hour: 3 days of the span to the term are a year, so a day
// is 4 months, 2 hours are 10 days and 12 minutes a day.
struct LuckStart {
  int64_t years = 0, months = 0, days = 0, hours = 0;
  Moment date; // the birth moved by that much
};

struct BirthMoment {
  Moment entered; // the clock as entered (solar)
  std::string zone;
  ClockReading clock;
  Moment pillarMoment;
  std::vector<Correction> corrections;
  std::array<JeolgiMoment, 3> terms{}; // the month-opening term before, the middle term, the next
  LuckStart luck;
  std::vector<std::string> clockWarnings; // a skipped or doubled clock time
};

BirthMoment birthMomentOf(const ChartRequest &validated, const Tpalja &chart);

// "YYYY-MM-DD HH:MM"
std::string formatMoment(const Moment &m);

} // namespace daon
