// The headless command line of daon.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace daon {

// Returns the process exit code: 0 success, 1 a request the engines cannot answer, 2 bad usage.
int runCli(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);

} // namespace daon
