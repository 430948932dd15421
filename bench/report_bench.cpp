// A batch of reports as text and as JSON, side by side: build/bench/report_bench [N]
// N random requests (births 1900..2050, as bench/batch_input.py writes them; 10,000 by default)
// go through `daon report --batch` twice, once as text and once with --format json, each in a
// fresh run as the command makes one (its own precise sky, warmed by the batch itself). Prints
// the processor time a chart (what a shared machine's load does not change), the wall-clock time
// a chart and the bytes a chart of each, the best of three runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "cli/cli.hpp"

namespace {

// Counts what the batch writes and keeps none of it.
class CountingBuffer : public std::streambuf {
public:
  size_t bytes = 0;

protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) ++bytes;
    return c;
  }
  std::streamsize xsputn(const char *, std::streamsize n) override {
    bytes += static_cast<size_t>(n);
    return n;
  }
};

std::string requests(int n, bool json) {
  std::mt19937 rng(1);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::string out;
  char line[160];
  for (int i = 0; i < n; ++i) {
    const int y = pick(1900, 2050), mo = pick(1, 12), d = pick(1, 28), h = pick(0, 23),
              mi = pick(0, 59);
    const int sex = pick(0, 1), yaja = pick(0, 1), method = pick(0, 1), region = pick(0, 14);
    std::snprintf(line, sizeof line,
                  "--birth %04d%02d%02d%02d%02d --sex %d --yaja %d --method %d --region %d%s\n", y,
                  mo, d, h, mi, sex, yaja, method, region, json ? " --format json" : "");
    out += line;
  }
  return out;
}

double cpuMicros() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

struct Run {
  double cpuPerChart = 0; // microseconds
  double wallPerChart = 0;
  size_t bytesPerChart = 0;
};

Run best(const std::filesystem::path &file, int n) {
  Run r{1e300, 1e300, 0};
  for (int attempt = 0; attempt < 3; ++attempt) {
    CountingBuffer counter;
    std::ostream out(&counter);
    std::ostringstream err;
    const double c0 = cpuMicros();
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = daon::runCli({"report", "--batch", file.string()}, out, err);
    const auto t1 = std::chrono::steady_clock::now();
    const double c1 = cpuMicros();
    if (rc != 0) {
      std::cerr << "report_bench: the batch failed: " << err.str();
      std::exit(1);
    }
    const double wall = std::chrono::duration<double, std::micro>(t1 - t0).count() / n;
    r.cpuPerChart = std::min(r.cpuPerChart, (c1 - c0) / n);
    r.wallPerChart = std::min(r.wallPerChart, wall);
    r.bytesPerChart = counter.bytes / static_cast<size_t>(n);
  }
  return r;
}

} // namespace

int main(int argc, char **argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
  if (n <= 0) {
    std::cerr << "usage: report_bench [N]\n";
    return 2;
  }
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const std::filesystem::path textFile = dir / ("daon_report_bench_text_" + std::to_string(n));
  const std::filesystem::path jsonFile = dir / ("daon_report_bench_json_" + std::to_string(n));
  std::ofstream(textFile) << requests(n, false);
  std::ofstream(jsonFile) << requests(n, true);
  const Run text = best(textFile, n);
  const Run json = best(jsonFile, n);
  std::filesystem::remove(textFile);
  std::filesystem::remove(jsonFile);
  std::printf("%d charts, best of 3 batches\n", n);
  std::printf("%-6s %14s %15s %14s\n", "", "cpu us/chart", "wall us/chart", "bytes/chart");
  for (const auto &[name, r] : {std::pair{"text", text}, {"json", json}})
    std::printf("%-6s %14.1f %15.1f %14zu\n", name, r.cpuPerChart, r.wallPerChart, r.bytesPerChart);
  std::printf("json / text (cpu): %.1f\n", json.cpuPerChart / text.cpuPerChart);
  return 0;
}
