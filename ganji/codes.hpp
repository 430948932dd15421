// The codes of a chart request, with the width the chart stores them in. The request as typed
// (and as a stored row holds it) keeps plain integers until it is validated; the chart takes
// these types, so arguments given in the wrong order do not compile.
#pragma once

#include <cstdint>

namespace daon {

enum class Sex : int8_t { Female = 0, Male = 1 };
// The late-Rat-hour rule (야자시): a birth at 23:00-23:59 keeps the day pillar of its calendar day.
enum class YajaRule : int8_t { NotApplied = 0, Applied = 1 };
// Which table of twelve stages: 연해자평식 or 명리정종식 (they differ for the earth stems).
enum class StageMethod : int8_t { Yeonhae = 0, Myeongri = 1 };
// How the typed birth date is read: solar, lunar in a normal month, lunar in a leap month.
enum class CalendarKind : int16_t { Solar = 0, Lunar = 1, LunarLeap = 2 };

} // namespace daon
