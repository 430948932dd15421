// The whole chart as one JSON document, for tools that consume charts.
#pragma once

#include <string>

#include "ganji/boundaries.hpp"
#include "ganji/lookups.hpp"
#include "ganji/palja.hpp"
#include "ganji/request.hpp"

namespace daon {

// The chosen decade's years and the chosen year's months come with `luck`. The pillars' nearest
// changes ("boundaries"), the other sky's pillars when they differ ("otherSky", with `otherSky`)
// and the warnings for changes within `uncertainty` minutes come too. The readings beside the
// chart follow `readings`; with a `currentYear` the decade and year holding it say "current".
// `sky` is the sky the chart was read under (the boundaries are searched under it).
// Writes the document onto the end of `out` (a batch keeps one buffer for all its charts); on a
// failure `out` is left as it was.
void appendChartJson(std::string &out, const ChartRequest &request, const Tpalja &chart,
                     const Sky &sky, const SelectedLuck &luck = {}, const Sky *otherSky = nullptr,
                     int uncertainty = kDefaultUncertainty, const ReadingOptions &readings = {},
                     int32_t currentYear = 0);
std::string chartJson(const ChartRequest &request, const Tpalja &chart, const Sky &sky,
                      const SelectedLuck &luck = {}, const Sky *otherSky = nullptr,
                      int uncertainty = kDefaultUncertainty, const ReadingOptions &readings = {},
                      int32_t currentYear = 0);

} // namespace daon
