#include "cli/report_cmd.hpp"
#include <charconv>

#include <fstream>
#include <iostream>
#include <optional>
#include <string_view>
#include <vector>

#include "cli/options.hpp"
#include "ganji/chart_json.hpp"
#include "ganji/report.hpp"
#include "ganji/request.hpp"
#include "ganji/summary.hpp"

namespace daon {

namespace {

using cli::Args;
using cli::Option;
using cli::OptionTable;
using cli::parseInt;
using cli::UsageError;

struct ReportOptions {
  ChartRequest request;
  int decade = -1;
  int year = -1;
  bool months = false;
  bool json = false;
  bool summary = false; // the readable Korean summary instead of the compact report
  RunChoices run;
  int uncertainty = kDefaultUncertainty;
  std::string placeQuery;
  std::optional<std::string> batch;
  ReadingOptions readings;
};

// The options of one report; `daon report` itself also takes --batch, which a batch line does not.
OptionTable<ReportOptions> makeReportOptions(bool withBatch) {
  OptionTable<ReportOptions> t = cli::requestOptions<ReportOptions>();
  for (auto &o : cli::placeOptions<ReportOptions>()) t.push_back(o);
  for (auto &o : cli::luckOptions<ReportOptions>()) t.push_back(o);
  for (auto &o : cli::readingChoiceOptions<ReportOptions>()) t.push_back(o);
  t.push_back({"--months", "", "", "with --year, add the line 월운: with the twelve month pillars",
               [](ReportOptions &o, std::string_view, std::string_view) { o.months = true; }});
  for (auto &o : cli::runChoiceOptions<ReportOptions>()) t.push_back(o);
  t.push_back({"--uncertainty", "MIN", "MIN",
               "the birth time's uncertainty in minutes (default 30): with json, a pillar\n"
               "that changes within it gets a warning",
               [](ReportOptions &o, std::string_view v, std::string_view) {
                 int n = -1;
                 const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
                 if (ec != std::errc() || end != v.data() + v.size() || n < 0 || n > 1440)
                   throw UsageError("--uncertainty must be 0..1440 minutes");
                 o.uncertainty = n;
               }});
  t.push_back({"--format", "text|json|summary", "",
               "text (default) or json: the whole chart as one JSON document; summary: the\n"
               "chart in plain Korean sentences and short tables, for a client to read",
               [](ReportOptions &o, std::string_view v, std::string_view) {
                 if (v != "text" && v != "json" && v != "summary")
                   throw UsageError("--format must be text, json or summary");
                 o.json = v == "json";
                 o.summary = v == "summary";
               }});
  if (withBatch)
    t.push_back(
        {"--batch", "FILE", "FILE",
         "one request per line (the same options, FILE - reads stdin); each report\n"
         "(or ERROR: message) is followed by a line ---",
         [](ReportOptions &o, std::string_view v, std::string_view) { o.batch = std::string(v); }});
  return t;
}

const OptionTable<ReportOptions> &reportOptions(bool withBatch = true) {
  static const OptionTable<ReportOptions> command = makeReportOptions(true);
  static const OptionTable<ReportOptions> batchLine = makeReportOptions(false);
  return withBatch ? command : batchLine;
}

ReportOptions parseOptions(Args args, bool allowBatch) {
  ReportOptions o;
  const cli::Parsed p = cli::parseOptions(reportOptions(allowBatch), args, o, false);
  if (p.has("--batch")) {
    if (p.has("--birth") || args.size() > 2) throw UsageError("--batch takes no other options");
    return o;
  }
  if (!p.has("--birth")) throw UsageError("--birth is required");
  if (o.year >= 0 && o.decade < 0) throw UsageError("--year needs --decade");
  if (o.months && o.year < 0) throw UsageError("--months needs --year");
  return o;
}

} // namespace

const std::string kReportUsage =
    "daon report --birth YYYYMMDDHHMM [--name N] " +
    cli::optionUsage(reportOptions(), cli::kRequestCodeOptions, cli::kRequestCodeCount) +
    " [--place NAME | --zone ZONE [--longitude DEG]] [--basis B]"
    " [--decade K [--year K [--months]]] " +
    cli::runChoiceUsage() + " [--uncertainty MIN] [--format text|json|summary] | daon report --batch FILE";

const std::string kReportHelp =
    "Validates the chart request, builds the chart and prints its text report, one line each.\n" +
    cli::optionHelp(reportOptions()) +
    "A rejected request prints its message on stderr and exits 1; bad options exit 2.";

namespace {

// Appends the report of one request; returns the rejection message, if any.
std::optional<std::string> report(ReportOptions &o, cli::Context &ctx, std::string &out) {
  ctx.chosen.lunar = o.run.lunar;
  const Sky &sky = ctx.sky(o.run.sky);
  std::optional<ValidRequest> valid;
  try {
    cli::resolvePlace(o, ctx);
    valid.emplace(validateRequest(o.request, sky));
  } catch (const RequestError &e) {
    return std::string(e.what());
  }
  o.request = valid->request(); // with its solar birth, as the JSON shows it
  const Tpalja chart = makePalja(*valid);
  const SelectedLuck luck = selectLuck(chart, {o.decade, o.year}, o.readings.luckStart);
  if (o.json) {
    // The other sky's pillars are compared where it reaches (the precise one: 1600..2400).
    const Sky &other = ctx.sky(o.run.sky == SkyKind::Mean ? SkyKind::Precise : SkyKind::Mean);
    appendChartJson(out, o.request, chart, sky, luck, &other, o.uncertainty, o.readings,
                    ctx.currentYear());
    out += '\n';
    return std::nullopt;
  }
  if (o.summary) {
    appendSummary(out, o.request, chart, luck, o.readings, ctx.currentYear());
    return std::nullopt;
  }
  appendReport(out, chart, luck);
  if (o.months && luck.months) {
    out += "월운:";
    for (int i = 0; i < 12; ++i) {
      if (i) out += ',';
      out += luck.months->walun[i].StrGanji;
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

// The handler of batch lines, all under one context (so under one precise sky's cache).
BatchLineHandler lineReporter(cli::Context &ctx) {
  return [&ctx](std::string_view line, std::string &out) {
    ReportOptions o = parseOptions(splitWords(line), false);
    if (const auto rejected = report(o, ctx, out)) out += "ERROR: " + *rejected + '\n';
  };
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

int cmdReport(cli::Args args, cli::Context &ctx) {
  ReportOptions o = parseOptions(args, true);
  if (o.batch) {
    if (*o.batch == "-") return runBatch(std::cin, ctx.out, lineReporter(ctx));
    std::ifstream file(*o.batch, std::ios::binary);
    if (!file) throw UsageError("cannot open batch file '" + *o.batch + "'");
    return runBatch(file, ctx.out, lineReporter(ctx));
  }
  std::string text;
  if (const auto rejected = report(o, ctx, text)) throw RequestError(*rejected);
  ctx.out << text;
  return 0;
}

} // namespace daon
