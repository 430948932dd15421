// `daon chart`: the chart window's drawing of a request, written to an SVG or PNG file.
#pragma once

#include <string>

#include "cli/args.hpp"

namespace daon {

int cmdChart(cli::Args args, cli::Context &ctx);
extern const std::string kChartUsage;
extern const std::string kChartHelp;

} // namespace daon
