// The precise sky: solar terms at the apparent geocentric longitude of the sun (multiples of 15°,
// 입춘 at 315°) and true new moons (the moon's apparent longitude equal to the sun's), from
// VSOP87 and ELP 2000-82B as libnova computes them, in UTC+9. Lunar months start on the UTC+9
// date of a new moon and are numbered by the principal terms they hold; in a span of 13 months
// between two winter-solstice months, the first month without one is the leap month.
//
// A year's terms and its lunar months are computed once and kept: one PreciseSky serves one
// thread; share it within a thread and keep it for as long as charts use it.
#pragma once

#include <memory>
#include <vector>

#include "calendar/sky.hpp"

namespace daon {

class PreciseSky final : public Sky {
public:
  // The years where the ΔT model (Espenak & Meeus) is tied to observations or near them.
  static constexpr int32_t kFirstYear = 1600;
  static constexpr int32_t kLastYear = 2400;

  PreciseSky();
  ~PreciseSky() override;
  PreciseSky(const PreciseSky &) = delete;
  PreciseSky &operator=(const PreciseSky &) = delete;

  SkyKind kind() const override { return SkyKind::Precise; }
  int32_t firstYear() const override { return kFirstYear; }
  int32_t lastYear() const override { return kLastYear; }
  GanjiOfMoment ganjiOfMoment(const Moment &m) const override;
  std::array<JeolgiMoment, 3> jeolgiAround(const Moment &m) const override;
  LunarDate solarToLunar(int32_t year, uint16_t month, uint16_t day) const override;
  std::optional<Date> lunarToSolar(int32_t year, uint16_t month, uint16_t day,
                                   bool leap) const override;
  LunarMonths lunarMonths() const override { return LunarMonths::Official; }

  // Exact moments in seconds since 1970-01-01 00:00 UTC+9 (for tests and benchmarks): term k
  // (0 입춘 … 23 대한) of the solar year that starts at 입춘 of `solarYear`, and the new moons
  // whose moments fall in [fromSeconds, toSeconds).
  double termSeconds(int32_t solarYear, int k) const;
  std::vector<double> newMoonSeconds(double fromSeconds, double toSeconds) const;

  struct Cache;

private:
  struct SolarPosition {
    int32_t solarYear;
    int month; // 0 for the 寅 month … 11 for the 丑 month
  };
  SolarPosition position(const Moment &m) const;

  std::unique_ptr<Cache> cache_;
};

// The skies a surface charts under: the sky of the terms, with the lunar months chosen apart or,
// when not chosen, that sky's own (the table under the mean sky, the official months under the
// precise one). It makes the precise sky on first use and keeps it; references stay valid for its
// lifetime.
class Skies {
public:
  const Sky &sky(SkyKind terms, std::optional<LunarMonths> months = std::nullopt);
  const PreciseSky &precise();

private:
  std::unique_ptr<PreciseSky> precise_;
  std::unique_ptr<SkyWithMonths> meanWithOfficial_;
  std::unique_ptr<SkyWithMonths> preciseWithTable_;
};

namespace astro {
// ΔT = TT − UT in seconds for a decimal year (Espenak & Meeus, NASA 2006 polynomials).
double deltaT(double year);
// The apparent geocentric ecliptic longitude of the sun, of date, in degrees, at a TT Julian day.
double sunApparentLongitude(double jde);
// The equation of time (apparent minus mean solar time) in minutes at an instant given in seconds
// since 1970-01-01 00:00 UTC.
double equationOfTimeMinutes(double utcSeconds);
// The truncation of the lunar series the sky uses (radians; 0 takes every term of ELP 2000-82B).
inline constexpr double kLunarPrecision = 1e-6;
// The moon's apparent longitude minus the sun's, in degrees (-180, 180], at a TT Julian day.
double moonSunElongation(double jde, double lunarPrecision = kLunarPrecision);
// Exact moment (seconds since 1970-01-01 00:00 UTC+9) of term k of a solar year and of the new
// moon near a guess, for any year (the range check is the sky's). The terms are found a year at a
// time (termSeconds computes the whole year).
std::array<double, 24> solarYearTermSeconds(int32_t solarYear);
double termSeconds(int32_t solarYear, int k);
// The same moment found by secant steps on the full series alone: slower, for comparison.
double termSecondsBySecant(int32_t solarYear, int k);
double newMoonSecondsNear(double guessSeconds, double lunarPrecision = kLunarPrecision);
// Lunations counted from the new moon of 2000-01-06 (Meeus's k): the one nearest a moment, and
// the exact moment of lunation k.
int64_t lunationNear(double seconds);
double newMoonOfLunation(int64_t k, double lunarPrecision = kLunarPrecision);
} // namespace astro

} // namespace daon
