// A birth's clock time read in its place's time-zone history (the IANA database of Debian's
// tzdata, through Howard Hinnant's date/tz), and the solar times of its longitude.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "calendar/daycalc.hpp"

namespace daon {

// Which of two instants a clock time that happened twice (summer time ending) means.
enum class Fold : int8_t { Earlier, Later };

// The clock the day and hour pillars are read on: the standard time (the Korean correction
// table's clock in Korea, the zone's standard time elsewhere), the local mean solar time of the
// longitude, or the apparent solar time (mean solar plus the equation of time).
enum class TimeBasis : int8_t { Standard, MeanSolar, TrueSolar };

// Their names on the command line, in the web API and the JSON: standard, mean-solar,
// true-solar; earlier, later. Nothing for any other name.
std::string_view timeBasisName(TimeBasis basis);
std::optional<TimeBasis> timeBasisOf(std::string_view name);
std::optional<Fold> foldOf(std::string_view name);
// Its name on the chart and the input form: 표준시, 지방평균시, 진태양시.
std::string_view timeBasisLabel(TimeBasis basis);

// What the zone's history says of a clock time.
struct ClockReading {
  int64_t utcSeconds = 0;    // the instant, seconds since 1970-01-01 00:00 UTC
  int32_t offsetSeconds = 0; // the zone's offset from UTC then, summer time included
  int32_t summerSeconds = 0; // the summer time in it (0 when none)
  bool doubled = false;      // the clock showed this time twice; `fold` chose the instant
  std::string skipped;       // when the clock never showed it (and it was not refused): why
  std::string abbreviation;  // KST, KDT, EDT, LMT …
};

// A clock time the zone never showed (the hour skipped when summer time began); what() names the
// gap in Korean.
class ClockGapError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Whether the time-zone database knows a zone name.
bool isKnownZone(const std::string &zone);
// Reads a clock time in a zone. Throws ClockGapError for a time that never happened (unless
// `refuseGap` is false: it is then read at the offset before the gap and `skipped` says so) and
// std::invalid_argument for an unknown zone.
ClockReading readClock(const Moment &clock, const std::string &zone, Fold fold = Fold::Earlier,
                       bool refuseGap = true);

// The moment (Korean clock fields, UTC+9) of an instant, to the minute (seconds dropped).
Moment kstMomentOf(int64_t utcSeconds);
// The wall-clock moment of an instant at a fixed offset, to the minute.
Moment momentAtOffset(int64_t utcSeconds, int64_t offsetSeconds);
// Seconds since 1970 UTC of a moment read at a fixed offset.
int64_t utcSecondsOf(const Moment &m, int64_t offsetSeconds);

// UTC+8:30, the clock of the 127.5° meridian the Korean correction table reads the pillars on.
inline constexpr int32_t kMeridian1275Seconds = 8 * 3600 + 1800;

// Local mean solar time offset of a longitude (degrees east), in seconds: 4 minutes a degree.
inline double meanSolarOffsetSeconds(double longitude) {
  return longitude * 240;
}

} // namespace daon
