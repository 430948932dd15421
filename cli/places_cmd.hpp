// `daon places`: the places of birth whose name begins with a query.
#pragma once

#include <string>

#include "cli/args.hpp"

namespace daon {

int cmdPlaces(cli::Args args, cli::Context &ctx);
extern const std::string kPlacesUsage;
extern const std::string kPlacesHelp;

} // namespace daon
