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
#include "ganji/ganji.hpp"

namespace daon {

class Tpalja {
public:
  // solardate: 12 digits yyyymmddhhmm, a valid moment (the request validation guarantees it).
  // adj: region offset in minutes added to the birth moment.
  Tpalja(std::string_view solardate, int8_t aSex, int8_t joja, int8_t jungjong, int16_t adj);

  std::string paljaV;
  std::string Mganji;
  int32_t TJumsu = 0;
  std::string GangYak;
  std::string sSolarDate;
  Moment dSolarDate; // the birth moment after the region offset
  std::string sLunaDate;
  bool LunaYun = false;
  std::array<std::optional<Tganji>, 10> Daeun; // a rebuilt list replaces its pillars
  std::array<int16_t, 10> aDaeunNo{};
  int16_t DaeunNo = 0;
  std::array<int32_t, 10> aSeunNo{}; // aSeunNo[0] == 0: no year list yet
  std::array<int32_t, 10> aSeunAge{};
  std::array<std::optional<Tganji>, 10> Seun;
  std::array<std::optional<Tganji>, 12> walun;
  int8_t sex = 0;
  int8_t direction = 0;
  Tgan Hgan;
  Tji Hji;
  Tgan Dgan;
  Tji Dji;
  Tgan Mgan;
  Tji Mji;
  Tgan Ygan;
  Tji Yji;
  TextList ArrStrganji;
  std::array<LabelList, 4> sinsal;
  TextList Alltext;
  int32_t SelectedDaeun = 0;

  // The corrected moment the pillars were taken from, with the applied corrections.
  Moment correctedMoment;
  int32_t correctionMinutes = 0;
  TextList correctionReasons;

  int32_t birthYear() const { return BirthYear; }
  int32_t gongNoOfDay() const { return gongNo; }
  int32_t gongNoOfYear() const { return gongNoYear; }
  int8_t method() const { return jungjongI; }
  int8_t lateRatHour() const { return jojaI; }

  void calcJumsu();
  static std::string_view verdictOf(int32_t score);
  static uint8_t calcDaeunNo(int32_t y1, int m1, int d1, int32_t y2, int m2, int d2);
  void setDaeun();
  void setSeun(int16_t iDaeunNO);
  void setWalun(int32_t iYear);
  void procDaeSeun(Tgan &aGan, Tji &aji, int16_t DaeNo);
  void DelBanDea(Tji &aj, int16_t DaeNo);
  void procSinsal1();
  void procSinsal2();
  void procSinsal3();
  void procSinsal4();
  void procSinsal5();
  void procUnSinsal(Tganji &Aganji);
  void procHyung(Tganji &Aganji, int32_t no);
  static bool chkHyung(std::string_view str);
  void setSipsin();
  void procWonguk();
  void DelBanWon();
  void FillAlltext();
  // The same lines as FillAlltext, each followed by '\n', appended to out.
  void appendReport(std::string &out) const;

  // The chart window's "select decade k" and "select year k".
  void selectDaeun(int k);
  void selectSeun(int k);

  // Natal objects by position (0 hour, 1 day, 2 month, 3 year).
  const Tgan &stemAt(int i) const { return *stems()[i]; }
  const Tji &branchAt(int i) const { return *branches()[i]; }

private:
  int32_t BirthYear = 0;
  int32_t gongNo = 0;
  int32_t gongNoYear = 0;
  int8_t jungjongI = 0;
  int8_t jojaI = 0;

  std::array<Tgan *, 4> stems() { return {&Hgan, &Dgan, &Mgan, &Ygan}; }
  std::array<Tji *, 4> branches() { return {&Hji, &Dji, &Mji, &Yji}; }
  std::array<const Tgan *, 4> stems() const { return {&Hgan, &Dgan, &Mgan, &Ygan}; }
  std::array<const Tji *, 4> branches() const { return {&Hji, &Dji, &Mji, &Yji}; }
  std::string natalBranchText() const;
  uint16_t natalBranchMask() const; // bit b set when branch b is a natal branch
  void labelLuckPillar(Tganji &p, bool withStage) const;
  template <class Emit> void writeReport(Emit emit) const;
};

} // namespace daon
