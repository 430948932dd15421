#include "app/report_cmd.hpp"

#include <fstream>
#include <iostream>
#include <optional>
#include <string_view>
#include <vector>

#include "app/chart_json.hpp"
#include "app/cli_args.hpp"
#include "ganji/request.hpp"

namespace daon {

const char *const kReportUsage =
    "daon report --birth YYYYMMDDHHMM [--name N] [--calendar 0|1|2] [--sex 0|1] [--yaja 0|1] "
    "[--method 0|1] [--region 0..14] [--decade K [--year K [--months]]] [--format text|json] | "
    "daon report --batch FILE";

const char *const kReportHelp =
    "Validates the chart request, builds the chart and prints its text report, one line each.\n"
    "  --birth      the birth moment as typed, 12 digits (solar or lunar per --calendar)\n"
    "  --name       the person's name (default empty)\n"
    "  --calendar   0 solar, 1 lunar normal month, 2 lunar leap month (default 0)\n"
    "  --sex        0 female, 1 male (default 0)\n"
    "  --yaja       late Rat hour rule: 0 not applied, 1 applied (default 0)\n"
    "  --method     twelve stages: 0 연해자평식, 1 명리정종식 (default 0)\n"
    "  --region     birth region 0..14 (0 기준시, 1 서울, 2 부산, ... 14 제주; default 0)\n"
    "  --decade K   select decade K (0..9): adds the ten years of that decade\n"
    "  --year K     with --decade, select year K (0..9) of that decade\n"
    "  --months     with --year, add the line 월운: with the twelve month pillars\n"
    "  --format     text (default) or json: the whole chart as one JSON document\n"
    "  --batch FILE one request per line (the same options, FILE - reads stdin); each report\n"
    "               (or ERROR: message) is followed by a line ---\n"
    "A rejected request prints its message on stderr and exits 1; bad options exit 2.";

namespace {

using cli::parseInt;
using cli::UsageError;

struct ReportOptions {
  ChartRequest request;
  bool hasBirth = false;
  int decade = -1;
  int year = -1;
  bool months = false;
  bool json = false;
  std::optional<std::string> batch;
};

ReportOptions parseOptions(std::span<const std::string> args, bool allowBatch) {
  ReportOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inlineValue;
    if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = name.substr(eq + 1);
      name.resize(eq);
    }
    auto value = [&]() -> std::string {
      if (inlineValue) return *inlineValue;
      if (i + 1 >= args.size()) throw UsageError(name + " needs a value");
      return args[++i];
    };
    auto code = [&](int64_t lo, int64_t hi) {
      return static_cast<int16_t>(parseInt(value(), name, lo, hi));
    };
    if (name == "--birth") {
      o.request.Birth = value();
      o.hasBirth = true;
    } else if (name == "--name") {
      o.request.Name = value();
    } else if (name == "--calendar") {
      o.request.Yangum = code(0, 2);
    } else if (name == "--sex") {
      o.request.Sex = code(0, 1);
    } else if (name == "--yaja") {
      o.request.Yaja = code(0, 1);
    } else if (name == "--method") {
      o.request.Jungjong = code(0, 1);
    } else if (name == "--region") {
      o.request.Dosi = code(0, 14);
    } else if (name == "--decade") {
      o.decade = code(0, 9);
    } else if (name == "--year") {
      o.year = code(0, 9);
    } else if (name == "--months" && !inlineValue) {
      o.months = true;
    } else if (name == "--format") {
      const std::string f = value();
      if (f != "text" && f != "json") throw UsageError("--format must be text or json");
      o.json = f == "json";
    } else if (name == "--batch" && allowBatch) {
      o.batch = value();
    } else {
      throw UsageError("unknown option '" + args[i] + "'");
    }
  }
  if (o.batch) {
    if (o.hasBirth || args.size() > 2) throw UsageError("--batch takes no other options");
    return o;
  }
  if (!o.hasBirth) throw UsageError("--birth is required");
  if (o.year >= 0 && o.decade < 0) throw UsageError("--year needs --decade");
  if (o.months && o.year < 0) throw UsageError("--months needs --year");
  return o;
}

// Appends the report of one request; returns the rejection message, if any.
std::optional<std::string> report(ReportOptions &o, std::string &out) {
  try {
    chkBirth(o.request);
  } catch (const RequestError &e) {
    return std::string(e.what());
  }
  const auto chart = makePalja(o.request);
  if (o.decade >= 0) chart->selectDaeun(o.decade);
  if (o.year >= 0) chart->selectSeun(o.year);
  if (o.json) {
    out += chartJson(o.request, *chart, o.decade, o.year);
    out += '\n';
    return std::nullopt;
  }
  chart->appendReport(out);
  if (o.months && o.year >= 0) {
    out += "월운:";
    for (int i = 0; i < 12; ++i) {
      if (i) out += ',';
      out += chart->walun[i]->StrGanji;
    }
    out += '\n';
  }
  return std::nullopt;
}

// Words of a batch line; double quotes group words with blanks (a name, say).
std::vector<std::string> splitWords(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, inWord = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\r')) {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (quoted) throw UsageError("unbalanced quote");
  if (inWord) words.push_back(std::move(word));
  return words;
}

void reportLine(std::string_view line, std::string &out) {
  ReportOptions o = parseOptions(splitWords(line), false);
  if (const auto rejected = report(o, out)) out += "ERROR: " + *rejected + '\n';
}

} // namespace

int runBatch(std::istream &in, std::ostream &out, const BatchLineHandler &handle) {
  std::string buffer;
  buffer.reserve(1 << 20);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    const size_t mark = buffer.size();
    // Whatever one line throws becomes its ERROR line, without the part it had written.
    auto fail = [&](std::string_view message) {
      buffer.resize(mark);
      buffer += "ERROR: ";
      buffer += message;
      buffer += '\n';
    };
    try {
      handle(line, buffer);
    } catch (const std::exception &e) {
      fail(e.what());
    } catch (...) {
      fail("unexpected failure");
    }
    buffer += "---\n";
    if (buffer.size() > (1 << 20) - 4096) {
      out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      buffer.clear();
    }
  }
  out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  out.flush();
  return 0;
}

int cmdReport(std::span<const std::string> args, std::ostream &out, std::ostream &err) {
  ReportOptions o = parseOptions(args, true);
  if (o.batch) {
    if (*o.batch == "-") return runBatch(std::cin, out, reportLine);
    std::ifstream file(*o.batch, std::ios::binary);
    if (!file) throw UsageError("cannot open batch file '" + *o.batch + "'");
    return runBatch(file, out, reportLine);
  }
  std::string text;
  if (const auto rejected = report(o, text)) {
    err << *rejected << '\n';
    return 1;
  }
  out << text;
  return 0;
}

} // namespace daon
