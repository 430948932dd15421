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

// Where the pillars of a birth come from: its moment as entered (solar), shifted by the region's
// minutes, corrected for summer time and the standard meridian; the moment the year and month are
// judged by (the corrected one under the mean sky, the real instant under the precise sky) and the
// four pillars (sixty-pair indexes, hour first).
// Where and by which clock a birth is read, beyond the Korean path of the region list: a zone of
// the time-zone database (with a longitude for the solar bases) and the basis of the day and hour
// pillars.
struct BirthOptions {
  std::string zone = "Asia/Seoul";
  std::optional<double> longitude; // degrees east; needed by the solar bases
  TimeBasis basis = TimeBasis::Standard;
  Fold fold = Fold::Earlier;
  double equationOfTime = 0; // minutes at the birth (the true-solar basis); set by the chart
  // In Korea on the standard basis: the birthplace's longitude against 127.5° in whole minutes
  // (the region list's own minutes for its cities), as the region list applies them.
  int16_t longitudeMinutes = 0;
  bool korea() const { return zone == "Asia/Seoul"; }
};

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
// Throws std::invalid_argument for a moment outside years 1..9999 and SkyRangeError for one the
// sky does not cover.
// With options, the clock is read in their zone (a skipped time at the offset before the gap).
// Without options the clock is read by the correction table, `fold` choosing in the hour the
// table's summer time ended.
PillarFrame pillarFrame(const Moment &entered, int16_t adj, YajaRule yaja, const Sky &sky,
                        const BirthOptions *options = nullptr, Fold fold = Fold::Earlier);

// The chart (팔자, "eight characters"): the four natal pillars with their labels, relations and
// special stars, the strength score, and the ten decades. Immutable once built; share it as
// `const`.
class Tpalja {
public:
  // Builds the whole natal chart and its ten decades. solardate: 12 digits yyyymmddhhmm, a valid
  // moment (the request validation guarantees it); adj: region offset in minutes added to it.
  // The sky gives the terms and the lunar date; it must outlive the chart.
  Tpalja(std::string_view solardate, Sex aSex, YajaRule joja, StageMethod jungjong, int16_t adj,
         const Sky &sky = meanSky(), Fold fold = Fold::Earlier);
  // The same, read at a place and on a basis (BirthOptions).
  Tpalja(std::string_view solardate, Sex aSex, YajaRule joja, StageMethod jungjong, int16_t adj,
         const Sky &sky, const BirthOptions &options);

  // --- From the request and the calendar ---
  const std::string &sSolarDate() const { return sSolarDate_; } // the solar birth as given
  const Moment &dSolarDate() const { return dSolarDate_; }      // after the region offset
  const std::string &sLunaDate() const { return sLunaDate_; }   // lunar yyyymmdd + hhmm
  bool LunaYun() const { return LunaYun_; }                     // that lunar month is a leap month
  Sex sex() const { return sex_; }
  int8_t direction() const { return direction_; } // luck direction: 1 forward, else backward
  // The moment the pillars come from (summer time, 135° meridian), its difference and reasons.
  const Moment &correctedMoment() const { return correctedMoment_; }
  int32_t correctionMinutes() const { return correctionMinutes_; }
  const TextList &correctionReasons() const { return correctionReasons_; }
  int32_t birthYear() const { return BirthYear_; } // year of the region-shifted moment
  StageMethod method() const { return natal_.method; }
  YajaRule yaja() const { return yaja_; }
  const Sky &sky() const { return *sky_; }
  // The place and basis the birth was read with; nothing on the plain Korean path (region list).
  const std::optional<BirthOptions> &options() const { return options_; }
  // The birth's clock as the chart reads it: in its zone's history at a place, by the correction
  // table without one (its instant, offset and summer time; the zone's abbreviation and skipped
  // time). Read on demand, so that a chart that is only reported costs no zone lookup.
  ClockReading clock() const;
  // The zone's own reading of the clock (Asia/Seoul without a place), which the table may not
  // share.
  ClockReading zoneClock() const;
  // Which reading of a doubled clock time was asked for.
  Fold fold() const { return fold_; }
  // The instant of the birth (seconds since 1970 UTC), as the pillars read it.
  int64_t instant() const { return instant_; }
  // The civil offset the clock was read at and the summer time in it, in seconds.
  int32_t clockOffset() const { return clockOffset_; }
  int32_t summerSeconds() const { return summer_; }
  // The clock time came twice (summer time ending) by the reading that made the pillars.
  bool doubled() const { return doubled_; }
  const Moment &termBasis() const { return termBasis_; } // where the luck start counts from

  // --- The natal chart, by position (0 hour, 1 day, 2 month, 3 year) ---
  const NatalReading &natal() const { return natal_; }
  const Tganji &pillarAt(int i) const { return natal_.pillars[i]; }
  std::array<int, 4> pillarIndexes() const; // sixty-pair indexes, hour first
  const Tgan &stemAt(int i) const { return natal_.pillars[i].gan; }
  const Tji &branchAt(int i) const { return natal_.pillars[i].ji; }
  const LabelList &sinsalAt(int i) const { return natal_.pillars[i].sinsal; } // special stars
  const std::string &ArrStrganji(int i) const { return natal_.pillars[i].StrGanji; }
  std::string paljaV() const; // the eight characters: hour, day, month, year pillar, stem first
  const std::string &Mganji() const { return natal_.pillars[2].StrGanji; } // month pillar
  int32_t TJumsu() const { return natal_.score; }                      // strength score (점수)
  std::string_view GangYak() const { return verdictOf(natal_.score); } // 극신약 … 극신강

  // --- Decade luck (대운) ---
  int16_t DaeunNo() const { return DaeunNo_; } // starting age of the first decade
  const std::array<Tganji, 10> &Daeun() const { return Daeun_; }
  const std::array<int16_t, 10> &aDaeunNo() const { return aDaeunNo_; } // each one's start age

  // Starting age of the decades: the days between the two dates divided by 3, a remainder of 2
  // rounding up (at least 1).
  static uint8_t calcDaeunNo(int32_t y1, int m1, int d1, int32_t y2, int m2, int d2);

  // The sky that answers for a luck year: the chart's, or the mean model past the years it covers.
  const Sky &luckSky(int32_t year) const;

private:
  Tpalja(std::string_view solardate, Sex aSex, YajaRule joja, StageMethod jungjong, int16_t adj,
         const Sky &sky, const BirthOptions *options, Fold fold);

  std::string sSolarDate_;
  Moment dSolarDate_;
  std::string sLunaDate_;
  bool LunaYun_ = false;
  Sex sex_ = Sex::Female;
  int8_t direction_ = 0;
  Moment correctedMoment_;
  int32_t correctionMinutes_ = 0;
  TextList correctionReasons_;
  int32_t BirthYear_ = 0;
  YajaRule yaja_ = YajaRule::NotApplied;
  const Sky *sky_ = nullptr;
  std::optional<BirthOptions> options_;
  Moment termBasis_;
  Fold fold_ = Fold::Earlier;
  int64_t instant_ = 0;
  int32_t clockOffset_ = 0;
  int32_t summer_ = 0;
  bool doubled_ = false;
  NatalReading natal_;
  int16_t DaeunNo_ = 0;
  std::array<Tganji, 10> Daeun_;
  std::array<int16_t, 10> aDaeunNo_{};
};

// The decade luck: built with the chart, each decade read in full.
inline const std::array<Tganji, 10> &decadeLuck(const Tpalja &chart) {
  return chart.Daeun();
}

// The ten years (세운) of decade `decade` (0..9): their calendar years and ages, each read with its
// ten gods and stage; `chosen` (0..9, or -1) is read in full: relations, stars, 삼형.
struct YearLuck {
  int decade = 0;
  int chosen = -1;
  std::array<Tganji, 10> Seun;
  std::array<int32_t, 10> aSeunNo{};  // calendar years
  std::array<int32_t, 10> aSeunAge{}; // the age in each of them
};
YearLuck yearLuck(const Tpalja &chart, int decade, int chosen = -1);

// The twelve months (월운) of year `year` (0..9) of decade `decade`, read with their ten gods.
struct MonthLuck {
  int32_t calendarYear = 0;
  std::array<Tganji, 12> walun;
};
MonthLuck monthLuck(const Tpalja &chart, int decade, int year);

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
SelectedLuck selectLuck(const Tpalja &chart, LuckSelection selection);

} // namespace daon
