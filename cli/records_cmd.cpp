#include "cli/records_cmd.hpp"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSettings>
#include <optional>

#include "cli/named_options.hpp"
#include "cli/options.hpp"
#include "cli/qtapp.hpp"
#include "files/skychoice.hpp"
#include "ganji/request.hpp"
#include "records/recordfile.hpp"
#include "records/recordstore.hpp"

namespace daon {

const char *const kRecordsHelp =
    "The saved charts in DATA_DIR/DAON.s3db (DATA_DIR: --data-dir, else $DAON_DATA_DIR, else the\n"
    "working folder; a missing database is created).\n"
    "  list        the list page: SEQ, name, birth and calendar texts, tab-separated, one row a\n"
    "              line\n"
    "  find        the first row of that order whose name begins with PREFIX, ignoring case\n"
    "  add         validates the request like the chart window, then saves it (with --memo and\n"
    "              --tags a,b); prints its SEQ\n"
    "  edit SEQ    the saved chart with the options given laid over it (its SEQ stays)\n"
    "  show SEQ    one saved chart as JSON, with its place, memo and tags (phone, email and\n"
    "              history when it has them)\n"
    "  history SEQ its consultations, newest first: DATE, tab, TEXT (\\n for a line break);\n"
    "              with --add TEXT [--date YYYY-MM-DD] adds one (default today)\n"
    "  list --find QUERY  the rows the list's search finds: a name or memo text, 1980 or\n"
    "              1980-10 (the birth), 甲子 (any pillar) or 일주:甲子, #tag, 대운전환:2027\n"
    "              (the decade changes that year: each row with its year by 대운수, or with\n"
    "              the day under --luck-start exact; default: the windows' setting)\n"
    "  delete SEQ  deletes one row; delete-all --yes deletes every row\n"
    "  export      writes every row to FILE (default: today's yyyyMMdd.daon), readable by you\n"
    "              only; a failed write leaves an existing FILE as it was\n"
    "  import      merges FILE: a row equal to a stored one (name, birth and every code) is\n"
    "              skipped; a row that may not be stored is refused and named (exit 1)\n"
    "  import FILE.csv  clients from a spreadsheet (UTF-8 CSV, Korean or English headers):\n"
    "              lists the rows to be added and each refused row with its row number, then\n"
    "              adds the good rows in one transaction (--format csv for another name);\n"
    "              --dry-run lists only, --all-or-nothing adds nothing when a row is refused\n"
    "  export --format csv|xlsx [FILE]  the book as a spreadsheet, one row a person: the\n"
    "              birth, the four pillars, the current decade, memo and tags, every cell text\n"
    "              (docs/records.md)\n"
    "A rejected request or a failed database or file operation prints its message and exits 1.";

namespace {

using cli::Args;
using cli::Context;
using cli::parseInt;
using cli::qtApp;
using cli::UsageError;

// Qt's database drivers and sockets want an application object. The search index follows the
// sky the windows chart under (daon.ini), as the desktop and `daon serve` keep it.
RecordStore openData(Context &ctx) {
  qtApp();
  const QString dir = resolveDataDir(QString::fromStdString(ctx.dataDir));
  const QSettings settings(QDir(dir).filePath(QStringLiteral("daon.ini")), QSettings::IniFormat);
  return RecordStore(
      dir,
      ctx.sky(skyKindOf(settings.value(runSettingsKey(RunChoice::Sky)).toString().toStdString())
                  .value_or(SkyKind::Mean)));
}

// When a decade starts: --luck-start, else the windows' setting (daon.ini), else by 대운수.
LuckStartRule luckStartRule(const cli::NamedValues &o, Context &ctx) {
  for (const auto &[name, value] : o.values)
    if (name == "--luck-start") {
      const auto rule = luckStartRuleOf(value);
      if (!rule) throw UsageError("--luck-start must be age or exact");
      return *rule;
    }
  const QString dir = resolveDataDir(QString::fromStdString(ctx.dataDir));
  const QSettings settings(QDir(dir).filePath(QStringLiteral("daon.ini")), QSettings::IniFormat);
  return luckStartRuleOf(settings.value(kLuckStartSettingsKey).toString().toStdString())
      .value_or(LuckStartRule::Age);
}

std::string u8(const QString &s) {
  return s.toStdString();
}

using cli::NamedValues;
const cli::OptionTable<NamedValues> kOrderOption = {
    {"--order", "NAME|BIRTH|YANGUM", "", "", NamedValues::store}};
const cli::OptionTable<NamedValues> kListOptions = {
    {"--order", "NAME|BIRTH|YANGUM", "", "", NamedValues::store},
    {"--find", "QUERY", "", "", NamedValues::store},
    {"--luck-start", "age|exact", "", "", NamedValues::store}};
const cli::OptionTable<NamedValues> kNoOptions = {};
const cli::OptionTable<NamedValues> kDeleteAllOptions = {{"--yes", "", "", "", NamedValues::store}};

struct AddOptions {
  ChartRequest request;
  RunChoices run;
  std::string placeQuery;
  std::optional<QString> memo;
  std::optional<QStringList> tags;
  std::optional<QString> phone;
  std::optional<QString> email;
};

QString optionText(std::string_view v) {
  return QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size()));
}

cli::OptionTable<AddOptions> addOptions() {
  auto table = cli::requestOptions<AddOptions>();
  for (auto &o : cli::placeOptions<AddOptions>()) table.push_back(o);
  for (auto &o : cli::runChoiceOptions<AddOptions>()) table.push_back(o);
  table.push_back({"--memo", "TEXT", "", "the chart's memo (any text; \\n for a line break)",
                   [](AddOptions &o, std::string_view v, std::string_view) {
                     o.memo = QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size()))
                                  .replace(QStringLiteral("\\n"), QStringLiteral("\n"));
                   }});
  table.push_back({"--tags", "a,b", "", "the chart's tags, separated by commas (\"\" for none)",
                   [](AddOptions &o, std::string_view v, std::string_view) {
                     o.tags =
                         splitTags(QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size())));
                     for (const QString &t : *o.tags)
                       if (const QString problem = tagProblem(t); !problem.isEmpty())
                         throw UsageError(problem.toStdString());
                   }});
  table.push_back({"--phone", "P", "", "the client's phone number (\"\" for none)",
                   [](AddOptions &o, std::string_view v, std::string_view) {
                     o.phone = optionText(v).trimmed();
                     if (const QString problem = phoneProblem(*o.phone); !problem.isEmpty())
                       throw UsageError(problem.toStdString());
                   }});
  table.push_back({"--email", "E", "", "the client's e-mail address (\"\" for none)",
                   [](AddOptions &o, std::string_view v, std::string_view) {
                     o.email = optionText(v).trimmed();
                     if (const QString problem = emailProblem(*o.email); !problem.isEmpty())
                       throw UsageError(problem.toStdString());
                   }});
  return table;
}

// "N rows added, M skipped" (", K refused" and each refused row on stderr, exit 1, when some
// rows could not be stored).
int reportMerge(const MergeResult &m, Context &ctx, const char *who) {
  ctx.out << m.added << " rows added, " << m.skipped << " skipped";
  if (m.refused > 0) ctx.out << ", " << m.refused << " refused";
  ctx.out << '\n';
  for (const QString &problem : m.problems)
    ctx.err << "daon: " << who << ": refused " << u8(problem) << '\n';
  return m.refused > 0 ? 1 : 0;
}

const cli::OptionTable<NamedValues> kExportOptions = {
    {"--format", "daon|csv|xlsx", "", "", NamedValues::store}};
const cli::OptionTable<NamedValues> kImportOptions = {
    {"--format", "daon|csv", "", "", NamedValues::store},
    {"--dry-run", "", "", "", NamedValues::store},
    {"--all-or-nothing", "", "", "", NamedValues::store}};

SheetFormat formatOf(const std::string &name, bool reading) {
  if (name == "daon") return SheetFormat::RecordFile;
  if (name == "csv") return SheetFormat::Csv;
  if (name == "xlsx" && !reading) return SheetFormat::Xlsx;
  throw UsageError(reading ? "--format must be daon or csv" : "--format must be daon, csv or xlsx");
}

// The merge's counts in the words of the windows: what was added and skipped, or, when nothing
// was written (a dry run, or all or nothing with a refused row), what would have been. Exit 1
// when a row was refused.
int reportSheetMerge(const MergeResult &m, const QStringList &refusedBefore, bool dryRun,
                     Context &ctx) {
  const int refused = m.refused + static_cast<int>(refusedBefore.size());
  for (const QString &problem : refusedBefore)
    ctx.err << "daon: records: import: " << u8(problem) << '\n';
  for (const QString &problem : m.problems)
    ctx.err << "daon: records: import: " << u8(problem) << '\n';
  if (m.written) {
    ctx.out << u8(QStringLiteral("명식 %1개를 추가하였습니다. 이미 있는 %2개는 건너뛰었습니다.")
                      .arg(m.added)
                      .arg(m.skipped));
    if (refused > 0)
      ctx.out << u8(QStringLiteral(" 거절한 %1개는 추가하지 않았습니다.").arg(refused));
  } else if (!dryRun) {
    ctx.out << u8(
        QStringLiteral("거절한 행이 %1개 있어 아무것도 추가하지 않았습니다.").arg(refused));
  } else {
    ctx.out << u8(QStringLiteral("미리 보기만 하였습니다: 명식 %1개를 추가하고 이미 있는 %2개는 "
                                 "건너뛸 것입니다.")
                      .arg(m.added)
                      .arg(m.skipped));
    if (refused > 0) ctx.out << u8(QStringLiteral(" 거절한 행은 %1개입니다.").arg(refused));
  }
  ctx.out << '\n';
  return refused > 0 ? 1 : 0;
}

// A CSV of clients: the rows to be added (the preview), a line for each refused row, then the
// merge (or, with --dry-run, the preview alone; with --all-or-nothing, nothing when a row was
// refused).
int importSheet(RecordStore &dm, const QString &file, MergeOptions options, Context &ctx) {
  const SheetImport sheet = dm.readSheetFile(file);
  for (const QString &column : sheet.ignoredColumns)
    ctx.err << "daon: records: import: "
            << u8(QStringLiteral("열 '%1'은(는) 읽지 않습니다").arg(column)) << '\n';
  ctx.out << u8(QStringLiteral("추가할 명식 %1개:").arg(sheet.rows.size())) << '\n';
  for (size_t i = 0; i < sheet.rows.size(); ++i) {
    const RecordRow &r = sheet.rows[i];
    ctx.out << u8(QStringLiteral("  %1행\t%2\t%3\t%4")
                      .arg(sheet.rowNumbers[i])
                      .arg(r.NAME, birthDisplayText(r.BIRTH).trimmed(),
                           yangumDisplayText(r.YANGUM)))
            << '\n';
  }
  const bool dryRun = options.dryRun;
  if (options.allOrNothing && !sheet.refused.isEmpty()) options.dryRun = true;
  return reportSheetMerge(dm.merge(sheet.rows, options), sheet.refused, dryRun, ctx);
}

std::string listLine(const RecordRow &r) {
  return std::to_string(r.SEQ) + '\t' + u8(r.NAME) + '\t' + u8(birthDisplayText(r)) + '\t' +
         u8(yangumDisplayText(r.YANGUM)) + '\n';
}

// list, or with `find` the first row whose name begins with the one argument. `list --find
// QUERY` lists the rows the search language finds (with a 대운전환 word, each with the day its
// decade changes).
int list(Args args, Context &ctx, bool find) {
  NamedValues o;
  const cli::Parsed p = cli::parseNamed(find ? kOrderOption : kListOptions, args, o);
  if (find ? p.positional.size() != 1 : !p.positional.empty())
    throw UsageError(find ? "find takes one PREFIX" : "list takes no arguments");
  const std::string order = o.get("--order", "NAME");
  RecordOrder ord;
  if (order == "NAME")
    ord = RecordOrder::Name;
  else if (order == "BIRTH")
    ord = RecordOrder::Birth;
  else if (order == "YANGUM")
    ord = RecordOrder::Yangum;
  else
    throw UsageError("--order must be NAME, BIRTH or YANGUM");
  RecordStore dm = openData(ctx);
  if (p.has("--find")) {
    const std::string text = o.get("--find");
    const LuckStartRule rule = luckStartRule(o, ctx);
    const BookQuery query(QString::fromStdString(text), rule);
    std::string out;
    for (const BookEntry &e : dm.book(ord)) {
      if (!query.matches(e)) continue;
      std::string line = listLine(e.row);
      if (const auto turn = query.luckTurn(e)) {
        line.pop_back();
        // By 대운수 a decade opens with its year; exactly, on its day.
        line += '\t' +
                (rule == LuckStartRule::Exact ? u8(turn->toString(Qt::ISODate))
                                              : std::to_string(turn->year())) +
                '\n';
      }
      out += line;
    }
    if (out.empty()) {
      ctx.err << "daon: records: no chart matches '" << text << "'\n";
      return 1;
    }
    ctx.out << out;
    return 0;
  }
  RecordRows rows = dm.rows(ord);
  if (const auto hourless = dm.hourlessRows(); !hourless.empty())
    for (RecordRow &r : rows) r.hourKnown = !hourless.count(r.SEQ);
  if (find) {
    const int i = findNamePrefix(rows, QString::fromStdString(p.positional[0]));
    if (i < 0) {
      ctx.err << "daon: records: no name begins with '" << p.positional[0] << "'\n";
      return 1;
    }
    ctx.out << listLine(rows[static_cast<size_t>(i)]);
    return 0;
  }
  std::string text;
  for (const RecordRow &r : rows) text += listLine(r);
  ctx.out << text;
  return 0;
}

// The request as add and edit save it: a name a record file can carry, the --place looked up,
// valid under the sky asked for (a rejection exits 1). `what` begins a refusal of the row itself.
const ChartRequest &readyToSave(AddOptions &o, Context &ctx, const QString &what) {
  const QString name = QString::fromStdString(o.request.Name);
  if (name.size() > 20) throw UsageError("--name takes at most 20 characters");
  // A record file is XML, which cannot carry control characters: refuse them up front.
  if (firstUnstorableNameChar(name) >= 0)
    throw UsageError("--name must not contain control characters");
  // A birth longer than twelve characters is refused by the row check, in its words, as it
  // always was here (the chart's validation refuses it too, in its own).
  if (QString::fromStdString(o.request.Birth).size() > 12)
    throw RecordsError(what + QStringLiteral(": ") + rowProblem(recordOfRequest(o.request)));
  cli::resolvePlace(o, ctx);
  ctx.chosen.lunar = o.run.lunar;
  const ValidRequest valid = validateRequest(o.request, ctx.sky(o.run.sky));
  // An 8-digit birth (hour not known) is kept at noon of its day, with the fact beside it.
  o.request.Birth = valid.request().Birth;
  o.request.HourKnown = valid.request().HourKnown;
  return o.request;
}

int add(Args args, Context &ctx) {
  AddOptions o;
  static const cli::OptionTable<AddOptions> table = addOptions();
  const cli::Parsed p = cli::parseOptions(table, args, o, true);
  if (!p.positional.empty()) throw UsageError("add takes options only");
  if (!p.has("--name") || !p.has("--birth")) throw UsageError("--name and --birth are required");
  const ChartRequest &r = readyToSave(o, ctx, QStringLiteral("저장할 수 없습니다"));
  RecordStore dm = openData(ctx);
  // refused rows print nothing on stdout
  std::optional<Contact> contact;
  if (o.phone || o.email)
    contact = Contact{o.phone.value_or(QString()), o.email.value_or(QString())};
  const qint64 seq =
      dm.insertRequest(r, o.memo.value_or(QString()), o.tags.value_or(QStringList()), contact);
  ctx.out << "saved SEQ " << seq << '\n';
  return 0;
}

// edit SEQ: the saved chart's fields with the options given laid over them; SEQ stays.
int edit(Args args, Context &ctx) {
  if (args.empty()) throw UsageError("edit takes a SEQ and options");
  const int64_t seq = parseInt(args[0], "SEQ", 0, INT64_MAX);
  RecordStore dm = openData(ctx);
  // Read, then written over only if nobody saved it in between.
  const std::optional<RecordRow> stored = dm.record(seq);
  const QString readTag = dm.tag(seq).value_or(QString());
  if (!stored) {
    ctx.err << "daon: records: no record with SEQ " << seq << '\n';
    return 1;
  }
  AddOptions o;
  o.request = requestOfRecord(*stored);
  static const cli::OptionTable<AddOptions> table = addOptions();
  const cli::Parsed p = cli::parseOptions(table, args.subspan(1), o, true);
  if (!p.positional.empty()) throw UsageError("edit takes one SEQ and options");
  ChartRequest &r = o.request;
  // A birth given anew says itself whether its hour is known (8 digits: not).
  if (p.has("--birth")) r.HourKnown = true;
  // A place option given replaces the stored place whole: what it does not give is as for a new
  // chart.
  const auto given = [&](const PlaceFieldInfo &f) { return p.has(f.option); };
  if (std::any_of(kPlaceFields.begin(), kPlaceFields.end(), given)) {
    const ChartRequest fresh;
    for (const PlaceFieldInfo &f : kPlaceFields) {
      if (given(f)) continue;
      switch (f.kind) {
      case ValueKind::Text:
        r.*f.text = fresh.*f.text;
        break;
      case ValueKind::Number:
        r.*f.number = fresh.*f.number;
        break;
      case ValueKind::Choice:
        f.setCode(r, f.code(fresh));
        break;
      }
    }
  }
  readyToSave(o, ctx, QStringLiteral("고칠 수 없습니다"));
  try {
    // A contact option given replaces that one; the other stays.
    std::optional<Contact> contact;
    if (o.phone || o.email)
      contact = Contact{o.phone.value_or(stored->phone), o.email.value_or(stored->email)};
    dm.updateRequest(seq, r, o.memo.value_or(stored->memo), o.tags.value_or(stored->tags), readTag,
                     contact);
  } catch (const StaleRecordError &) {
    ctx.err << "daon: records: SEQ " << seq
            << " was changed elsewhere while it was being edited; nothing was saved\n";
    return 1;
  }
  ctx.out << "edited SEQ " << seq << '\n';
  return 0;
}

// show SEQ: one JSON object, the keys of an item of /api/records with "memo" and "tags".
int show(Args args, Context &ctx) {
  NamedValues o;
  const cli::Parsed p = cli::parseNamed(kNoOptions, args, o);
  if (p.positional.size() != 1) throw UsageError("show takes one SEQ");
  const int64_t seq = parseInt(p.positional[0], "SEQ", 0, INT64_MAX);
  RecordStore dm = openData(ctx);
  const std::optional<RecordRow> row = dm.record(seq);
  if (!row) {
    ctx.err << "daon: records: no record with SEQ " << seq << '\n';
    return 1;
  }
  ctx.out << QJsonDocument(recordObject(*row, true, true))
                 .toJson(QJsonDocument::Indented)
                 .toStdString();
  return 0;
}

const cli::OptionTable<NamedValues> kHistoryOptions = {
    {"--add", "TEXT", "", "", NamedValues::store},
    {"--date", "YYYY-MM-DD", "", "", NamedValues::store}};

// history SEQ: the consultations newest first, one a line; with --add, one more.
int history(Args args, Context &ctx) {
  NamedValues o;
  const cli::Parsed p = cli::parseNamed(kHistoryOptions, args, o);
  if (p.positional.size() != 1) throw UsageError("history takes one SEQ");
  const int64_t seq = parseInt(p.positional[0], "SEQ", 0, INT64_MAX);
  if (p.has("--date") && !p.has("--add")) throw UsageError("--date goes with --add");
  QDate day = QDate::currentDate();
  if (p.has("--date")) {
    const std::string text = o.get("--date");
    day =
        text.size() == 10 ? QDate::fromString(QString::fromStdString(text), Qt::ISODate) : QDate();
    if (!day.isValid()) throw UsageError("--date must be a date YYYY-MM-DD");
  }
  RecordStore dm = openData(ctx);
  if (!dm.record(seq)) {
    ctx.err << "daon: records: no record with SEQ " << seq << '\n';
    return 1;
  }
  if (p.has("--add")) {
    dm.addConsultation(seq, day,
                       QString::fromStdString(o.get("--add"))
                           .replace(QStringLiteral("\\n"), QStringLiteral("\n")));
    ctx.out << "added to SEQ " << seq << " on " << u8(day.toString(Qt::ISODate)) << '\n';
    return 0;
  }
  std::string out;
  for (const Consultation &c : dm.history(seq)) {
    QString text = c.TEXT;
    // One line each, as --add and --memo take it.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"))
        .replace(QChar('\n'), QStringLiteral("\\n"))
        .replace(QChar('\r'), QStringLiteral("\\n"))
        .replace(QChar('\t'), QChar(' '));
    out += u8(c.DAY) + '\t' + u8(text) + '\n';
  }
  ctx.out << out;
  return 0;
}

int records(Args args, Context &ctx) {
  if (args.empty()) throw UsageError("which records command? (see 'daon records --help')");
  const std::string sub = args[0];
  const Args rest = args.subspan(1);
  if (sub == "list" || sub == "find") return list(rest, ctx, sub == "find");
  if (sub == "add") return add(rest, ctx);
  if (sub == "edit") return edit(rest, ctx);
  if (sub == "show") return show(rest, ctx);
  if (sub == "history") return history(rest, ctx);
  NamedValues o;
  if (sub == "delete") {
    const cli::Parsed p = cli::parseNamed(kNoOptions, rest, o);
    if (p.positional.size() != 1) throw UsageError("delete takes one SEQ");
    const int64_t seq = parseInt(p.positional[0], "SEQ", 0, INT64_MAX);
    RecordStore dm = openData(ctx);
    if (!dm.deleteRow(seq)) {
      ctx.err << "daon: records: no record with SEQ " << seq << '\n';
      return 1;
    }
    ctx.out << "deleted SEQ " << seq << '\n';
    return 0;
  }
  if (sub == "delete-all") {
    const cli::Parsed p = cli::parseNamed(kDeleteAllOptions, rest, o);
    if (!p.positional.empty()) throw UsageError("delete-all takes no arguments");
    if (!p.has("--yes")) throw UsageError("delete-all deletes every row: confirm with --yes");
    RecordStore dm = openData(ctx);
    ctx.out << dm.deleteAll() << " rows deleted\n";
    return 0;
  }
  if (sub == "export") {
    const cli::Parsed p = cli::parseNamed(kExportOptions, rest, o);
    if (p.positional.size() > 1) throw UsageError("export takes at most one FILE");
    const SheetFormat format = formatOf(o.get("--format", "daon"), false);
    RecordStore dm = openData(ctx);
    QString file =
        p.positional.empty() ? defaultExportName() : QString::fromStdString(p.positional[0]);
    if (format == SheetFormat::RecordFile) {
      ctx.out << dm.exportToFile(file) << " rows written to " << u8(file) << '\n';
      return 0;
    }
    if (p.positional.empty())
      file.replace(QStringLiteral(".daon"),
                   format == SheetFormat::Csv ? QStringLiteral(".csv") : QStringLiteral(".xlsx"));
    ctx.out << dm.exportSheet(file, format, QDate::currentDate()) << " rows written to " << u8(file)
            << '\n';
    return 0;
  }
  if (sub == "import") {
    const cli::Parsed p = cli::parseNamed(kImportOptions, rest, o);
    if (p.positional.size() != 1) throw UsageError("import takes one FILE");
    const QString file = QString::fromStdString(p.positional[0]);
    const SheetFormat format = p.has("--format") ? formatOf(o.get("--format"), true)
                               : file.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)
                                   ? SheetFormat::Csv
                                   : SheetFormat::RecordFile;
    const MergeOptions options{p.has("--dry-run"), p.has("--all-or-nothing")};
    RecordStore dm = openData(ctx);
    if (format == SheetFormat::RecordFile) {
      if (!p.has("--dry-run") && !p.has("--all-or-nothing"))
        return reportMerge(dm.importFile(file), ctx, "records: import");
      QFile f(file);
      if (!f.open(QIODevice::ReadOnly))
        throw RecordsError(QStringLiteral("%1: %2").arg(file, f.errorString()));
      return reportSheetMerge(dm.merge(readRecordDocument(f.readAll(), file), options), {},
                              options.dryRun, ctx);
    }
    return importSheet(dm, file, options, ctx);
  }
  throw UsageError("unknown records command '" + sub + "'");
}

} // namespace

const std::string kRecordsUsage =
    "daon records list [--order NAME|BIRTH|YANGUM] [--find QUERY] | find PREFIX [--order …] | "
    "show SEQ | history SEQ [--add TEXT [--date YYYY-MM-DD]] | edit SEQ [options of add] | add "
    "--name N "
    "--birth YYYYMMDDHHMM " +
    cli::optionUsage(addOptions(), cli::kRequestCodeOptions) +
    " | delete SEQ | delete-all --yes | export [FILE] [--format daon|csv|xlsx] | import FILE "
    "[--format daon|csv] [--dry-run] [--all-or-nothing]   (all with [--data-dir DIR])";

int cmdRecords(Args args, Context &ctx) {
  return records(args, ctx);
}

} // namespace daon
