#include "calendar/birthtime.hpp"

#include <date/tz.h>

#include "calendar/gregorian.hpp"

namespace daon {
namespace {

using Seconds = std::chrono::seconds;

date::local_time<Seconds> localOf(const Moment &m) {
  return date::local_days{date::year{m.year} / static_cast<unsigned>(m.month) /
                          static_cast<unsigned>(m.day)} +
         std::chrono::hours{m.hour} + std::chrono::minutes{m.minute};
}

std::string hhmm(int64_t minuteOfDay) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%02d:%02d", static_cast<int>(minuteOfDay / 60),
                static_cast<int>(minuteOfDay % 60));
  return buf;
}

// The summer time in effect: the offset above the zone's standard one. The system database keeps
// only a flag for it, so the standard offset is that of the nearest period before without one.
int32_t summerOf(const date::time_zone *z, const date::sys_info &info) {
  if (info.save == std::chrono::minutes{0}) return 0;
  date::sys_info before = info;
  for (int i = 0; i < 8 && before.save != std::chrono::minutes{0}; ++i)
    before = z->get_info(before.begin - Seconds{1});
  if (before.save != std::chrono::minutes{0}) return 3600; // an hour, as nearly always
  return static_cast<int32_t>((info.offset - before.offset).count());
}

// A standard offset as the meridian it stands for ("동경 135°"), or local mean time when it is not
// a whole quarter of an hour.
std::string meridianOf(int64_t offsetSeconds) {
  if (offsetSeconds % 900 != 0) return "지방평균시";
  const double deg = static_cast<double>(offsetSeconds < 0 ? -offsetSeconds : offsetSeconds) / 240;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s %g°", offsetSeconds < 0 ? "서경" : "동경", deg);
  return buf;
}

// Why the clock jumped: summer time beginning, or the standard meridian moving (Korea's 127.5° to
// 135° of 1912 and 1961, a zone's change of standard time).
std::string gapCause(const date::time_zone *z, const date::sys_info &first,
                     const date::sys_info &second) {
  const int32_t summer1 = summerOf(z, first), summer2 = summerOf(z, second);
  if (summer2 > summer1) return "서머타임 시작";
  const int64_t std1 = first.offset.count() - summer1;
  const int64_t std2 = second.offset.count() - summer2;
  return "표준 자오선 변경: " + meridianOf(std1) + " → " + meridianOf(std2);
}

} // namespace

namespace {
constexpr std::string_view kBasisNames[3] = {"standard", "mean-solar", "true-solar"};
constexpr std::string_view kBasisLabels[3] = {"표준시", "지방평균시", "진태양시"};
} // namespace

std::string_view timeBasisName(TimeBasis basis) {
  return kBasisNames[static_cast<int>(basis)];
}

std::string_view timeBasisLabel(TimeBasis basis) {
  return kBasisLabels[static_cast<int>(basis)];
}

std::optional<TimeBasis> timeBasisOf(std::string_view name) {
  for (int i = 0; i < 3; ++i)
    if (kBasisNames[i] == name) return static_cast<TimeBasis>(i);
  return std::nullopt;
}

std::optional<Fold> foldOf(std::string_view name) {
  if (name == "earlier") return Fold::Earlier;
  if (name == "later") return Fold::Later;
  return std::nullopt;
}

bool isKnownZone(const std::string &zone) {
  try {
    return date::locate_zone(zone) != nullptr;
  } catch (const std::exception &) {
    return false;
  }
}

ClockReading readClock(const Moment &clock, const std::string &zone, Fold fold, bool refuseGap) {
  const date::time_zone *z = nullptr;
  try {
    z = date::locate_zone(zone);
  } catch (const std::exception &) {
    throw std::invalid_argument("unknown time zone " + zone);
  }
  const auto local = localOf(clock);
  const date::local_info li = z->get_info(local);
  if (li.result == date::local_info::nonexistent) {
    // The clock jumped from the end of the first period to the offset of the second.
    const int64_t startLocal = (li.first.end.time_since_epoch() + li.first.offset).count();
    const int64_t startMinute = floorMod(floorDiv(startLocal, 60), kMinutesPerDay);
    const int64_t gap = (li.second.offset - li.first.offset).count() / 60;
    std::string why =
        (formatBirth(clock).substr(0, 8) + " " + hhmm(clock.hour * 60 + clock.minute) + "은(는) " +
         zone + "에 없는 시각입니다: " + hhmm(startMinute) + "부터 " + std::to_string(gap) +
         "분을 건너뛰었습니다 (" + gapCause(z, li.first, li.second) + ").");
    if (refuseGap) throw ClockGapError(why);
    ClockReading r;
    r.offsetSeconds = static_cast<int32_t>(li.first.offset.count());
    r.summerSeconds = summerOf(z, li.first);
    r.abbreviation = li.first.abbrev;
    r.utcSeconds = utcSecondsOf(clock, r.offsetSeconds);
    r.skipped = std::move(why);
    return r;
  }
  ClockReading r;
  const date::sys_info &info =
      li.result == date::local_info::ambiguous && fold == Fold::Later ? li.second : li.first;
  r.doubled = li.result == date::local_info::ambiguous;
  r.offsetSeconds = static_cast<int32_t>(info.offset.count());
  r.summerSeconds = summerOf(z, info);
  r.abbreviation = info.abbrev;
  r.utcSeconds = utcSecondsOf(clock, r.offsetSeconds);
  return r;
}

int64_t utcSecondsOf(const Moment &m, int64_t offsetSeconds) {
  return civilMinuteNumber(m) * 60 - offsetSeconds;
}

Moment momentAtOffset(int64_t utcSeconds, int64_t offsetSeconds) {
  return momentOfMinuteNumber(floorDiv(utcSeconds + offsetSeconds, 60));
}

Moment kstMomentOf(int64_t utcSeconds) {
  return momentAtOffset(utcSeconds, 9 * 3600);
}

} // namespace daon
