#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/adjdate.hpp"
#include "calendar/daycalc.hpp"

using namespace daon;

TEST(AdjDate, PeriodsAndInclusiveBoundaries) {
  const std::string S(kSummerTimeReason), M(kMeridian135Reason);
  struct Case {
    Moment in, out;
    int diff;
    std::vector<std::string> reasons;
  };
  const Case cases[] = {
      {{1950, 7, 1, 12, 0}, {1950, 7, 1, 10, 30}, -90, {S, M}},
      {{1957, 7, 1, 12, 0}, {1957, 7, 1, 11, 0}, -60, {S}},
      {{2024, 5, 5, 12, 0}, {2024, 5, 5, 11, 30}, -30, {M}},
      {{1970, 1, 1, 0, 10}, {1969, 12, 31, 23, 40}, -30, {M}},
      {{1988, 5, 8, 2, 0}, {1988, 5, 8, 0, 30}, -90, {S, M}},
      {{1988, 5, 8, 1, 59}, {1988, 5, 8, 1, 29}, -30, {M}},
      {{1987, 10, 11, 3, 0}, {1987, 10, 11, 1, 30}, -90, {S, M}},
      {{1987, 10, 11, 3, 1}, {1987, 10, 11, 2, 31}, -30, {M}},
      {{1948, 9, 13, 0, 0}, {1948, 9, 12, 22, 30}, -90, {S, M}},
      {{1948, 9, 13, 0, 1}, {1948, 9, 12, 23, 31}, -30, {M}},
      {{1955, 9, 9, 0, 0}, {1955, 9, 8, 23, 0}, -60, {S}},
      {{1954, 3, 21, 23, 59}, {1954, 3, 21, 23, 29}, -30, {M}},
      {{1954, 3, 22, 0, 0}, {1954, 3, 22, 0, 0}, 0, {}},
      {{1961, 8, 10, 0, 29}, {1961, 8, 10, 0, 29}, 0, {}},
      {{1961, 8, 10, 0, 30}, {1961, 8, 10, 0, 0}, -30, {M}},
      {{1912, 1, 1, 11, 59}, {1912, 1, 1, 11, 59}, 0, {}},
      {{1912, 1, 1, 12, 0}, {1912, 1, 1, 11, 30}, -30, {M}},
      {{2173, 10, 13, 0, 0}, {2173, 10, 12, 23, 30}, -30, {M}},
      {{2173, 10, 13, 0, 1}, {2173, 10, 13, 0, 1}, 0, {}},
      {{1900, 1, 1, 0, 0}, {1900, 1, 1, 0, 0}, 0, {}},
  };
  for (const auto &c : cases) {
    const TAdjDate a(static_cast<uint16_t>(c.in.year), c.in.month, c.in.day, c.in.hour,
                     c.in.minute);
    const Moment out = a.corrected();
    EXPECT_EQ(out, c.out) << c.in.year << '-' << c.in.month << '-' << c.in.day << ' ' << c.in.hour
                          << ':' << c.in.minute;
    EXPECT_EQ(a.diffMin, c.diff);
    EXPECT_EQ(std::vector<std::string>(a.reason.begin(), a.reason.end()), c.reasons);
    EXPECT_EQ(a.DateTimeOut, a.DateTimeIn + c.diff);
  }
}

TEST(AdjDate, NoCheckAtOrBeforeTheDateTimeEpoch) {
  EXPECT_EQ(dateTimeMinutes(1899, 12, 30, 0, 0), 0);
  EXPECT_EQ(dateTimeMinutes(2173, 10, 13, 0, 0), 99999LL * 1440);
  for (const Moment m : {Moment{1899, 12, 30, 0, 0}, Moment{1899, 12, 29, 23, 59},
                         Moment{1, 1, 1, 0, 0}, Moment{1000, 6, 15, 12, 0}}) {
    const TAdjDate a(static_cast<uint16_t>(m.year), m.month, m.day, m.hour, m.minute);
    EXPECT_EQ(a.DateTimeOut, 0);
    EXPECT_EQ(a.diffMin, 0);
    EXPECT_TRUE(a.reason.empty());
    EXPECT_EQ(a.corrected(), m);
  }
  // One minute later the moment is after the epoch and checked (no period applies).
  const TAdjDate after(1899, 12, 30, 0, 1);
  EXPECT_EQ(after.DateTimeOut, 1);
}

TEST(AdjDate, RejectsMomentsThatDoNotExist) {
  EXPECT_THROW(TAdjDate(2023, 2, 29, 0, 0), std::invalid_argument);
  EXPECT_THROW(TAdjDate(2023, 13, 1, 0, 0), std::invalid_argument);
  EXPECT_THROW(TAdjDate(2023, 1, 1, 24, 0), std::invalid_argument);
  EXPECT_THROW(TAdjDate(0, 1, 1, 0, 0), std::invalid_argument);
  EXPECT_NO_THROW(TAdjDate(2024, 2, 29, 23, 59));
}
