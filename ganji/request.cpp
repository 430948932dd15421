#include "ganji/request.hpp"

#include "calendar/birthtime.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "calendar/lunar.hpp"
#include "calendar/lunarmonths.hpp"
#include "ganji/utf8.hpp"

namespace daon {
namespace {

constexpr const char *kLengthMessage = "198010100700와 같이 12자리 입력을 하여야 합니다.";
constexpr const char *kSolarMessage =
    "잘못 입력하셨습니다. 198010100700 과 같이 생년월일시를 정확히 입력해 주세요.";
constexpr const char *kLunarMessage = "잘못 입력하셨습니다. 음력 일자가 맞는지 확인해 주세요.";
constexpr const char *kLeapMessage =
    "잘못 입력하셨습니다. 음력 일자가 맞는지 윤달인지 확인해 주세요.";

// The birth string split into characters (code points), so that a box holding Hangul is read
// part by part like a box holding digits.
std::vector<std::string_view> characters(std::string_view s) {
  std::vector<std::string_view> out;
  for (size_t i = 0; i < s.size();) {
    out.push_back(utf8CharAt(s, i));
    i += out.back().size();
  }
  return out;
}

// A decimal integer with an optional sign, as the platform's integer conversion reads it.
int parsePart(const std::vector<std::string_view> &chars, size_t from, size_t count) {
  std::string part;
  for (size_t i = from; i < from + count; ++i) part += chars[i];
  const char *first = part.data();
  const char *last = part.data() + part.size();
  bool negative = false;
  if (first != last && (*first == '+' || *first == '-')) negative = *first++ == '-';
  int value = 0;
  const auto [ptr, ec] = std::from_chars(first, last, value);
  if (first == last || ec != std::errc() || ptr != last || (first < last && *first == '-'))
    throw RequestError("'" + part + "' is not a valid integer value");
  return negative ? -value : value;
}

bool after9999(const Moment &m) {
  return m.year > 9999;
}

bool allDigits(std::string_view s) {
  return s.find_first_not_of("0123456789") == std::string_view::npos;
}

} // namespace

ValidRequest validateRequest(const ChartRequest &given, const Sky &sky) {
  ChartRequest r = given;
  auto chars = characters(r.Birth);
  // Eight digits: a birth whose hour is not known, read (and kept) at noon of its day. A request
  // that says so itself keeps the date of its twelve and takes noon too.
  if (chars.size() == 8 || (!r.HourKnown && chars.size() == 12)) {
    r.Birth.resize(r.Birth.size() - (chars.size() == 12 ? chars[8].size() + chars[9].size() +
                                                              chars[10].size() + chars[11].size()
                                                        : 0));
    r.Birth += kUnknownHourClock;
    r.HourKnown = false;
    chars = characters(r.Birth);
  }
  // Exactly twelve: a longer birth would be charted by its first twelve and stored by none.
  if (chars.size() != 12) throw RequestError(kLengthMessage);
  const int year = parsePart(chars, 0, 4);
  const int month = parsePart(chars, 4, 2);
  const int day = parsePart(chars, 6, 2);
  const int hour = parsePart(chars, 8, 2);
  const int minute = parsePart(chars, 10, 2);
  if (year <= 1000) throw RequestError("년은 1000년 보다 커야합니다.");
  if (month < 1 || month > 12) throw RequestError("달은 01월에서 12월 사이 입력 가능합니다.");
  if (day < 1 || day > 31) throw RequestError("일자는 1일에서 31일까지 입력 가능합니다.");
  if (hour < 0 || hour > 23) throw RequestError("시는 00시에서 23시까지 입력 가능합니다.");
  if (minute < 0 || minute > 59) throw RequestError("분은 00분에서 59분까지 입력 가능합니다.");
  // Codes come from fixed lists; other values can only come from stored data or a client.
  for (const RequestFieldInfo &f : kRequestFields) {
    const int32_t code = fieldCode(r, f.field);
    if (!f.accepts(code))
      throw RequestError(std::string(f.name) + " 값이 잘못되었습니다. (" + std::to_string(code) +
                         ")");
  }
  static_assert(kDosiNames.size() == aDosiMin.size(), "a region's list entry and its minutes");

  if (!sky.covers(year))
    throw RequestError(SkyRangeError(sky.kind(), sky.firstYear(), sky.lastYear()).what());
  Moment solar{year, static_cast<uint16_t>(month), static_cast<uint16_t>(day),
               static_cast<uint16_t>(hour), static_cast<uint16_t>(minute)};
  const auto kind = static_cast<CalendarKind>(r.Yangum);
  if (kind == CalendarKind::Solar) {
    if (!isValidCivilDate(year, month, day)) throw RequestError(kSolarMessage);
  } else {
    const bool leap = kind == CalendarKind::LunarLeap;
    const auto m = static_cast<uint16_t>(month), d = static_cast<uint16_t>(day);
    // Converted and back: the same year, month and day must return (the leap flag is not
    // compared, so that years outside the table take a leap flag on a month without one as the
    // regular month, as stored requests of those years always have).
    const auto s = solarOfTypedLunar(sky, year, m, d, leap, false);
    if (!s)
      throw RequestError(leap ? kLeapMessage : kLunarMessage,
                         missingLunarSentence(sky, year, m, d, leap));
    solar = {s->year, s->month, s->day, solar.hour, solar.minute};
  }
  // A place: a zone the database knows, a longitude for the solar bases, a clock time the zone
  // showed.
  // A place brings its own longitude minutes: a region besides it would apply another city's.
  if (givesPlace(r) && r.Dosi != 0) throw RequestError(kPlaceAndRegionMessage);
  if (r.placed()) {
    if (!r.Place.empty() && r.Zone.empty())
      throw RequestError("'" + r.Place + "'(으)로 시작하는 곳이 없습니다.");
    if (r.Zone.empty()) r.Zone = "Asia/Seoul";
    if (!isKnownZone(r.Zone)) throw RequestError("알 수 없는 시간대입니다: " + r.Zone);
    if (r.Longitude && !(*r.Longitude >= -180 && *r.Longitude <= 180))
      throw RequestError("경도는 -180에서 180 사이여야 합니다.");
    if (r.Latitude && !(*r.Latitude >= -90 && *r.Latitude <= 90))
      throw RequestError("위도는 -90에서 90 사이여야 합니다.");
    if (r.Basis != TimeBasis::Standard && !r.Longitude)
      throw RequestError("지방평균시와 진태양시에는 출생지의 경도가 필요합니다.");
    try {
      readClock(solar, r.Zone, r.ClockFold, true);
    } catch (const ClockGapError &e) {
      throw RequestError(e.what());
    }
  }
  // The chart's date arithmetic ends with the year 9999.
  if (after9999(solar) || after9999(addMinutes(solar, aDosiMin[r.Dosi])))
    throw RequestError("9999년 12월 31일 이후의 날짜는 계산할 수 없습니다.");
  // A solar birth is kept as typed; a part typed with a sign is written out plainly.
  r.SBirth = kind == CalendarKind::Solar && r.Birth.size() == 12 && allDigits(r.Birth)
                 ? r.Birth
                 : formatBirth(solar);
  BirthInput birth{solar,
                   static_cast<Sex>(r.Sex),
                   static_cast<YajaRule>(r.Yaja),
                   static_cast<StageMethod>(r.Jungjong),
                   aDosiMin[static_cast<size_t>(r.Dosi)],
                   r.ClockFold,
                   std::nullopt,
                   r.HourKnown};
  if (r.placed())
    birth.place = BirthOptions{r.Zone, r.Longitude, r.Basis, koreanLongitudeMinutes(r)};
  return ValidRequest(std::move(r), std::move(birth), sky);
}

std::string missingLunarSentence(const Sky &sky, int32_t year, uint16_t month, uint16_t day,
                                 bool leap) {
  if (!sky.covers(year)) return {};
  const MissingLunarDate why = whyNoLunarDate(sky, year, month, day, leap);
  const std::string y = "음력 " + std::to_string(year) + "년";
  const std::string m = std::to_string(month) + "월";
  if (why.monthDays)
    return y + " " + (leap ? "윤" : "") + m + "은 " + std::to_string(why.monthDays) +
           "일까지입니다.";
  if (!leap) return {};
  if (why.leapMonth)
    return y + "에는 윤" + m + "이 없고 윤" + std::to_string(why.leapMonth) + "월이 있습니다.";
  if (why.nearestMonth)
    return y + "에는 윤달이 없고, 가장 가까운 윤달은 " + std::to_string(why.nearestYear) + "년 윤" +
           std::to_string(why.nearestMonth) + "월입니다.";
  return y + "에는 윤달이 없습니다.";
}

std::optional<std::string> lunarMonthsWarning(const Tpalja &chart) {
  const Moment &entered = chart.birth();
  const auto dates = lunarSpanDates(entered.year, entered.month, entered.day);
  if (!dates) return std::nullopt;
  char solar[24];
  std::snprintf(solar, sizeof solar, "%04d-%02u-%02u", entered.year, unsigned{entered.month},
                unsigned{entered.day});
  const std::string table = "내장 월표로 음력 " + lunarDateText(dates->table);
  const std::string official = "공식 달력으로 음력 " + lunarDateText(dates->official);
  if (chart.sky().lunarMonths() == LunarMonths::Table)
    return "양력 " + std::string(solar) + "은(는) " + table + ", " + official +
           "입니다: 공식 달력의 날짜는 음력 기준 '공식'(--lunar official)이 줍니다.";
  return "양력 " + std::string(solar) + "은(는) " + official + ", " + table +
         "입니다: 월표의 날짜는 음력 기준 '월표'(--lunar table)가 줍니다.";
}

int16_t koreanLongitudeMinutes(const ChartRequest &r) {
  // The region list's cities by their names in the place list: exactly the list's minutes.
  static constexpr std::pair<std::string_view, int> kListCities[] = {
      {"서울특별시", 1}, {"부산광역시", 2}, {"대구광역시", 3}, {"인천광역시", 4}, {"광주광역시", 5},
      {"대전광역시", 6}, {"청주시", 7},     {"전주시", 8},     {"춘천시", 9},     {"강릉시", 10},
      {"포항", 11},      {"경주시", 12},    {"목포", 13},      {"제주시", 14}};
  if (r.Zone != "Asia/Seoul" || r.Basis != TimeBasis::Standard) return 0;
  for (const auto &[name, dosi] : kListCities)
    if (r.Place == name) return aDosiMin[static_cast<size_t>(dosi)];
  if (!r.Longitude) return 0;
  return static_cast<int16_t>(std::lround((*r.Longitude - 127.5) * 4));
}

bool givesPlace(const ChartRequest &r) {
  return !r.Place.empty() || !r.Zone.empty() || r.Longitude.has_value();
}

Tpalja makePalja(const ValidRequest &valid) {
  return Tpalja(valid.birth(), valid.sky());
}

} // namespace daon
