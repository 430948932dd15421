#include "cli/records_cmd.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QNetworkInterface>
#include <QSettings>
#include <QSocketNotifier>
#include <csignal>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

#include "service/service.hpp"
#include "cli/options.hpp"
#include "cli/qtapp.hpp"
#include "ganji/request.hpp"
#include "link/phonelink.hpp"
#include "records/recordfile.hpp"
#include "records/recordstore.hpp"
#include "files/safefile.hpp"
#include "web/webserver.hpp"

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
    "  show SEQ    one saved chart as JSON, with its place, memo and tags\n"
    "  list --find QUERY  the rows the list's search finds: a name or memo text, 1980 or\n"
    "              1980-10 (the birth), 甲子 (any pillar) or 일주:甲子, #tag, 대운전환:2027\n"
    "              (the decade changes that year: each row with the day)\n"
    "  delete SEQ  deletes one row; delete-all --yes deletes every row\n"
    "  export      writes every row to FILE (default: today's yyyyMMdd.daon), readable by you\n"
    "              only; a failed write leaves an existing FILE as it was\n"
    "  import      merges FILE: a row equal to a stored one (name, birth and every code) is\n"
    "              skipped; a row that may not be stored is refused and named (exit 1)\n"
    "A rejected request or a failed database or file operation prints its message and exits 1.";
const char *const kServeUsage =
    "daon serve [--port 6029] [--http-port 6030] [--listen ADDRESS] [--data-dir DIR]";
const char *const kServeHelp =
    "Runs the phone link and the web pages without windows until interrupted (SIGINT or\n"
    "SIGTERM): a phone fetches the records or pushes rows to merge over TCP, and any phone's\n"
    "browser opens the saved list and charts over HTTP, on every IPv4 interface (--listen\n"
    "127.0.0.1: this computer only). Prints \"web: http://ADDRESS:PORT/?key=KEY\", the address\n"
    "to open once (or scan as a QR code from the desktop program). Port 0 picks a free port.\n"
    "See docs/phone-link.md and docs/web.md.";
const char *const kKeyUsage = "daon key [--renew] [--data-dir DIR]";
const char *const kKeyHelp =
    "Prints the pairing key of DATA_DIR (daon-web.key, made when there is none): the key the\n"
    "phone link and the web pages of the desktop program and of `daon serve` on that folder ask\n"
    "for. --renew makes a new key and prints it, as the phone page's \"새 키 만들기\" does: the\n"
    "old key stops working at once, and every paired browser and phone link connection of every\n"
    "program serving the folder is ended within a second; phones pair again with the new key.";
const char *const kSyncUsage =
    "daon sync fetch HOST[:PORT] --key KEY [FILE] | daon sync push HOST[:PORT] --key KEY FILE";
const char *const kSyncHelp =
    "The phone's side of the link. Both first show the pairing key (the key of the phone page,\n"
    "also in the web address that `daon serve` prints). fetch asks a running daon for its\n"
    "records and writes the record document to FILE (readable by you only) or stdout; push\n"
    "sends the rows of a record file to be merged and prints the computer's reply,\n"
    "{\"added\": N, \"skipped\": M} or {\"error\": \"...\"} (exit 1). PORT defaults to 6029.";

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
  return RecordStore(dir,
                     ctx.sky(skyKindOf(settings.value(kSkySettingsKey).toString().toStdString())
                                 .value_or(SkyKind::Mean)));
}

std::string u8(const QString &s) {
  return s.toStdString();
}

// The options of the commands other than `add`: each row stores its value by name.
struct Values {
  std::vector<std::pair<std::string, std::string>> values;
  std::string get(std::string_view n, const std::string &fallback = {}) const {
    for (const auto &[k, v] : values)
      if (k == n) return v;
    return fallback;
  }
};
void store(Values &o, std::string_view v, std::string_view n) {
  o.values.emplace_back(n, v);
}
const cli::OptionTable<Values> kOrderOption = {{"--order", "NAME|BIRTH|YANGUM", "", "", store}};
const cli::OptionTable<Values> kListOptions = {{"--order", "NAME|BIRTH|YANGUM", "", "", store},
                                               {"--find", "QUERY", "", "", store}};
const cli::OptionTable<Values> kNoOptions = {};
const cli::OptionTable<Values> kDeleteAllOptions = {{"--yes", "", "", "", store}};
const cli::OptionTable<Values> kSyncOptions = {{"--key", "KEY", "", "", store}};
const cli::OptionTable<Values> kKeyOptions = {{"--renew", "", "", "", store}};
const cli::OptionTable<Values> kServeOptions = {{"--port", "6029", "", "", store},
                                                {"--http-port", "6030", "", "", store},
                                                {"--listen", "ADDRESS", "", "", store}};

// Parses a command's options; returns its positional arguments.
cli::Parsed parse(const cli::OptionTable<Values> &table, Args args, Values &values) {
  return cli::parseOptions(table, args, values, true);
}

struct AddOptions {
  ChartRequest request;
  SkyKind sky = SkyKind::Mean;
  std::optional<LunarMonths> lunar;
  std::string placeQuery;
  std::optional<QString> memo;
  std::optional<QStringList> tags;
};

cli::OptionTable<AddOptions> addOptions() {
  auto table = cli::requestOptions<AddOptions>();
  for (auto &o : cli::placeOptions<AddOptions>()) table.push_back(o);
  table.push_back(cli::skyOption<AddOptions>());
  table.push_back(cli::lunarOption<AddOptions>());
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

std::string listLine(const RecordRow &r) {
  return std::to_string(r.SEQ) + '\t' + u8(r.NAME) + '\t' + u8(birthDisplayText(r.BIRTH)) + '\t' +
         u8(yangumDisplayText(r.YANGUM)) + '\n';
}

// list, or with `find` the first row whose name begins with the one argument. `list --find
// QUERY` lists the rows the search language finds (with a 대운전환 word, each with the day its
// decade changes).
int list(Args args, Context &ctx, bool find) {
  Values o;
  const cli::Parsed p = parse(find ? kOrderOption : kListOptions, args, o);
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
    const BookQuery query(QString::fromStdString(text));
    std::string out;
    for (const BookEntry &e : dm.book(ord)) {
      if (!query.matches(e)) continue;
      std::string line = listLine(e.row);
      if (const auto turn = query.luckTurn(e)) {
        line.pop_back();
        line += '\t' + u8(turn->toString(Qt::ISODate)) + '\n';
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
  const RecordRows rows = dm.rows(ord);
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
  ctx.chosenLunar = o.lunar;
  validateRequest(o.request, ctx.sky(o.sky));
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
  const qint64 seq =
      dm.insertRequest(r, o.memo.value_or(QString()), o.tags.value_or(QStringList()));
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
  // A place option given replaces the stored place whole: what it does not give is as for a new
  // chart.
  static constexpr const char *kPlaceOptions[] = {"--place",    "--zone",  "--longitude",
                                                  "--latitude", "--basis", "--fold"};
  if (std::any_of(std::begin(kPlaceOptions), std::end(kPlaceOptions),
                  [&](const char *n) { return p.has(n); })) {
    const ChartRequest fresh;
    if (!p.has("--place")) r.Place = fresh.Place;
    if (!p.has("--zone")) r.Zone = fresh.Zone;
    if (!p.has("--longitude")) r.Longitude = fresh.Longitude;
    if (!p.has("--latitude")) r.Latitude = fresh.Latitude;
    if (!p.has("--basis")) r.Basis = fresh.Basis;
    if (!p.has("--fold")) r.ClockFold = fresh.ClockFold;
  }
  readyToSave(o, ctx, QStringLiteral("고칠 수 없습니다"));
  try {
    dm.updateRequest(seq, r, o.memo.value_or(stored->memo), o.tags.value_or(stored->tags), readTag);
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
  Values o;
  const cli::Parsed p = parse(kNoOptions, args, o);
  if (p.positional.size() != 1) throw UsageError("show takes one SEQ");
  const int64_t seq = parseInt(p.positional[0], "SEQ", 0, INT64_MAX);
  RecordStore dm = openData(ctx);
  const std::optional<RecordRow> row = dm.record(seq);
  if (!row) {
    ctx.err << "daon: records: no record with SEQ " << seq << '\n';
    return 1;
  }
  ctx.out << QJsonDocument(recordObject(*row, true)).toJson(QJsonDocument::Indented).toStdString();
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
  Values o;
  if (sub == "delete") {
    const cli::Parsed p = parse(kNoOptions, rest, o);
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
    const cli::Parsed p = parse(kDeleteAllOptions, rest, o);
    if (!p.positional.empty()) throw UsageError("delete-all takes no arguments");
    if (!p.has("--yes")) throw UsageError("delete-all deletes every row: confirm with --yes");
    RecordStore dm = openData(ctx);
    ctx.out << dm.deleteAll() << " rows deleted\n";
    return 0;
  }
  if (sub == "export") {
    const cli::Parsed p = parse(kNoOptions, rest, o);
    if (p.positional.size() > 1) throw UsageError("export takes at most one FILE");
    RecordStore dm = openData(ctx);
    const QString file =
        p.positional.empty() ? defaultExportName() : QString::fromStdString(p.positional[0]);
    ctx.out << dm.exportToFile(file) << " rows written to " << u8(file) << '\n';
    return 0;
  }
  if (sub == "import") {
    const cli::Parsed p = parse(kNoOptions, rest, o);
    if (p.positional.size() != 1) throw UsageError("import takes one FILE");
    RecordStore dm = openData(ctx);
    const MergeResult m = dm.importFile(QString::fromStdString(p.positional[0]));
    return reportMerge(m, ctx, "records: import");
  }
  throw UsageError("unknown records command '" + sub + "'");
}

// SIGINT and SIGTERM end the event loop through a socket pair, the one safe way out of a
// signal handler.
int gSignalFd[2] = {-1, -1};
void onSignal(int) {
  const char c = 1;
  [[maybe_unused]] const auto n = ::write(gSignalFd[0], &c, 1);
}

// The address a phone opens: the one listened on, or this computer's first LAN address.
QString shownAddress(const QHostAddress &listen) {
  if (listen != QHostAddress(QHostAddress::AnyIPv4)) return listen.toString();
  for (const QHostAddress &a : QNetworkInterface::allAddresses())
    if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) return a.toString();
  return QStringLiteral("127.0.0.1");
}

std::pair<QString, quint16> hostPort(const std::string &text) {
  const auto colon = text.rfind(':');
  if (colon == std::string::npos)
    return {QString::fromStdString(text), PhoneLinkServer::kDefaultPort};
  return {QString::fromStdString(text.substr(0, colon)),
          static_cast<quint16>(parseInt(text.substr(colon + 1), "PORT", 1, 65535))};
}

} // namespace

const std::string kRecordsUsage =
    "daon records list [--order NAME|BIRTH|YANGUM] [--find QUERY] | find PREFIX [--order …] | "
    "show SEQ | edit SEQ [options of add] | add --name N "
    "--birth YYYYMMDDHHMM " +
    cli::optionUsage(addOptions(), cli::kRequestCodeOptions) +
    " | delete SEQ | delete-all --yes | export [FILE] | import FILE   (all with [--data-dir DIR])";

int cmdRecords(Args args, Context &ctx) {
  return records(args, ctx);
}

int cmdServe(Args args, Context &ctx) {
  Values o;
  const cli::Parsed p = parse(kServeOptions, args, o);
  if (!p.positional.empty()) throw UsageError("serve takes options only");
  const auto port = static_cast<quint16>(parseInt(o.get("--port", "6029"), "--port", 0, 65535));
  const auto httpPort =
      static_cast<quint16>(parseInt(o.get("--http-port", "6030"), "--http-port", 0, 65535));
  QHostAddress address(QHostAddress::AnyIPv4);
  if (p.has("--listen") && !address.setAddress(QString::fromStdString(o.get("--listen"))))
    throw UsageError("--listen needs an IP address");
  cli::GuiApp gui; // the web pages draw charts, which needs fonts
  QCoreApplication &app = gui.app();
  // The same service the windows use: the store, the sky of daon.ini, the key and the servers.
  Service service(resolveDataDir(QString::fromStdString(ctx.dataDir)));
  if (!service.store()) throw RecordsError(service.storeError());
  const ServerConfig config{port, p.has("--listen") ? address.toString() : QString(), httpPort};
  if (!service.startLink(config)) {
    ctx.err << u8(service.linkError()) << '\n';
    return 1;
  }
  if (!service.startWeb(config)) {
    ctx.err << u8(service.webError()) << '\n';
    return 1;
  }
  const PhoneLinkServer &server = *service.link();
  const WebServer &web = *service.web();
  const RecordStore &dm = *service.store();
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalFd) != 0) {
    ctx.err << "daon: serve: cannot set up signal handling\n";
    return 1;
  }
  QSocketNotifier notifier(gSignalFd[1], QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
    char c;
    [[maybe_unused]] const auto n = ::read(gSignalFd[1], &c, 1);
    app.quit();
  });
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  ctx.out << "phone link listening on port " << server.port() << " (data: " << u8(dm.databasePath())
          << ")" << std::endl;
  ctx.out << "web: " << u8(web.pairingUrl(shownAddress(address))) << std::endl;
  app.exec();
  service.stopServers();
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  ::close(gSignalFd[0]);
  ::close(gSignalFd[1]);
  ctx.out << "phone link stopped" << std::endl;
  return 0;
}

int cmdKey(Args args, Context &ctx) {
  Values o;
  const cli::Parsed p = parse(kKeyOptions, args, o);
  if (!p.positional.empty()) throw UsageError("key takes no arguments");
  qtApp();
  PairingKey key(resolveDataDir(QString::fromStdString(ctx.dataDir)));
  if (p.has("--renew")) key.renew();
  ctx.out << u8(key.key()) << '\n';
  return 0;
}

int cmdSync(Args args, Context &ctx) {
  Values o;
  const cli::Parsed parsed = parse(kSyncOptions, args, o);
  const auto &p = parsed.positional;
  if (p.empty()) throw UsageError("sync fetch or sync push?");
  if (p[0] != "fetch" && p[0] != "push") throw UsageError("unknown sync command '" + p[0] + "'");
  if (!parsed.has("--key"))
    throw UsageError("--key KEY is required: the pairing key of the computer's phone page");
  const QString key = QString::fromStdString(o.get("--key"));
  qtApp();
  if (p[0] == "fetch") {
    if (p.size() < 2 || p.size() > 3)
      throw UsageError("usage: daon sync fetch HOST[:PORT] --key KEY [FILE]");
    const auto [host, port] = hostPort(p[1]);
    const QByteArray doc = fetchRecords(host, port, key);
    const size_t rows = readRecordDocument(doc, QStringLiteral("응답")).size();
    if (p.size() == 2) {
      ctx.out.write(doc.constData(), doc.size());
      return 0;
    }
    writeFileSafely(QString::fromStdString(p[2]), doc);
    ctx.out << rows << " rows written to " << p[2] << '\n';
    return 0;
  }
  if (p.size() != 3) throw UsageError("usage: daon sync push HOST[:PORT] --key KEY FILE");
  const auto [host, port] = hostPort(p[1]);
  QFile f(QString::fromStdString(p[2]));
  if (!f.exists()) throw RecordsError(QStringLiteral("파일이 존재하지 않습니다."));
  if (!f.open(QIODevice::ReadOnly))
    throw RecordsError(QStringLiteral("%1: %2").arg(f.fileName(), f.errorString()));
  const QByteArray doc = f.readAll();
  readRecordDocument(doc, f.fileName()); // a file that is no record document is not sent
  const PushReply reply = pushRecords(host, port, key, doc);
  ctx.out.write(reply.json.constData(), reply.json.size());
  ctx.out << '\n';
  if (!reply.ok) {
    ctx.err << "daon: sync push: " << u8(reply.error) << '\n';
    return 1;
  }
  for (const QString &problem : reply.merged.problems)
    ctx.err << "daon: sync push: refused " << u8(problem) << '\n';
  return reply.merged.refused > 0 ? 1 : 0;
}

} // namespace daon
