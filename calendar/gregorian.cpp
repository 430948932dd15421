/*
 * Converts between Moment and the 12-digit yyyymmddhhmm text. Parsing reads fixed digit fields
 * without checking them, and formatting zero-pads each field, printing years outside 0..9999
 * through snprintf.
 */
#include "calendar/gregorian.hpp"

#include <cstdio>

namespace daon {
namespace {

int digits(std::string_view s, size_t pos, size_t len) {
  int v = 0;
  // Stops at the end of the text, so "199001" gives day, hour and minute 0.
  for (size_t i = pos; i < pos + len && i < s.size(); ++i) v = v * 10 + (s[i] - '0');
  return v;
}

} // namespace

Moment parseBirth(std::string_view s) {
  return {digits(s, 0, 4), static_cast<uint16_t>(digits(s, 4, 2)),
          static_cast<uint16_t>(digits(s, 6, 2)), static_cast<uint16_t>(digits(s, 8, 2)),
          static_cast<uint16_t>(digits(s, 10, 2))};
}

std::string formatBirth(const Moment &m) {
  // A negative year cannot pass through the unsigned field writer below.
  if (m.year < 0 || m.year > 9999) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02u%02u%02u%02u", m.year, unsigned{m.month},
                  unsigned{m.day}, unsigned{m.hour}, unsigned{m.minute});
    return buf;
  }
  std::string s(12, '0');
  auto put = [&](size_t pos, size_t width, unsigned v) {
    for (size_t i = pos + width; i > pos; --i, v /= 10) s[i - 1] = static_cast<char>('0' + v % 10);
  };
  put(0, 4, static_cast<unsigned>(m.year));
  put(4, 2, m.month);
  put(6, 2, m.day);
  put(8, 2, m.hour);
  put(10, 2, m.minute);
  return s;
}

} // namespace daon
