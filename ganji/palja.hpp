// The chart: everything derived from one birth request.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "calendar/daycalc.hpp"
#include "calendar/gregorian.hpp"
#include "calendar/sky.hpp"
#include "ganji/codes.hpp"
#include "ganji/ganji.hpp"

namespace daon {

// The chart (팔자, "eight characters"): everything derived from one birth request — the four natal
// pillars with their labels, relations and special stars, the strength score, and the decade,
// year and month luck.
class Tpalja {
public:
  // Builds the whole natal chart and its ten decades. solardate: 12 digits yyyymmddhhmm, a valid
  // moment (the request validation guarantees it); adj: region offset in minutes added to it.
  // The sky gives the terms and the lunar date; it must outlive the chart.
  Tpalja(std::string_view solardate, Sex aSex, YajaRule joja, StageMethod jungjong, int16_t adj,
         const Sky &sky = meanSky());

  // --- Set from the request and the calendar at construction ---
  std::string sSolarDate; // the solar birth as given (12 digits)
  Moment dSolarDate;      // the birth moment after the region offset
  std::string sLunaDate;  // lunar date yyyymmdd of the date as given
  bool LunaYun = false;   // that lunar month is a leap month (윤달)
  int8_t sex = 0;         // Sex code
  int8_t direction = 0;   // luck direction: 1 forward, else backward
  Moment correctedMoment; // the moment the pillars come from (summer time, 135° meridian)
  int32_t correctionMinutes = 0;
  TextList correctionReasons;

  // --- The natal chart: pillars, labels, relations, stars, score ---
  std::string paljaV;   // the eight characters: hour, day, month, year pillar, stem first
  std::string Mganji;   // month pillar text (the decades count from it)
  TextList ArrStrganji; // the four pillar texts by position (0 hour, 1 day, 2 month, 3 year)
  Tgan Hgan;            // hour stem and branch (시주)
  Tji Hji;
  Tgan Dgan; // day stem (일간, the self every ten god is taken against) and branch
  Tji Dji;
  Tgan Mgan; // month stem and branch (월주)
  Tji Mji;
  Tgan Ygan; // year stem and branch (연주)
  Tji Yji;
  std::array<LabelList, 4> sinsal; // special stars (신살) by position
  int32_t TJumsu = 0;              // strength score (점수) of the day stem's support
  std::string GangYak;             // its verdict: 극신약 … 극신강 (신강/신약)
  TextList Alltext;                // the text report, filled by FillAlltext

  // --- Decade luck (대운), built at construction ---
  int16_t DaeunNo = 0;                         // starting age of the first decade
  std::array<std::optional<Tganji>, 10> Daeun; // a rebuilt list replaces its pillars
  std::array<int16_t, 10> aDaeunNo{};          // starting age of each decade

  // --- Luck state changed by selectDaeun / selectSeun ---
  int32_t SelectedDaeun = 0;                   // the chosen decade
  std::array<int32_t, 10> aSeunNo{};           // calendar years of its year luck; [0] == 0: none
  std::array<int32_t, 10> aSeunAge{};          // the age in each of those years
  std::array<std::optional<Tganji>, 10> Seun;  // year luck (세운) of the chosen decade
  std::array<std::optional<Tganji>, 12> walun; // month luck (월운) of the chosen year

  int32_t birthYear() const { return BirthYear; }
  int32_t gongNoOfDay() const { return gongNo; }      // ten-day group of the day pillar (공망)
  int32_t gongNoOfYear() const { return gongNoYear; } // ten-day group of the year pillar
  StageMethod method() const { return static_cast<StageMethod>(jungjongI); }
  const Sky &sky() const { return *sky_; }
  YajaRule yaja() const { return static_cast<YajaRule>(jojaI); }

  // Strength score: points of the stems and branches that support the day stem, then GangYak.
  void calcJumsu();
  // The verdict of a score: 극신약 ≤ 10 < 신약 ≤ 39 < 중화 ≤ 54 < 신강 ≤ 74 < 극신강.
  static std::string_view verdictOf(int32_t score);
  // Starting age of the decades: the days between the two dates divided by 3, a remainder of 2
  // rounding up (at least 1).
  static uint8_t calcDaeunNo(int32_t y1, int m1, int d1, int32_t y2, int m2, int d2);
  // The ten decade pillars from the month pillar, forward or backward, with their labels.
  void setDaeun();
  // The ten year pillars of the decade that starts at age iDaeunNO.
  void setSeun(int16_t iDaeunNO);
  // The twelve month pillars of calendar year iYear.
  void setWalun(int32_t iYear);
  // Relations of a luck pillar (its stem and branch) with the natal ones; DaeNo: the decade whose
  // branch also counts for directional combinations, -1 for none.
  void procDaeSeun(Tgan &aGan, Tji &aji, int16_t DaeNo);
  // Removes a luck branch's directional combination labels whose group is incomplete.
  void DelBanDea(Tji &aj, int16_t DaeNo);
  // Natal stars by branch: 공망 (empty branches), 천을, 암록, 문창, 양인 of the day stem.
  void procSinsal1();
  // Natal stars by the month branch: 천덕, 월덕, 월공 on stems; 천덕, 천의 on branches.
  void procSinsal2();
  // Natal three-harmony stars of each branch: 도화, 역마 and 화개 of the groups it meets.
  void procSinsal3();
  // 괴강 and 백호 of the day pillar, and of other pillars when the day pillar has them.
  void procSinsal4();
  // 귀문 between neighbouring branches (hour-day, day-month).
  void procSinsal5();
  // The special stars of a luck pillar against the natal chart.
  void procUnSinsal(Tganji &Aganji);
  // Adds 삼형 to a year pillar that completes a punishment with the natal (and decade) branches.
  void procHyung(Tganji &Aganji, int32_t no);
  // True when the branch text holds 寅巳申 or 丑戌未 (a three-way punishment, 삼형).
  static bool chkHyung(std::string_view str);
  // Ten gods (십신) of the natal stems and branches against the day stem; the day stem is 본원.
  void setSipsin();
  // The natal relations: stem and branch combinations and clashes, hidden combinations (암합).
  void procWonguk();
  // Removes natal directional combination labels whose group is incomplete.
  void DelBanWon();
  // Fills Alltext with the text report.
  void FillAlltext();
  // The same lines as FillAlltext, each followed by '\n', appended to out.
  void appendReport(std::string &out) const;

  // The chart window's "select decade k": its relations, stars and ten years.
  void selectDaeun(int k);
  // The chart window's "select year k" of the selected decade: relations, stars, 삼형, months.
  void selectSeun(int k);

  // Natal objects by position (0 hour, 1 day, 2 month, 3 year).
  const Tgan &stemAt(int i) const { return *stems()[i]; }
  const Tji &branchAt(int i) const { return *branches()[i]; }

private:
  int32_t BirthYear = 0;  // year of the region-shifted moment
  int32_t gongNo = 0;     // see gongNoOfDay
  int32_t gongNoYear = 0; // see gongNoOfYear
  int8_t jungjongI = 0;   // StageMethod code
  int8_t jojaI = 0;       // YajaRule code
  const Sky *sky_ = nullptr;

  std::array<Tgan *, 4> stems() { return {&Hgan, &Dgan, &Mgan, &Ygan}; }
  std::array<Tji *, 4> branches() { return {&Hji, &Dji, &Mji, &Yji}; }
  std::array<const Tgan *, 4> stems() const { return {&Hgan, &Dgan, &Mgan, &Ygan}; }
  std::array<const Tji *, 4> branches() const { return {&Hji, &Dji, &Mji, &Yji}; }
  std::string natalBranchText() const;
  uint16_t natalBranchMask() const; // bit b set when branch b is a natal branch
  void labelLuckPillar(Tganji &p, bool withStage) const;
  const Sky &luckSky(int32_t year) const;
  template <class Emit> void writeReport(Emit emit) const;
};

} // namespace daon
