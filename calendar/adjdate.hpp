// Correction of a recorded birth clock time for historic Korean civil time: the 135° east
// standard meridian (-30 minutes) and summer time (-60 minutes).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "calendar/daycalc.hpp"
#include "calendar/gregorian.hpp"

namespace daon {

// The reasons are fixed texts, so the list holds views and never allocates.
class ReasonList {
public:
  void push_back(std::string_view s) { items_[size_++] = s; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view operator[](size_t i) const { return items_[i]; }
  const std::string_view *begin() const { return items_.data(); }
  const std::string_view *end() const { return items_.data() + size_; }

private:
  std::array<std::string_view, 2> items_{};
  size_t size_ = 0;
};

inline constexpr std::string_view kSummerTimeReason = "서머타임 적용 -60분";
inline constexpr std::string_view kMeridian135Reason = "동경135 기준 적용 -30분";
inline constexpr int kSummerTimeMinutes = -60;
inline constexpr int kMeridian135Minutes = -30;

// The minutes a correction reason stands for (0 for a text that is not one of them).
constexpr int reasonMinutes(std::string_view reason) {
  return reason == kSummerTimeReason    ? kSummerTimeMinutes
         : reason == kMeridian135Reason ? kMeridian135Minutes
                                        : 0;
}

class TAdjDate {
public:
  // The five components must form a valid civil moment in years 1..9999; throws
  // std::invalid_argument otherwise.
  // `laterFold`: a clock time in the last hour of a summer-time period (the hour the clock showed
  // twice when summer time ended) is read as the later, standard-time one.
  TAdjDate(uint16_t year1, uint16_t month1, uint16_t day1, uint16_t hour1, uint16_t minite1,
           bool laterFold = false);

  // Whole minutes since 1899-12-30 00:00 (the platform date-time epoch). Exact integers replace
  // the floating day count: every period boundary is a whole minute.
  int64_t DateTimeIn = 0;
  int64_t DateTimeOut = 0; // stays 0 when no check was made
  ReasonList reason;
  int32_t diffMin = 0;
  uint16_t year = 0;
  uint16_t month = 0;
  uint16_t day = 0;
  uint16_t hour = 0;
  uint16_t minite = 0;
  // The moment lies in the last hour of a summer-time period: the clock showed it twice.
  bool doubled = false;

  // The civil offset from UTC the table reads the clock at, in minutes: 127.5° (+8:30), plus the
  // 135° meridian and summer time where they apply.
  int32_t civilOffsetMinutes() const { return 510 - diffMin; }

  // The corrected moment (year, month, day, hour, minite) as one value.
  Moment corrected() const { return {year, month, day, hour, minite}; }

private:
  void chkSummerTime(bool laterFold);
  void chkMeridian135();
  void applyDiffMin();
};

} // namespace daon
