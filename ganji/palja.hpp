// The chart: everything derived from one birth request, built once and never changed; the luck
// of a chosen decade and year is read from it as values.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "calendar/adjdate.hpp"
#include "calendar/birthtime.hpp"
#include "calendar/daycalc.hpp"
#include "calendar/gregorian.hpp"
#include "calendar/sky.hpp"
#include "ganji/codes.hpp"
#include "ganji/ganji.hpp"
#include "ganji/readings.hpp"

namespace daon {

// Where and by which clock a birth is read, beyond the Korean path of the region list: a zone of
// the time-zone database (with a longitude for the solar bases) and the basis of the day and hour
// pillars.
struct BirthOptions {
  std::string zone = "Asia/Seoul";
  std::optional<double> longitude; // degrees east; needed by the solar bases
  TimeBasis basis = TimeBasis::Standard;
  // In Korea on the standard basis: the birthplace's longitude against 127.5° in whole minutes
  // (the region list's own minutes for its cities), as the region list applies them.
  int16_t longitudeMinutes = 0;
  bool korea() const { return zone == "Asia/Seoul"; }
  friend bool operator==(const BirthOptions &, const BirthOptions &) = default;
};

// A birth as the chart reads it: the solar moment as entered (a lunar birth already converted),
// the chart's choices, the region list's minutes, the reading of a doubled clock time and, when
// given, the place. A request becomes one only through its validation (ValidRequest); a test or a
// benchmark may write one directly.
struct BirthInput {
  Moment solar;
  Sex sex = Sex::Female;
  YajaRule yaja = YajaRule::NotApplied;
  StageMethod method = StageMethod::Yeonhae;
  int16_t regionMinutes = 0; // added to the clock (aDosiMin of the region)
  Fold fold = Fold::Earlier;
  std::optional<BirthOptions> place; // nothing: the Korean path of the region list
  // False for a birth whose hour is not known (삼주): the moment is read at noon of the day for
  // the day, month and year pillars and the luck start, and the chart has no hour pillar.
  bool hourKnown = true;
  friend bool operator==(const BirthInput &, const BirthInput &) = default;
};

// Where the pillars of a birth come from: its moment as entered (solar), shifted by the region's
// minutes, corrected for summer time and the standard meridian; the moment the year and month are
// judged by (the corrected one under the mean sky, the real instant under the precise sky) and the
// four pillars (sixty-pair indexes, hour first).
struct PillarFrame {
  Moment shifted;
  Moment corrected;
  int32_t correctionMinutes = 0;
  ReasonList reasons; // of the correction
  Moment termBasis;
  Moment judged; // the moment the year and month are judged by
  std::array<int, 4> ganji{};
  int64_t utcSeconds = 0;    // the instant: the correction table's reading, or the zone's
  int32_t offsetSeconds = 0; // the civil offset the clock was read at, summer time included
  int32_t summerSeconds = 0; // the summer time in it
  bool doubled = false;      // the clock showed this time twice; the fold chose the reading
};
// The frame of the birth with its clock moved by `shiftMinutes`. On the true-solar basis the
// equation of time (minutes) is the one at the birth, which the chart gives.
// Throws std::invalid_argument for a moment outside years 1..9999 and SkyRangeError for one the
// sky does not cover.
// At a place, the clock is read in its zone (a skipped time at the offset before the gap);
// without one, by the correction table, `fold` choosing in the hour the table's summer time ended.
PillarFrame pillarFrame(const BirthInput &birth, const Sky &sky, double equationOfTime = 0,
                        int64_t shiftMinutes = 0);

// The sky a chart was read under, by name: the terms and the lunar months. The chart keeps this,
// not the sky (a precise sky is a cache that serves one thread and lives as long as its owner):
// whatever the chart says was computed when it was built, and the few searches around a birth
// that need the sky again (birthBoundaries) take it from the caller and check it is this one.
struct SkyIdentity {
  SkyKind terms = SkyKind::Mean;
  LunarMonths months = LunarMonths::Table;
  SkyKind kind() const { return terms; }
  LunarMonths lunarMonths() const { return months; }
  bool is(const Sky &sky) const { return sky.kind() == terms && sky.lunarMonths() == months; }
  friend bool operator==(const SkyIdentity &, const SkyIdentity &) = default;
};

// The start of the first decade to the hour: 3 days of the span to the term are a year, so a day
// is 4 months, 2 hours are 10 days and 12 minutes a day.
struct LuckStart {
  int64_t years = 0, months = 0, days = 0, hours = 0;
  Moment date; // the birth (as entered) moved by that much
};

// When a decade starts, on every surface (its start year, the years listed under it, the decade
// that holds today, the list's 대운 전환). By its 대운수 (the default): the decade of 대운수 N
// opens the calendar year the person is N in 세는나이, birth year + N − 1. Exactly: the year of the
// exact luck start (LuckStart::date) moved by whole decades.
enum class LuckStartRule : int8_t { Age, Exact };
std::string_view luckStartRuleName(LuckStartRule rule); // "age", "exact"
std::optional<LuckStartRule> luckStartRuleOf(std::string_view name);

// The four natal positions in chart order, for walking them.
inline constexpr std::array<Position, 4> kPositions = {Position::Hour, Position::Day,
                                                       Position::Month, Position::Year};

// The chart (팔자, "eight characters"): the four natal pillars with their labels, relations and
// special stars, the strength score, and the ten decades. An immutable value: built once from a
// typed birth, copied and compared freely, holding no reference to anything.
class Tpalja {
public:
  // Builds the whole natal chart and its ten decades under the sky, which is needed only while
  // building. Throws std::invalid_argument for a moment that is not a valid date and time of the
  // years 1..9999 (the region's minutes included) and SkyRangeError for one the sky does not cover.
  explicit Tpalja(const BirthInput &birth, const Sky &sky = meanSky());

  friend bool operator==(const Tpalja &, const Tpalja &) = default;

  // --- From the request and the calendar ---
  const BirthInput &input() const { return input_; }
  const Moment &birth() const { return input_.solar; }                 // the solar birth as entered
  std::string sSolarDate() const { return formatBirth(input_.solar); } // its 12 digits
  const Moment &dSolarDate() const { return dSolarDate_; }             // after the region offset
  // The lunar date of the birth's (entered) day.
  const LunarDate &lunarDate() const { return lunar_; }
  // Lunar yyyymmdd of that date + hhmm of the region-shifted clock, as the report writes it.
  std::string sLunaDate() const;
  bool LunaYun() const { return lunar_.leap; } // that lunar month is a leap month
  // Whether the hour is known. Without it the hour pillar is empty (no characters, labels,
  // relations or stars; its sixty-pair index -1), and every reading that needs it is left out.
  bool hourKnown() const { return input_.hourKnown; }
  Sex sex() const { return input_.sex; }
  int8_t direction() const { return direction_; } // luck direction: 1 forward, else backward
  // The moment the pillars come from (summer time, 135° meridian), its difference and reasons.
  const Moment &correctedMoment() const { return correctedMoment_; }
  int32_t correctionMinutes() const { return correctionMinutes_; }
  const TextList &correctionReasons() const { return correctionReasons_; }
  int32_t birthYear() const { return dSolarDate_.year; } // year of the region-shifted moment
  StageMethod method() const { return natal_.method; }
  YajaRule yaja() const { return input_.yaja; }
  const SkyIdentity &sky() const { return sky_; }
  // The place and basis the birth was read with; nothing on the plain Korean path (region list).
  const std::optional<BirthOptions> &options() const { return input_.place; }
  // The equation of time at the birth in minutes (apparent minus mean solar time): on the
  // true-solar basis the pillars' clock includes it; 0 on the other bases.
  double equationOfTime() const { return equationOfTime_; }
  // The birth's clock as the chart reads it: in its zone's history at a place, by the correction
  // table without one (its instant, offset and summer time; the zone's abbreviation and skipped
  // time). Read on demand, so that a chart that is only reported costs no zone lookup.
  ClockReading clock() const;
  // The zone's own reading of the clock (Asia/Seoul without a place), which the table may not
  // share.
  ClockReading zoneClock() const;
  // Which reading of a doubled clock time was asked for.
  Fold fold() const { return input_.fold; }
  // The instant of the birth (seconds since 1970 UTC), as the pillars read it.
  int64_t instant() const { return instant_; }
  // The civil offset the clock was read at and the summer time in it, in seconds.
  int32_t clockOffset() const { return clockOffset_; }
  int32_t summerSeconds() const { return summer_; }
  // The clock time came twice (summer time ending) by the reading that made the pillars.
  bool doubled() const { return doubled_; }
  const Moment &termBasis() const { return termBasis_; } // where the luck start counts from
  // The terms around the birth's instant (Korean time; under the mean model in Korea moved by the
  // region's and the place's minutes, as the start age counts; abroad the mean model's 127.5°
  // frame): the month-opening term before, the middle term, the next one. The exact luck start
  // counts from the moment they were found around, birthTermsBasis.
  const std::array<JeolgiMoment, 3> &birthTerms() const { return birthTerms_; }
  const Moment &birthTermsBasis() const { return birthTermsBasis_; }

  // --- The natal chart, by position ---
  const NatalReading &natal() const { return natal_; }
  const Tganji &pillarAt(Position p) const { return natal_.pillars[slot(p)]; }
  const Tgan &stemAt(Position p) const { return pillarAt(p).gan; }
  const Tji &branchAt(Position p) const { return pillarAt(p).ji; }
  const LabelList &sinsalAt(Position p) const { return pillarAt(p).sinsal; } // special stars
  const std::string &ArrStrganji(Position p) const { return pillarAt(p).StrGanji; }
  // The same by position number (0 hour, 1 day, 2 month, 3 year), for the writers that walk the
  // slots of ganji/lookups.hpp by number.
  const Tganji &pillarAt(int i) const { return pillarAt(static_cast<Position>(i)); }
  const Tgan &stemAt(int i) const { return pillarAt(i).gan; }
  const Tji &branchAt(int i) const { return pillarAt(i).ji; }
  const LabelList &sinsalAt(int i) const { return pillarAt(i).sinsal; }
  const std::string &ArrStrganji(int i) const { return pillarAt(i).StrGanji; }
  // Sixty-pair index of a pillar, and all four (hour first).
  int ganjiAt(Position p) const { return ganjiIndexOf(pillarAt(p)); }
  std::array<int, 4> pillarIndexes() const;
  std::string paljaV() const; // the eight characters: hour, day, month, year pillar, stem first
  const std::string &Mganji() const { return ArrStrganji(Position::Month); } // month pillar
  int32_t TJumsu() const { return natal_.score; }                      // strength score (점수)
  std::string_view GangYak() const { return verdictOf(natal_.score); } // 극신약 … 극신강

  // --- Decade luck (대운) ---
  int16_t DaeunNo() const { return DaeunNo_; } // starting age of the first decade
  const std::array<Tganji, 10> &Daeun() const { return Daeun_; }
  const std::array<int16_t, 10> &aDaeunNo() const { return aDaeunNo_; } // each one's start age
  // The exact start of the first decade: the span from the birth to the term, three days a year,
  // counted on from the birth as entered.
  LuckStart luckStart() const;

  // Starting age of the decades: the days between the two dates divided by 3, a remainder of 2
  // rounding up (at least 1).
  static uint8_t calcDaeunNo(int32_t y1, int m1, int d1, int32_t y2, int m2, int d2);

private:
  static size_t slot(Position p) { return static_cast<size_t>(p); }

  BirthInput input_;
  SkyIdentity sky_;
  Moment dSolarDate_;
  LunarDate lunar_;
  int8_t direction_ = 0;
  Moment correctedMoment_;
  int32_t correctionMinutes_ = 0;
  TextList correctionReasons_;
  double equationOfTime_ = 0;
  Moment termBasis_;
  int64_t instant_ = 0;
  int32_t clockOffset_ = 0;
  int32_t summer_ = 0;
  bool doubled_ = false;
  Moment birthTermsBasis_;
  std::array<JeolgiMoment, 3> birthTerms_{};
  NatalReading natal_;
  int16_t DaeunNo_ = 0;
  std::array<Tganji, 10> Daeun_;
  std::array<int16_t, 10> aDaeunNo_{};
};

// The mark of what a chart without its hour leaves out, and the note on its luck start (the days
// to the term are counted from the birth's day, read at noon).
inline constexpr std::string_view kHourUnknownMark = "시간 모름";
inline constexpr std::string_view kDayLuckStartNote = "시간 모름: 대운 시작은 출생일(정오)로 셈";

// The verdict as shown: GangYak, or without the hour the verdicts from the three pillars' score
// to that score with the hour's most (kHourPointsMax): "신약~신강", or one verdict when both ends
// agree.
std::string verdictShown(const Tpalja &chart);

// The decade luck: built with the chart, each decade read in full.
inline const std::array<Tganji, 10> &decadeLuck(const Tpalja &chart) {
  return chart.Daeun();
}

// The calendar year decade `decade` (0..9) starts in, by `rule`.
int32_t decadeStartYear(const Tpalja &chart, int decade, LuckStartRule rule = LuckStartRule::Age);

// The ten years (세운) of decade `decade` (0..9): the calendar years from its start year (by
// `rule`) and the ages (세는나이) in them, each read with its ten gods and stage; `chosen` (0..9,
// or -1) is read in full: relations, stars, 삼형.
struct YearLuck {
  int decade = 0;
  int chosen = -1;
  std::array<Tganji, 10> Seun;
  std::array<int32_t, 10> aSeunNo{};  // calendar years
  std::array<int32_t, 10> aSeunAge{}; // the age in each of them
};
YearLuck yearLuck(const Tpalja &chart, int decade, int chosen = -1,
                  LuckStartRule rule = LuckStartRule::Age);

// The twelve months (월운) of year `year` (0..9) of decade `decade`, read with their ten gods.
struct MonthLuck {
  int32_t calendarYear = 0;
  std::array<Tganji, 12> walun;
};
MonthLuck monthLuck(const Tpalja &chart, int decade, int year,
                    LuckStartRule rule = LuckStartRule::Age);

// What a chart window, an image or a report shows of the luck: a chosen decade (its years) and a
// chosen year of it (its months). The chart stays as it is; the selection is the caller's.
struct LuckSelection {
  int decade = -1; // 0..9, -1 none
  int year = -1;   // 0..9 of that decade, -1 none; ignored without a decade
};
struct SelectedLuck {
  LuckSelection selection;
  std::optional<YearLuck> years;   // with a decade
  std::optional<MonthLuck> months; // with a year
};
// Throws std::out_of_range for a decade or year outside 0..9.
SelectedLuck selectLuck(const Tpalja &chart, LuckSelection selection,
                        LuckStartRule rule = LuckStartRule::Age);

} // namespace daon
