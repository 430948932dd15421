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

// One cause of the difference between the clock as entered and the pillar moment: its exact
// seconds, and the whole minutes shown, rounded so that the shown minutes of the list add up to the
// shown difference (the pillar moment is the minute it falls in).
struct Correction {
  std::string reason;
  int minutes = 0;
  int64_t seconds = 0;
  bool minutesInReason = false; // the reason says its minutes itself (the correction table's)
};

struct BirthMoment {
  Moment entered; // the clock as entered (solar)
  std::string zone;
  ClockReading clock;
  Moment pillarMoment;
  std::vector<Correction> corrections;
  std::array<JeolgiMoment, 3> terms{}; // the month-opening term before, the middle term, the next
  LuckStart luck;                      // the chart's luckStart()
  // A skipped or doubled clock time, a fold that does not apply, the zone's other reading, a
  // standard basis abroad without longitude correction.
  std::vector<std::string> clockWarnings;
  // The offsets (seconds east of UTC) of the clocks the moments are on: the clock as entered, the
  // pillar moment (to the minute on the solar bases) and the terms (Korean time).
  int32_t enteredOffset = 0;
  int32_t pillarOffset = 0;
  static constexpr int32_t kTermOffset = 9 * 3600;
};

BirthMoment birthMomentOf(const ChartRequest &validated, const Tpalja &chart);

// "YYYY-MM-DD HH:MM"
std::string formatMoment(const Moment &m);
// "YYYY-MM-DDTHH:MM+09:00" (ISO 8601; the offset to the minute).
std::string isoMoment(const Moment &m, int32_t offsetSeconds);
// "+09:00", "+08:27:52": an offset from UTC, with its seconds when it has any.
std::string formatOffset(int32_t offsetSeconds);
// The same three texts written into a buffer of kMomentTextSize chars without allocating (a
// chart's JSON writes dozens of them); each returns the end of what it wrote.
inline constexpr size_t kMomentTextSize = 64;
char *writeMoment(char *out, const Moment &m);
char *writeIsoMoment(char *out, const Moment &m, int32_t offsetSeconds);
char *writeOffset(char *out, int32_t offsetSeconds);

// Shown minutes for exact seconds: each rounded, then the roundings moved a minute at a time, the
// largest remainders first, until they add up to `total`.
std::vector<int> shownMinutes(const std::vector<int64_t> &seconds, int64_t total);

} // namespace daon
