// `daon key`: the pairing key of a data folder, printed or renewed.
#pragma once

#include "cli/args.hpp"

namespace daon {

int cmdKey(cli::Args args, cli::Context &ctx);
extern const char *const kKeyUsage;
extern const char *const kKeyHelp;

} // namespace daon
