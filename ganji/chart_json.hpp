// The whole chart as one JSON document, for tools that consume charts.
#pragma once

#include <string>

#include "ganji/palja.hpp"
#include "ganji/request.hpp"

namespace daon {

// The chosen decade's years and the chosen year's months come with `luck`.
std::string chartJson(const ChartRequest &request, const Tpalja &chart,
                      const SelectedLuck &luck = {});

} // namespace daon
