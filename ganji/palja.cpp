#include "ganji/palja.hpp"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "calendar/adjdate.hpp"
#include "calendar/gregorian.hpp"
#include "calendar/jeolgi.hpp"
#include "calendar/lunar.hpp"
#include "calendar/precise_sky.hpp"
#include <cmath>

namespace daon {
namespace {

std::string twoDigits(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

// The moment as its 12-digit text reads back, as a stored birth is read: itself within years
// 0..9999 (so the text is only made outside them, where a year keeps what its first four
// characters say).
Moment asStored(const Moment &m) {
  if (m.year >= 0 && m.year <= 9999) return m;
  return parseBirth(formatBirth(m));
}

// A birth read in its zone's history and on its basis. In Korea the standard basis reads the day
// and hour on the 127.5° clock of the instant, moved by the birthplace's longitude minutes (as the
// region list moves the correction table's clock); elsewhere it is the zone's standard time. The
// solar bases take the instant at the longitude. The year and month follow the sky: the real
// instant in UTC+9 under the precise sky; under the mean model the moment the day and hour are read
// at in Korea, the 127.5° clock (UTC+8:30) elsewhere.
PillarFrame placedFrame(const Moment &entered, int16_t adj, YajaRule yaja, const Sky &sky,
                        const BirthOptions &o, Fold fold, double equationOfTime) {
  PillarFrame f;
  const ClockReading r = readClock(entered, o.zone, fold, false);
  f.utcSeconds = r.utcSeconds;
  f.offsetSeconds = r.offsetSeconds;
  f.summerSeconds = r.summerSeconds;
  f.doubled = r.doubled;
  const int minutes = o.korea() ? adj + o.longitudeMinutes : 0;
  f.shifted = asStored(addMinutes(entered, minutes));
  const Moment koreanClock = momentAtOffset(r.utcSeconds, kMeridian1275Seconds + minutes * 60);
  if (o.korea()) {
    f.correctionMinutes =
        static_cast<int32_t>(civilMinuteNumber(koreanClock) - civilMinuteNumber(f.shifted));
    if (r.summerSeconds != 0) f.reasons.push_back(kSummerTimeReason);
    if (r.offsetSeconds - r.summerSeconds == 9 * 3600) f.reasons.push_back(kMeridian135Reason);
  }
  switch (o.basis) {
  case TimeBasis::Standard:
    f.corrected =
        o.korea() ? koreanClock : momentAtOffset(r.utcSeconds, r.offsetSeconds - r.summerSeconds);
    break;
  case TimeBasis::MeanSolar:
  case TimeBasis::TrueSolar: {
    double offset = meanSolarOffsetSeconds(o.longitude.value_or(0));
    if (o.basis == TimeBasis::TrueSolar) offset += equationOfTime * 60;
    f.corrected = momentAtOffset(r.utcSeconds, std::llround(offset));
    break;
  }
  }
  if (sky.kind() == SkyKind::Precise) {
    f.judged = kstMomentOf(r.utcSeconds);
    f.termBasis = f.judged;
  } else {
    f.judged = o.korea() ? koreanClock : momentAtOffset(r.utcSeconds, kMeridian1275Seconds);
    f.termBasis = o.korea() ? f.shifted : f.judged;
  }
  const GanjiOfMoment g = sky.ganjiOfMoment(f.corrected);
  const GanjiOfMoment ym = sky.ganjiOfMoment(f.judged);
  int dayIndex = g.dayGanji;
  if (yaja == YajaRule::Applied && f.corrected.hour == 23) dayIndex = (dayIndex + 59) % 60;
  f.ganji = {g.hourGanji, dayIndex, ym.monthGanji, ym.yearGanji};
  return f;
}

} // namespace

namespace {

// The chart's moments stay within the years 1..9999: the calendar's dates end there, and a birth
// the region's minutes move past them has no chart.
void checkBirth(const BirthInput &b) {
  const Moment &m = b.solar;
  const bool valid = m.year >= 1 && m.year <= 9999 && isValidCivilDate(m.year, m.month, m.day) &&
                     m.hour < 24 && m.minute < 60;
  if (!valid) throw std::invalid_argument("a birth moment that is no date and time of 1..9999");
  const Moment shifted = addMinutes(m, b.regionMinutes);
  if (shifted.year < 1 || shifted.year > 9999)
    throw std::invalid_argument("a birth the region's minutes move outside 1..9999");
}

// Whether jeolgiAround(m) answers with `terms` without asking: m lies strictly inside the month
// they open and close (a term's minute itself is left to the sky, which knows its seconds).
bool within(const std::array<JeolgiMoment, 3> &terms, const Moment &m) {
  const int64_t at = civilMinuteNumber(m);
  return civilMinuteNumber(terms[0].moment) < at && at < civilMinuteNumber(terms[2].moment);
}

} // namespace

Tpalja::Tpalja(const BirthInput &birth, const Sky &sky)
    : input_(birth), sky_{sky.kind(), sky.lunarMonths()} {
  checkBirth(input_);
  const Moment &entered = input_.solar;
  dSolarDate_ = addMinutes(entered, input_.regionMinutes);

  const auto &place = input_.place;
  if (place && place->basis == TimeBasis::TrueSolar) {
    const ClockReading at = readClock(entered, place->zone, input_.fold, false);
    equationOfTime_ = astro::equationOfTimeMinutes(static_cast<double>(at.utcSeconds));
  }
  const PillarFrame frame = pillarFrame(input_, sky, equationOfTime_);
  termBasis_ = frame.termBasis;
  instant_ = frame.utcSeconds;
  clockOffset_ = frame.offsetSeconds;
  summer_ = frame.summerSeconds;
  doubled_ = frame.doubled;
  correctedMoment_ = frame.corrected;
  correctionMinutes_ = frame.correctionMinutes;
  for (auto r : frame.reasons) correctionReasons_.emplace_back(r);

  lunar_ = sky.solarToLunar(entered.year, entered.month, entered.day);

  const Moment termBasis = frame.termBasis;
  const int monthGanji = frame.ganji[2];
  std::array<int, 4> pillars = frame.ganji;
  if (!input_.hourKnown) pillars[0] = -1; // no hour pillar: readNatal leaves it empty
  natal_ = readNatal(pillars, input_.method);

  direction_ = stemAt(Position::Year).polarity == static_cast<int8_t>(input_.sex) ? 1 : 0;
  const auto terms = sky.jeolgiAround(termBasis);
  DaeunNo_ = direction_ == 1
                 ? calcDaeunNo(terms[2].moment.year, terms[2].moment.month, terms[2].moment.day,
                               termBasis.year, termBasis.month, termBasis.day)
                 : calcDaeunNo(termBasis.year, termBasis.month, termBasis.day, terms[0].moment.year,
                               terms[0].moment.month, terms[0].moment.day);
  for (int i = 0; i < 10; ++i) {
    aDaeunNo_[i] = static_cast<int16_t>(10 * i + DaeunNo_);
    const int p =
        direction_ == 1 ? (monthGanji + 120 + i + 1) % 60 : (monthGanji + 120 - i - 1) % 60;
    Daeun_[i] = readLuckPillar(natal_, p, LuckDepth::Full, nullptr);
  }

  // The terms the birth's exact luck start counts to: around the instant on the terms' Korean
  // clock (under the mean model in Korea moved by the region's and the place's minutes, as the
  // start age counts; abroad the mean model's own 127.5° frame, as the month is judged). Mostly
  // the month the start age was read in; the sky is asked again only near a term.
  const bool korea = !place || place->korea();
  birthTermsBasis_ = kstMomentOf(instant_);
  if (sky_.kind() == SkyKind::Mean)
    birthTermsBasis_ = korea
                           ? addMinutes(birthTermsBasis_, input_.regionMinutes +
                                                              (place ? place->longitudeMinutes : 0))
                           : termBasis_;
  birthTerms_ = within(terms, birthTermsBasis_) ? terms : sky.jeolgiAround(birthTermsBasis_);
}

PillarFrame pillarFrame(const BirthInput &birth, const Sky &sky, double equationOfTime,
                        int64_t shiftMinutes) {
  const Moment entered = addMinutes(birth.solar, shiftMinutes);
  const int16_t adj = birth.regionMinutes;
  const YajaRule yaja = birth.yaja;
  const Fold fold = birth.fold;
  if (birth.place) return placedFrame(entered, adj, yaja, sky, *birth.place, fold, equationOfTime);
  PillarFrame f;
  f.shifted = asStored(addMinutes(entered, adj));
  const bool later = fold == Fold::Later;
  const TAdjDate adjDate(static_cast<uint16_t>(f.shifted.year), f.shifted.month, f.shifted.day,
                         f.shifted.hour, f.shifted.minute, later);
  f.corrected = adjDate.corrected();
  f.correctionMinutes = adjDate.diffMin;
  f.reasons = adjDate.reason;
  // The table's one clock: the instant is the clock time read at the table's civil offset, so that
  // the pillar moment is that instant on the 127.5° clock moved by the region's minutes.
  f.offsetSeconds = adjDate.civilOffsetMinutes() * 60;
  f.utcSeconds = utcSecondsOf(entered, f.offsetSeconds);
  f.doubled = adjDate.doubled;
  for (const std::string_view reason : adjDate.reason)
    if (reason == kSummerTimeReason) f.summerSeconds = -kSummerTimeMinutes * 60;
  const GanjiOfMoment g = sky.ganjiOfMoment(f.corrected);
  // The year and month turn at a term's real instant. The mean model judges them, as always, by
  // the corrected moment. The precise sky's terms are real instants in UTC+9: the birth's instant
  // is its clock time corrected to the 127.5° meridian (summer time and standard-meridian
  // periods, without the region's minutes) plus 30 minutes.
  int yearGanji = g.yearGanji;
  int monthGanji = g.monthGanji;
  f.termBasis = f.shifted; // where the start age of the luck is counted from
  if (sky.kind() == SkyKind::Precise) {
    const TAdjDate clock(static_cast<uint16_t>(entered.year), entered.month, entered.day,
                         entered.hour, entered.minute, later);
    f.termBasis = addMinutes(clock.corrected(), 30);
    const GanjiOfMoment real = sky.ganjiOfMoment(f.termBasis);
    yearGanji = real.yearGanji;
    monthGanji = real.monthGanji;
  }
  int dayIndex = g.dayGanji;
  // 야자시: the day pillar stays that of the calendar day; the hour keeps the next day's 子.
  if (yaja == YajaRule::Applied && f.corrected.hour == 23) dayIndex = (dayIndex + 59) % 60;
  f.ganji = {g.hourGanji, dayIndex, monthGanji, yearGanji};
  f.judged = sky.kind() == SkyKind::Precise ? f.termBasis : f.corrected;
  return f;
}

ClockReading Tpalja::zoneClock() const {
  return readClock(input_.solar, input_.place ? input_.place->zone : std::string("Asia/Seoul"),
                   input_.fold, false);
}

std::string Tpalja::sLunaDate() const {
  return std::to_string(lunar_.year) + twoDigits(lunar_.month) + twoDigits(lunar_.day) +
         twoDigits(dSolarDate_.hour) + twoDigits(dSolarDate_.minute);
}

ClockReading Tpalja::clock() const {
  ClockReading r = zoneClock();
  if (input_.place) return r;
  // Without a place the table's reading; the zone's abbreviation where the two agree.
  if (r.utcSeconds != instant_ || r.offsetSeconds != clockOffset_)
    r.abbreviation = summer_ != 0 ? "KDT" : "KST";
  r.utcSeconds = instant_;
  r.offsetSeconds = clockOffset_;
  r.summerSeconds = summer_;
  r.doubled = doubled_;
  return r;
}

std::string Tpalja::paljaV() const {
  std::string out;
  for (const Position p : kPositions) out += ArrStrganji(p);
  return out;
}

uint8_t Tpalja::calcDaeunNo(int32_t y1, int m1, int d1, int32_t y2, int m2, int d2) {
  int64_t n = std::llabs(civilDayNumber(y1, m1, d1) - civilDayNumber(y2, m2, d2));
  if (n <= 1) n = 2;
  return static_cast<uint8_t>(n / 3 + (n % 3 == 2 ? 1 : 0));
}

namespace {

// The luck years and months are read on mid-May and 20 January, far from any month-opening term,
// where every sky agrees with the mean model; so the luck of a chart needs no sky of its own, and
// late decades may reach past the years a precise sky covers.
const Sky &luckSky() {
  return meanSky();
}

// Adds whole years and months to a moment, the day kept within its month.
Moment addMonths(Moment m, int64_t months) {
  const int64_t total = m.year * 12LL + (m.month - 1) + months;
  m.year = static_cast<int32_t>(total / 12);
  m.month = static_cast<uint16_t>(total % 12 + 1);
  const int last = gregorianMonthDays(m.year, m.month);
  if (m.day > last) m.day = static_cast<uint16_t>(last);
  return m;
}

void checkIndex(int k, const char *what) {
  if (k < 0 || k > 9) throw std::out_of_range(std::string(what) + " index outside 0..9");
}

// The luck is built where it is kept: a year or month list holds a dozen pillars of short texts.
void fillYears(YearLuck &y, const Tpalja &c, int decade, int chosen, LuckStartRule rule) {
  checkIndex(decade, "decade");
  if (chosen != -1) checkIndex(chosen, "year");
  y.decade = decade;
  y.chosen = chosen;
  const int32_t y0 = decadeStartYear(c, decade, rule);
  const int first = luckSky().ganjiOfMoment({y0, 5, 19, 7, 10}).yearGanji;
  const Tganji &d = c.Daeun()[decade];
  for (int i = 0; i < 10; ++i) {
    y.aSeunNo[i] = y0 + i;
    y.aSeunAge[i] = y0 + i - c.birthYear() + 1; // 세는나이: 1 in the birth year
    y.Seun[i] = readLuckPillar(c.natal(), (first + 60 + i) % 60,
                               i == chosen ? LuckDepth::Full : LuckDepth::Stage, &d);
  }
}

void fillMonths(MonthLuck &m, const Tpalja &c, int decade, int year, LuckStartRule rule) {
  checkIndex(decade, "decade");
  checkIndex(year, "year");
  m.calendarYear = decadeStartYear(c, decade, rule) + year;
  const int q = luckSky().ganjiOfMoment({m.calendarYear, 1, 20, 7, 10}).monthGanji;
  for (int i = 0; i < 12; ++i)
    m.walun[i] = readLuckPillar(c.natal(), (q + 60 + i) % 60, LuckDepth::TenGods, nullptr);
}

} // namespace

YearLuck yearLuck(const Tpalja &c, int decade, int chosen, LuckStartRule rule) {
  YearLuck y;
  fillYears(y, c, decade, chosen, rule);
  return y;
}

MonthLuck monthLuck(const Tpalja &c, int decade, int year, LuckStartRule rule) {
  MonthLuck m;
  fillMonths(m, c, decade, year, rule);
  return m;
}

SelectedLuck selectLuck(const Tpalja &c, LuckSelection s, LuckStartRule rule) {
  SelectedLuck out;
  if (s.decade < 0) return out;
  if (s.year < 0) s.year = -1;
  out.selection = s;
  fillYears(out.years.emplace(), c, s.decade, s.year, rule);
  if (s.year >= 0) fillMonths(out.months.emplace(), c, s.decade, s.year, rule);
  return out;
}

std::string_view luckStartRuleName(LuckStartRule rule) {
  return rule == LuckStartRule::Exact ? "exact" : "age";
}

std::optional<LuckStartRule> luckStartRuleOf(std::string_view name) {
  if (name == "age") return LuckStartRule::Age;
  if (name == "exact") return LuckStartRule::Exact;
  return std::nullopt;
}

LuckStart Tpalja::luckStart() const {
  // The span from the moment the terms were found around to the term the decades count to.
  const Moment t = direction_ == 1 ? birthTerms_[2].moment : birthTerms_[0].moment;
  const int64_t span = std::llabs(civilMinuteNumber(t) - civilMinuteNumber(birthTermsBasis_));
  LuckStart l;
  l.years = span / 4320;
  l.months = span % 4320 / 360;
  l.days = span % 360 / 12;
  l.hours = span % 12 * 2;
  l.date =
      addMinutes(addMonths(input_.solar, l.years * 12 + l.months), (l.days * 24 + l.hours) * 60);
  return l;
}

int32_t decadeStartYear(const Tpalja &c, int decade, LuckStartRule rule) {
  checkIndex(decade, "decade");
  if (rule == LuckStartRule::Exact) return c.luckStart().date.year + 10 * decade;
  return c.aDaeunNo()[static_cast<size_t>(decade)] + c.birthYear() - 1;
}

std::array<int, 4> Tpalja::pillarIndexes() const {
  return {ganjiAt(Position::Hour), ganjiAt(Position::Day), ganjiAt(Position::Month),
          ganjiAt(Position::Year)};
}

std::string verdictShown(const Tpalja &chart) {
  const std::string_view low = chart.GangYak();
  if (chart.hourKnown()) return std::string(low);
  const std::string_view high = verdictOf(chart.TJumsu() + kHourPointsMax);
  return low == high ? std::string(low) : std::string(low) + "~" + std::string(high);
}

} // namespace daon
