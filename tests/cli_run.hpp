// Runs the command line in-process, as the tests see it.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.hpp"

struct CliRun {
  int code;
  std::string out, err;
};

inline CliRun runDaon(const std::vector<std::string> &args) {
  std::ostringstream out, err;
  const int code = daon::runCli(args, out, err);
  return {code, out.str(), err.str()};
}
