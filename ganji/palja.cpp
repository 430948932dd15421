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
                        const BirthOptions &o) {
  PillarFrame f;
  const ClockReading r = readClock(entered, o.zone, o.fold, false);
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
    if (o.basis == TimeBasis::TrueSolar) offset += o.equationOfTime * 60;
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

Tpalja::Tpalja(std::string_view solardate, Sex aSex, YajaRule joja, StageMethod jungjong,
               int16_t adj, const Sky &sky, const BirthOptions &options)
    : Tpalja(solardate, aSex, joja, jungjong, adj, sky, &options, options.fold) {}

Tpalja::Tpalja(std::string_view solardate, Sex aSex, YajaRule joja, StageMethod jungjong,
               int16_t adj, const Sky &sky, Fold fold)
    : Tpalja(solardate, aSex, joja, jungjong, adj, sky, nullptr, fold) {}

Tpalja::Tpalja(std::string_view solardate, Sex aSex, YajaRule joja, StageMethod jungjong,
               int16_t adj, const Sky &sky, const BirthOptions *options, Fold fold)
    : sky_(&sky), fold_(fold) {
  sSolarDate_ = std::string(solardate);
  const Moment entered = parseBirth(solardate);
  dSolarDate_ = addMinutes(entered, adj);
  // The shifted moment goes through its 12-digit text, as a stored birth is read
  // (a year outside 0..9999 keeps only what its first four characters say).
  const std::string shiftedText = formatBirth(dSolarDate_);
  const Moment shifted = parseBirth(shiftedText);
  BirthYear_ = shifted.year;
  yaja_ = joja;
  sex_ = aSex;

  if (options) {
    options_ = *options;
    if (options_->basis == TimeBasis::TrueSolar) {
      const ClockReading at = readClock(entered, options_->zone, options_->fold, false);
      options_->equationOfTime = astro::equationOfTimeMinutes(static_cast<double>(at.utcSeconds));
    }
  }
  const PillarFrame frame =
      pillarFrame(entered, adj, joja, sky, options_ ? &*options_ : nullptr, fold_);
  termBasis_ = frame.termBasis;
  instant_ = frame.utcSeconds;
  clockOffset_ = frame.offsetSeconds;
  summer_ = frame.summerSeconds;
  doubled_ = frame.doubled;
  correctedMoment_ = frame.corrected;
  correctionMinutes_ = frame.correctionMinutes;
  for (auto r : frame.reasons) correctionReasons_.emplace_back(r);

  const LunarDate lunar = sky.solarToLunar(entered.year, entered.month, entered.day);
  sLunaDate_ = std::to_string(lunar.year) + twoDigits(lunar.month) + twoDigits(lunar.day) +
               shiftedText.substr(8, 4);
  LunaYun_ = lunar.leap;

  const Moment termBasis = frame.termBasis;
  const int monthGanji = frame.ganji[2];
  natal_ = readNatal(frame.ganji, jungjong);

  direction_ = stemAt(3).polarity == static_cast<int8_t>(aSex) ? 1 : 0;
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
}

PillarFrame pillarFrame(const Moment &entered, int16_t adj, YajaRule yaja, const Sky &sky,
                        const BirthOptions *options, Fold fold) {
  if (options) return placedFrame(entered, adj, yaja, sky, *options);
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
  return readClock(parseBirth(sSolarDate_), options_ ? options_->zone : std::string("Asia/Seoul"),
                   fold_, false);
}

ClockReading Tpalja::clock() const {
  ClockReading r = zoneClock();
  if (options_) return r;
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
  return ArrStrganji(0) + ArrStrganji(1) + ArrStrganji(2) + ArrStrganji(3);
}

uint8_t Tpalja::calcDaeunNo(int32_t y1, int m1, int d1, int32_t y2, int m2, int d2) {
  int64_t n = std::llabs(civilDayNumber(y1, m1, d1) - civilDayNumber(y2, m2, d2));
  if (n <= 1) n = 2;
  return static_cast<uint8_t>(n / 3 + (n % 3 == 2 ? 1 : 0));
}

// The luck of late decades can reach past the years a sky covers; there the mean model answers,
// which agrees with every sky on mid-May and 20 January, far from any month-opening term.
const Sky &Tpalja::luckSky(int32_t year) const {
  return sky_->covers(year) ? *sky_ : meanSky();
}

namespace {

void checkIndex(int k, const char *what) {
  if (k < 0 || k > 9) throw std::out_of_range(std::string(what) + " index outside 0..9");
}

} // namespace

namespace {

// The luck is built where it is kept: a year or month list holds a dozen pillars of short texts.
void fillYears(YearLuck &y, const Tpalja &c, int decade, int chosen) {
  checkIndex(decade, "decade");
  if (chosen != -1) checkIndex(chosen, "year");
  y.decade = decade;
  y.chosen = chosen;
  const int16_t startAge = c.aDaeunNo()[decade];
  const int32_t y0 = startAge + c.birthYear() - 1;
  const int first = c.luckSky(y0).ganjiOfMoment({y0, 5, 19, 7, 10}).yearGanji;
  const Tganji &d = c.Daeun()[decade];
  for (int i = 0; i < 10; ++i) {
    y.aSeunNo[i] = y0 + i;
    y.aSeunAge[i] = startAge + i;
    y.Seun[i] = readLuckPillar(c.natal(), (first + 60 + i) % 60,
                               i == chosen ? LuckDepth::Full : LuckDepth::Stage, &d);
  }
}

void fillMonths(MonthLuck &m, const Tpalja &c, int decade, int year) {
  checkIndex(decade, "decade");
  checkIndex(year, "year");
  m.calendarYear = c.aDaeunNo()[decade] + c.birthYear() - 1 + year;
  const int q = c.luckSky(m.calendarYear).ganjiOfMoment({m.calendarYear, 1, 20, 7, 10}).monthGanji;
  for (int i = 0; i < 12; ++i)
    m.walun[i] = readLuckPillar(c.natal(), (q + 60 + i) % 60, LuckDepth::TenGods, nullptr);
}

} // namespace

YearLuck yearLuck(const Tpalja &c, int decade, int chosen) {
  YearLuck y;
  fillYears(y, c, decade, chosen);
  return y;
}

MonthLuck monthLuck(const Tpalja &c, int decade, int year) {
  MonthLuck m;
  fillMonths(m, c, decade, year);
  return m;
}

SelectedLuck selectLuck(const Tpalja &c, LuckSelection s) {
  SelectedLuck out;
  if (s.decade < 0) return out;
  if (s.year < 0) s.year = -1;
  out.selection = s;
  fillYears(out.years.emplace(), c, s.decade, s.year);
  if (s.year >= 0) fillMonths(out.months.emplace(), c, s.decade, s.year);
  return out;
}

std::array<int, 4> Tpalja::pillarIndexes() const {
  return {ganjiIndexOf(pillarAt(0)), ganjiIndexOf(pillarAt(1)), ganjiIndexOf(pillarAt(2)),
          ganjiIndexOf(pillarAt(3))};
}

} // namespace daon
