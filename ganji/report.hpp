// The chart's text report: the request line, the score, the natal columns, the stars and the
// decades, then the years of a chosen decade (세운).
#pragma once

#include <string>

#include "ganji/palja.hpp"

namespace daon {

// Appends the report, each line followed by '\n'.
void appendReport(std::string &out, const Tpalja &chart, const SelectedLuck &luck = {});
// The same lines, one string each.
TextList reportLines(const Tpalja &chart, const SelectedLuck &luck = {});

} // namespace daon
