// `daon calendar`: a month of the 만세력 as text or JSON.
#pragma once

#include <string>

#include "cli/args.hpp"

namespace daon {

int cmdCalendar(cli::Args args, cli::Context &ctx);
extern const std::string kCalendarUsage;
extern const std::string kCalendarHelp;

} // namespace daon
