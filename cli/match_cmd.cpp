#include "cli/match_cmd.hpp"

#include "cli/options.hpp"
#include "cli/qtapp.hpp"
#include "ganji/match.hpp"
#include "records/recordstore.hpp"

namespace daon {
namespace {

using cli::UsageError;

// One side of the match: a request typed in, or a saved chart by SEQ.
struct Side {
  ChartRequest request;
  std::string placeQuery;
  int64_t seq = -1;
};

struct Common {
  RunChoices run;
  // text: the flat list (scripts read it; kept as it was); summary: the grouped reading; json:
  // the list's keys and the grouped reading under "summary".
  enum class Format { Text, Summary, Json } format = Format::Text;
  ReadingOptions readings;
};

const cli::OptionTable<Side> &sideOptions() {
  static const cli::OptionTable<Side> table = [] {
    cli::OptionTable<Side> t = cli::requestOptions<Side>();
    for (auto &o : cli::placeOptions<Side>()) t.push_back(o);
    t.push_back({"--seq", "N", "N", "a saved chart (its request, place and all) instead of a birth",
                 [](Side &s, std::string_view v, std::string_view n) {
                   s.seq = cli::parseInt(v, n, 0, INT64_MAX);
                 }});
    return t;
  }();
  return table;
}

const cli::OptionTable<Common> &commonOptions() {
  static const cli::OptionTable<Common> table = [] {
    cli::OptionTable<Common> t = cli::runChoiceOptions<Common>();
    for (auto &o : cli::readingChoiceOptions<Common>()) t.push_back(o);
    t.push_back({"--format", "text|summary|json", "",
                 "text (default: every relation, one a line), summary (the two charts side by "
                 "side, the relations grouped by day masters, spouse palaces, year branches, "
                 "elements and the decades now, and a summary) or json (both, the grouped one "
                 "under \"summary\")",
                 [](Common &o, std::string_view v, std::string_view) {
                   if (v == "text")
                     o.format = Common::Format::Text;
                   else if (v == "summary")
                     o.format = Common::Format::Summary;
                   else if (v == "json")
                     o.format = Common::Format::Json;
                   else
                     throw UsageError("--format must be text, summary or json");
                 }});
    return t;
  }();
  return table;
}

// The saved request of a SEQ.
ChartRequest savedRequest(int64_t seq, cli::Context &ctx) {
  cli::qtApp();
  RecordStore dm(resolveDataDir(QString::fromStdString(ctx.dataDir)));
  const std::optional<RecordRow> row = dm.record(seq);
  if (!row) throw RequestError("SEQ " + std::to_string(seq) + "인 명식이 없습니다.");
  return requestOfRecord(*row);
}

} // namespace

const std::string kMatchUsage =
    // The usage line stays as `daon --help` has always printed it; match --help names summary.
    "daon match (--birth A [options] | --seq N) (--with-birth B [--with-… options] | --with-seq M)"
    " " +
    cli::runChoiceUsage() + " [--stem-clash chart|opposite] [--format text|json]";

const std::string kMatchHelp =
    "궁합 of two charts: their natal pillars side by side, every relation between them (천간합\n"
    "and 천간충 of their stems; 육합, 삼합 or 반합, 충, 형, 파, 해, 원진 of their branches), each\n"
    "day master as a ten god of the other, and which of one's weak elements (held at most once)\n"
    "the other holds at least twice. The first chart takes the options below; the second the\n"
    "same ones with --with- (--with-birth, --with-sex, --with-seq …). --format summary lays it\n"
    "out for a counsellor: the two charts side by side with their pillars named, each relation\n"
    "once under what it bears on (the day masters, the spouse palaces, the year branches, the\n"
    "elements, the decades each is in now, the rest) and a summary (docs/readings.md, 궁합).\n" +
    cli::optionHelp(sideOptions()) + cli::optionHelp(commonOptions()) +
    "A rejected request prints its message on stderr and exits 1; bad options exit 2.";

int cmdMatch(cli::Args args, cli::Context &ctx) {
  // Each word goes to its table: --with-X to the second chart as --X, the shared ones to the
  // common table, the rest to the first chart.
  std::vector<std::string> first, second, common;
  // Whether an option of the table takes a value (the next word unless given with '=').
  auto takesNextWord = [](const auto &table, const std::string &name) {
    return std::any_of(table.begin(), table.end(),
                       [&](const auto &o) { return o.name == name && !o.flag(); });
  };
  for (size_t i = 0; i < args.size(); ++i) {
    std::string word = args[i];
    const bool inlineValue = word.find('=') != std::string::npos;
    const std::string name = word.substr(0, word.find('='));
    const bool isCommon = takesNextWord(commonOptions(), name);
    const bool isSecond = name.rfind("--with-", 0) == 0;
    if (isSecond) word = "--" + word.substr(7);
    std::vector<std::string> &to = isCommon ? common : isSecond ? second : first;
    to.push_back(word);
    const bool valueFollows =
        isCommon || takesNextWord(sideOptions(), word.substr(0, word.find('=')));
    if (valueFollows && !inlineValue && i + 1 < args.size()) to.push_back(args[++i]);
  }
  Side a, b;
  Common c;
  const cli::Parsed pa = cli::parseOptions(sideOptions(), first, a, false);
  const cli::Parsed pb = cli::parseOptions(sideOptions(), second, b, false);
  cli::parseOptions(commonOptions(), common, c, false);
  if (!pa.has("--birth") && !pa.has("--seq")) throw UsageError("--birth or --seq is required");
  if (!pb.has("--birth") && !pb.has("--seq"))
    throw UsageError("--with-birth or --with-seq is required");
  ctx.chosen.lunar = c.run.lunar;
  const Sky &sky = ctx.sky(c.run.sky);
  auto chartOf = [&](Side &s) {
    if (s.seq >= 0) s.request = savedRequest(s.seq, ctx);
    cli::resolvePlace(s, ctx);
    const ValidRequest valid = validateRequest(s.request, sky); // a rejection exits 1
    s.request = valid.request();
    return makePalja(valid);
  };
  const Tpalja ca = chartOf(a);
  const Tpalja cb = chartOf(b);
  const MatchReading m = matchOf(ca, cb, c.readings);
  if (c.format == Common::Format::Text) {
    ctx.out << matchText(a.request, ca, b.request, cb, m);
    return 0;
  }
  const MatchSummary s = summarizeMatch(ca, cb, m, ctx.currentYear(), c.readings);
  ctx.out << (c.format == Common::Format::Json
                  ? matchJson(a.request, ca, b.request, cb, m, s) + "\n"
                  : matchSummaryText(a.request, ca, b.request, cb, m, s));
  return 0;
}

} // namespace daon
