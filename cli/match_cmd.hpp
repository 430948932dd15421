// `daon match`: 궁합 of two charts, each given as a request or a saved SEQ.
#pragma once

#include <string>

#include "cli/args.hpp"

namespace daon {

int cmdMatch(cli::Args args, cli::Context &ctx);
extern const std::string kMatchUsage;
extern const std::string kMatchHelp;

} // namespace daon
