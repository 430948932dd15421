// The chart as a counsellor hands it to a client, in plain Korean: the name, the birth moment
// with its corrections and the options it was read with, each pillar in words (ten gods, twelve
// stage, stars), the decades with their start years, the chosen decade's years and the readings,
// in sentences and short tables. The compact report (ganji/report.hpp) stays what tools parse;
// this one is for people: the command line's `report --format summary`, the chart window's F1, the
// phone's 텍스트 and the sheet share it.
#pragma once

#include <string>

#include "ganji/lookups.hpp"
#include "ganji/palja.hpp"
#include "ganji/request.hpp"

namespace daon {

// `request` is the validated request the chart was built from (its name, region and place);
// `luck` adds the chosen decade's years (and the chosen year's months); with a `currentYear`
// the decade and year holding it are marked "지금". The decades start by `readings.luckStart`.
void appendSummary(std::string &out, const ChartRequest &request, const Tpalja &chart,
                   const SelectedLuck &luck = {}, const ReadingOptions &readings = {},
                   int32_t currentYear = 0);
std::string chartSummary(const ChartRequest &request, const Tpalja &chart,
                         const SelectedLuck &luck = {}, const ReadingOptions &readings = {},
                         int32_t currentYear = 0);

} // namespace daon
