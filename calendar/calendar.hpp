// The calendar engine: day arithmetic, solar terms and pillars, lunar conversion, birth-time
// correction and the new-moon search.
#pragma once

#include "calendar/adjdate.hpp"
#include "calendar/daycalc.hpp"
#include "calendar/gregorian.hpp"
#include "calendar/jeolgi.hpp"
#include "calendar/lunar.hpp"
#include "calendar/newmoon.hpp"
