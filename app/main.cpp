#include <iostream>
#include <string>
#include <vector>

#include "app/cli.hpp"
#include "app/gui.hpp"

int main(int argc, char **argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Without a subcommand (only --data-dir) the windows open; every subcommand runs headless.
  const char *dataDir = nullptr;
  bool gui = true;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--data-dir" && i + 1 < args.size()) {
      dataDir = argv[i + 2];
      ++i;
    } else if (args[i].rfind("--data-dir=", 0) == 0) {
      dataDir = argv[i + 1] + 11;
    } else {
      gui = false;
    }
  }
  if (gui) return daon::runGui(argc, argv, dataDir);
  return daon::runCli(args, std::cout, std::cerr);
}
