// Where the calendar engine gets its solar terms and new moons: a sky. The mean sky is the fixed
// model of jeolgi.hpp and newmoon.hpp (every result of the program by default); the precise sky
// (precise_sky.hpp) follows the real sun and moon.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "calendar/daycalc.hpp"
#include "calendar/jeolgi.hpp"
#include "calendar/lunar.hpp"
#include "calendar/lunarmonths.hpp"

namespace daon {

enum class SkyKind : int8_t { Mean = 0, Precise = 1 };

// "mean" or "precise", as the command line and the JSON documents write it.
std::string_view skyName(SkyKind kind);
// The kind of a name; nothing for any other text.
std::optional<SkyKind> skyKindOf(std::string_view name);

// The names of the 24 terms by index (0 입춘 … 23 대한).
inline constexpr std::array<std::string_view, 24> kJeolgiNames = {
    "입춘", "우수", "경칩", "춘분", "청명", "곡우", "입하", "소만", "망종", "하지", "소서", "대서",
    "입추", "처서", "백로", "추분", "한로", "상강", "입동", "소설", "대설", "동지", "소한", "대한"};

class Sky {
public:
  virtual ~Sky() = default;
  virtual SkyKind kind() const = 0;
  // Years whose dates this sky answers for; outside them the operations throw SkyRangeError.
  virtual int32_t firstYear() const = 0;
  virtual int32_t lastYear() const = 0;
  bool covers(int32_t year) const { return year >= firstYear() && year <= lastYear(); }

  // The four pillars of a local moment (the year and month pillars follow the terms).
  virtual GanjiOfMoment ganjiOfMoment(const Moment &m) const = 0;
  // The month-opening term at or before the moment, that month's middle term and the next
  // month-opening term (index 24 is the following start of spring).
  virtual std::array<JeolgiMoment, 3> jeolgiAround(const Moment &m) const = 0;
  virtual LunarDate solarToLunar(int32_t year, uint16_t month, uint16_t day) const = 0;
  // No result when the lunar month does not exist.
  virtual std::optional<Date> lunarToSolar(int32_t year, uint16_t month, uint16_t day,
                                           bool leap) const = 0;
  // Every term whose moment falls in [from, to), ordered by moment, index 0..23; at most `max`.
  int termsBetween(const Moment &from, const Moment &to, JeolgiMoment *out, int max) const;
  // Whose lunar months the conversions follow: the table (mean sky) or the official months.
  virtual LunarMonths lunarMonths() const = 0;
};

// The terms and pillars of one sky with the lunar months of another: the choice of lunar months
// apart from the sky of the terms. It covers the years both cover; both must outlive it.
class SkyWithMonths final : public Sky {
public:
  SkyWithMonths(const Sky &terms, const Sky &months) : terms_(&terms), months_(&months) {}
  SkyKind kind() const override { return terms_->kind(); }
  int32_t firstYear() const override;
  int32_t lastYear() const override;
  GanjiOfMoment ganjiOfMoment(const Moment &m) const override { return terms_->ganjiOfMoment(m); }
  std::array<JeolgiMoment, 3> jeolgiAround(const Moment &m) const override {
    return terms_->jeolgiAround(m);
  }
  LunarDate solarToLunar(int32_t year, uint16_t month, uint16_t day) const override {
    return months_->solarToLunar(year, month, day);
  }
  std::optional<Date> lunarToSolar(int32_t year, uint16_t month, uint16_t day,
                                   bool leap) const override {
    return months_->lunarToSolar(year, month, day, leap);
  }
  LunarMonths lunarMonths() const override { return months_->lunarMonths(); }

private:
  const Sky *terms_;
  const Sky *months_;
};

// A date outside the years a sky answers for.
class SkyRangeError : public std::out_of_range {
public:
  SkyRangeError(SkyKind kind, int32_t first, int32_t last);
  int32_t first, last;
};

// The mean model: stateless, shared.
const Sky &meanSky();

} // namespace daon
