// Counts heap allocations to show that the calendar paths never allocate.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "calendar/calendar.hpp"

namespace {
std::atomic<long> gAllocations{0};
}

void *operator new(std::size_t n) {
  ++gAllocations;
  if (void *p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void *p) noexcept {
  std::free(p);
}
void operator delete(void *p, std::size_t) noexcept {
  std::free(p);
}

using namespace daon;

TEST(NoAllocation, CalendarPathsAllocateNothing) {
  const long before = gAllocations.load();
  long sink = 0;
  for (int32_t y : {1001, 1500, 1990, 1996, 2098, 9999}) {
    const auto g = getGanjiOfMoment(y, 6, 15, 13, 30);
    const auto t = getJeolgiAround(y, 6, 15, 13, 30);
    const LunarDate l = solarToLunar(y, 6, 15);
    const auto s = lunarToSolar(l.year, l.month, l.day, l.leap);
    const TAdjDate adj(static_cast<uint16_t>(y), 6, 15, 13, 30);
    const NewMoons nm = getNewMoonsAround(y, 6, 15);
    sink += g.dayGanji + t[0].index + (s ? s->day : 0) + adj.diffMin + nm.fm.minute +
            static_cast<long>(adj.reason.size());
  }
  EXPECT_EQ(gAllocations.load() - before, 0);
  EXPECT_NE(sink, 0);
}
