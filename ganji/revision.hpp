// The revision of the chart engine's results: raise it with any change that can move a chart's
// pillars or the start of its luck, so that what was computed and kept from charts (the client
// book's search index) is computed again.
#pragma once

namespace daon {

inline constexpr int kChartEngineRevision = 1;

} // namespace daon
