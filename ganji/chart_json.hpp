// The whole chart as one JSON document, for tools that consume charts.
#pragma once

#include <string>

#include "ganji/palja.hpp"
#include "ganji/request.hpp"

namespace daon {

std::string chartJson(const ChartRequest &request, const Tpalja &chart, int selectedDecade,
                      int selectedYear);

} // namespace daon
