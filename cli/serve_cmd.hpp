// `daon serve`: the phone link and the web pages without windows, until interrupted.
#pragma once

#include "cli/args.hpp"

namespace daon {

int cmdServe(cli::Args args, cli::Context &ctx);
extern const char *const kServeUsage;
extern const char *const kServeHelp;

} // namespace daon
