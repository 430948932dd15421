// Integer division that rounds toward negative infinity, for day and minute counts that may be
// negative (years before 1 and before the reference moments).
#pragma once

#include <cstdint>

namespace daon {

constexpr int64_t floorDiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
// Always in [0, b) for b > 0.
constexpr int64_t floorMod(int64_t a, int64_t b) {
  return a - floorDiv(a, b) * b;
}
constexpr int64_t ceilDiv(int64_t a, int64_t b) {
  return -floorDiv(-a, b);
}

static_assert(floorDiv(-1, 1440) == -1 && floorDiv(1439, 1440) == 0 && floorDiv(-1440, 1440) == -1);
static_assert(floorMod(-1, 60) == 59 && floorMod(120, 60) == 0 && ceilDiv(1, 4) == 1);

} // namespace daon
