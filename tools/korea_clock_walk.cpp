// Walks every minute of Korean civil time from 1908 to 1988 and prints the spans where the
// correction table and tzdata's Asia/Seoul read the clock at different offsets from UTC (the
// earlier reading of a doubled time, a skipped time at the offset before the gap), as the
// time-basis page lists them:
//   build/tests/korea_clock_walk [FIRST_YEAR LAST_YEAR]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "calendar/adjdate.hpp"
#include "calendar/birthtime.hpp"
#include "calendar/gregorian.hpp"
#include "ganji/birthmoment.hpp"

using namespace daon;

int main(int argc, char **argv) {
  const int first = argc > 2 ? std::atoi(argv[1]) : 1908;
  const int last = argc > 2 ? std::atoi(argv[2]) : 1988;
  const int64_t from = civilMinuteNumber({first, 1, 1, 0, 0});
  const int64_t to = civilMinuteNumber({last + 1, 1, 1, 0, 0});
  bool open = false;
  int64_t start = 0, previous = 0;
  int32_t tableOffset = 0, zoneOffset = 0;
  std::string zoneAbbreviation;
  auto close = [&] {
    std::printf("%s – %s  보정표 UTC%s, tzdata UTC%s (%s)\n",
                formatMoment(momentOfMinuteNumber(start)).c_str(),
                formatMoment(momentOfMinuteNumber(previous)).c_str(),
                formatOffset(tableOffset).c_str(), formatOffset(zoneOffset).c_str(),
                zoneAbbreviation.c_str());
    open = false;
  };
  for (int64_t m = from; m < to; ++m) {
    const Moment clock = momentOfMinuteNumber(m);
    const TAdjDate table(static_cast<uint16_t>(clock.year), clock.month, clock.day, clock.hour,
                         clock.minute);
    const int32_t t = table.civilOffsetMinutes() * 60;
    const ClockReading z = readClock(clock, "Asia/Seoul", Fold::Earlier, false);
    const bool parts = t != z.offsetSeconds;
    if (open && (!parts || t != tableOffset || z.offsetSeconds != zoneOffset)) close();
    if (parts && !open) {
      open = true;
      start = m;
      tableOffset = t;
      zoneOffset = z.offsetSeconds;
      zoneAbbreviation = z.abbreviation;
    }
    previous = m;
  }
  if (open) close();
  return 0;
}
