// The headless command line of daon.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace daon {

// The options that hold for the whole program: --data-dir DIR (or --data-dir=DIR) anywhere.
struct GlobalOptions {
  std::string dataDir;
  std::vector<std::string> rest; // everything else, in order
  std::string error;             // set when --data-dir lacks its folder
};
GlobalOptions splitGlobalOptions(const std::vector<std::string> &args);

// Returns the process exit code: 0 success, 1 a request the engines cannot answer, 2 bad usage.
int runCli(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);

} // namespace daon
