#include "app/records_cmd.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <csignal>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

#include "app/cli_args.hpp"
#include "ganji/request.hpp"
#include "records/phonelink.hpp"
#include "records/recordfile.hpp"
#include "records/tdm.hpp"

namespace daon {

const char *const kRecordsUsage =
    "daon records list [--order NAME|BIRTH|YANGUM] | find PREFIX [--order …] | add --name N "
    "--birth YYYYMMDDHHMM "
    "[--calendar 0|1|2] [--sex 0|1] [--yaja 0|1] [--method 0|1] [--region 0..14] | delete SEQ | "
    "delete-all --yes | export [FILE] | import FILE   (all with [--data-dir DIR])";
const char *const kRecordsHelp =
    "The saved charts in DATA_DIR/DAON.s3db (DATA_DIR: --data-dir, else $DAON_DATA_DIR, else the\n"
    "working folder; a missing database is created).\n"
    "  list        the list page: name, birth and calendar texts, tab-separated, one row a line\n"
    "  find        the first row of that order whose name begins with PREFIX, ignoring case\n"
    "  add         validates the request like the chart window, then saves it; prints its SEQ\n"
    "  delete SEQ  deletes one row; delete-all --yes deletes every row\n"
    "  export      writes every row to FILE (default: today's yyyyMMdd.daon)\n"
    "  import      merges FILE: rows whose name is already stored are skipped\n"
    "A rejected request or a failed database or file operation prints its message and exits 1.";
const char *const kServeUsage = "daon serve [--port 6029] [--listen ADDRESS] [--data-dir DIR]";
const char *const kServeHelp =
    "Runs the phone link without windows until interrupted (SIGINT or SIGTERM): a phone fetches\n"
    "the records or pushes rows to merge over TCP on every IPv4 interface (--listen 127.0.0.1:\n"
    "this computer only). --port 0 picks a free port. See docs/phone-link.md.";
const char *const kSyncUsage =
    "daon sync fetch HOST[:PORT] [FILE] | daon sync push HOST[:PORT] FILE";
const char *const kSyncHelp =
    "The phone's side of the link. fetch asks a running daon for its records and writes the\n"
    "record document to FILE (or stdout); push sends the rows of a record file to be merged\n"
    "(rows whose name is already stored there are skipped). PORT defaults to 6029.";

namespace {

using cli::parseInt;
using cli::UsageError;
using Args = std::span<const std::string>;

std::string gDataDir;

// Qt's database drivers and sockets want an application object.
QCoreApplication &qtApp() {
  static int argc = 1;
  static char name[] = "daon";
  static char *argv[] = {name, nullptr};
  if (auto *app = QCoreApplication::instance()) return *app;
  static QCoreApplication app(argc, argv);
  return app;
}

TDM openData() {
  qtApp();
  return TDM(resolveDataDir(QString::fromStdString(gDataDir)));
}

std::string u8(const QString &s) {
  return s.toStdString();
}

// Options of the form --name VALUE or --name=VALUE.
struct Options {
  std::vector<std::pair<std::string, std::string>> values;
  std::vector<std::string> positional;
  bool has(const std::string &n) const {
    for (const auto &[k, v] : values)
      if (k == n) return true;
    return false;
  }
  std::string get(const std::string &n, const std::string &fallback = {}) const {
    for (const auto &[k, v] : values)
      if (k == n) return v;
    return fallback;
  }
};

Options parseOptions(Args args, std::initializer_list<const char *> valued,
                     std::initializer_list<const char *> flags) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    if (a.rfind("--", 0) != 0) {
      o.positional.push_back(a);
      continue;
    }
    std::optional<std::string> inlineValue;
    if (const auto eq = a.find('='); eq != std::string::npos) {
      inlineValue = a.substr(eq + 1);
      a.resize(eq);
    }
    bool known = false;
    for (const char *v : valued)
      if (a == v) {
        if (!inlineValue && i + 1 >= args.size()) throw UsageError(a + " needs a value");
        o.values.emplace_back(a, inlineValue ? *inlineValue : args[++i]);
        known = true;
      }
    for (const char *f : flags)
      if (a == f && !inlineValue) {
        o.values.emplace_back(a, "");
        known = true;
      }
    if (!known) throw UsageError("unknown option '" + args[i] + "'");
  }
  return o;
}

std::string listLine(const RecordRow &r) {
  return u8(r.NAME) + '\t' + u8(birthDisplayText(r.BIRTH)) + '\t' +
         u8(yangumDisplayText(r.YANGUM)) + '\n';
}

// list, or with `find` the first row whose name begins with the one argument.
int list(Args args, std::ostream &out, std::ostream &err, bool find) {
  const Options o = parseOptions(args, {"--order"}, {});
  if (find ? o.positional.size() != 1 : !o.positional.empty())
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
  TDM dm = openData();
  const RecordRows rows = dm.rows(ord);
  if (find) {
    const int i = findNamePrefix(rows, QString::fromStdString(o.positional[0]));
    if (i < 0) {
      err << "daon: records: no name begins with '" << o.positional[0] << "'\n";
      return 1;
    }
    out << listLine(rows[static_cast<size_t>(i)]);
    return 0;
  }
  std::string text;
  for (const RecordRow &r : rows) text += listLine(r);
  out << text;
  return 0;
}

int add(Args args, std::ostream &out, std::ostream &err) {
  const Options o = parseOptions(
      args, {"--name", "--birth", "--calendar", "--sex", "--yaja", "--method", "--region"}, {});
  if (!o.positional.empty()) throw UsageError("add takes options only");
  if (!o.has("--name") || !o.has("--birth")) throw UsageError("--name and --birth are required");
  ChartRequest r;
  r.Name = o.get("--name");
  r.Birth = o.get("--birth");
  auto code = [&](const char *n, int64_t hi) {
    return static_cast<int16_t>(parseInt(o.get(n, "0"), n, 0, hi));
  };
  r.Yangum = code("--calendar", 2);
  r.Sex = code("--sex", 1);
  r.Yaja = code("--yaja", 1);
  r.Jungjong = code("--method", 1);
  r.Dosi = code("--region", 14);
  if (QString::fromStdString(r.Name).size() > 20)
    throw UsageError("--name takes at most 20 characters");
  // A record file is XML, which cannot carry control characters: refuse them up front.
  for (const unsigned char c : r.Name)
    if (c < 0x20 || c == 0x7F) throw UsageError("--name must not contain control characters");
  try {
    chkBirth(r);
  } catch (const RequestError &e) {
    err << e.what() << '\n';
    return 1;
  }
  TDM dm = openData();
  out << "saved SEQ " << dm.insertRequest(r) << '\n';
  return 0;
}

int records(Args args, std::ostream &out, std::ostream &err) {
  if (args.empty()) throw UsageError("which records command? (see 'daon records --help')");
  const std::string sub = args[0];
  const Args rest = args.subspan(1);
  if (sub == "list" || sub == "find") return list(rest, out, err, sub == "find");
  if (sub == "add") return add(rest, out, err);
  if (sub == "delete") {
    const Options o = parseOptions(rest, {}, {});
    if (o.positional.size() != 1) throw UsageError("delete takes one SEQ");
    const int64_t seq = parseInt(o.positional[0], "SEQ", 0, INT64_MAX);
    TDM dm = openData();
    if (!dm.deleteRow(seq)) {
      err << "daon: records: no record with SEQ " << seq << '\n';
      return 1;
    }
    out << "deleted SEQ " << seq << '\n';
    return 0;
  }
  if (sub == "delete-all") {
    const Options o = parseOptions(rest, {}, {"--yes"});
    if (!o.positional.empty()) throw UsageError("delete-all takes no arguments");
    if (!o.has("--yes")) throw UsageError("delete-all deletes every row: confirm with --yes");
    TDM dm = openData();
    out << dm.deleteAll() << " rows deleted\n";
    return 0;
  }
  if (sub == "export") {
    const Options o = parseOptions(rest, {}, {});
    if (o.positional.size() > 1) throw UsageError("export takes at most one FILE");
    TDM dm = openData();
    const QString file =
        o.positional.empty() ? defaultExportName() : QString::fromStdString(o.positional[0]);
    out << dm.exportToFile(file) << " rows written to " << u8(file) << '\n';
    return 0;
  }
  if (sub == "import") {
    const Options o = parseOptions(rest, {}, {});
    if (o.positional.size() != 1) throw UsageError("import takes one FILE");
    TDM dm = openData();
    const MergeResult m = dm.importFile(QString::fromStdString(o.positional[0]));
    out << m.added << " rows added, " << m.skipped << " skipped\n";
    return 0;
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

std::pair<QString, quint16> hostPort(const std::string &text) {
  const auto colon = text.rfind(':');
  if (colon == std::string::npos)
    return {QString::fromStdString(text), PhoneLinkServer::kDefaultPort};
  return {QString::fromStdString(text.substr(0, colon)),
          static_cast<quint16>(parseInt(text.substr(colon + 1), "PORT", 1, 65535))};
}

} // namespace

void setCommandLineDataDir(const std::string &dir) {
  gDataDir = dir;
}

int cmdRecords(Args args, std::ostream &out, std::ostream &err) {
  try {
    return records(args, out, err);
  } catch (const RecordsError &e) {
    err << e.what() << '\n';
    return 1;
  }
}

int cmdServe(Args args, std::ostream &out, std::ostream &err) {
  const Options o = parseOptions(args, {"--port", "--listen"}, {});
  if (!o.positional.empty()) throw UsageError("serve takes options only");
  const auto port = static_cast<quint16>(parseInt(o.get("--port", "6029"), "--port", 0, 65535));
  QHostAddress address(QHostAddress::AnyIPv4);
  if (o.has("--listen") && !address.setAddress(QString::fromStdString(o.get("--listen"))))
    throw UsageError("--listen needs an IP address");
  QCoreApplication &app = qtApp();
  try {
    TDM dm = openData();
    PhoneLinkServer server(dm);
    if (!server.start(port, address)) {
      err << u8(server.errorString()) << '\n';
      return 1;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalFd) != 0) {
      err << "daon: serve: cannot set up signal handling\n";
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
    out << "phone link listening on port " << server.port() << " (data: " << u8(dm.databasePath())
        << ")" << std::endl;
    app.exec();
    server.stop();
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    ::close(gSignalFd[0]);
    ::close(gSignalFd[1]);
    out << "phone link stopped" << std::endl;
    return 0;
  } catch (const RecordsError &e) {
    err << e.what() << '\n';
    return 1;
  }
}

int cmdSync(Args args, std::ostream &out, std::ostream &err) {
  const Options o = parseOptions(args, {}, {});
  const auto &p = o.positional;
  if (p.empty()) throw UsageError("sync fetch or sync push?");
  qtApp();
  try {
    if (p[0] == "fetch") {
      if (p.size() < 2 || p.size() > 3)
        throw UsageError("usage: daon sync fetch HOST[:PORT] [FILE]");
      const auto [host, port] = hostPort(p[1]);
      const QByteArray doc = fetchRecords(host, port);
      const size_t rows = readRecordDocument(doc, QStringLiteral("응답")).size();
      if (p.size() == 2) {
        out.write(doc.constData(), doc.size());
        return 0;
      }
      QFile f(QString::fromStdString(p[2]));
      if (!f.open(QIODevice::WriteOnly) || f.write(doc) != doc.size())
        throw RecordsError(QStringLiteral("%1: %2").arg(f.fileName(), f.errorString()));
      out << rows << " rows written to " << p[2] << '\n';
      return 0;
    }
    if (p[0] == "push") {
      if (p.size() != 3) throw UsageError("usage: daon sync push HOST[:PORT] FILE");
      const auto [host, port] = hostPort(p[1]);
      QFile f(QString::fromStdString(p[2]));
      if (!f.exists()) throw RecordsError(QStringLiteral("파일이 존재하지 않습니다."));
      if (!f.open(QIODevice::ReadOnly))
        throw RecordsError(QStringLiteral("%1: %2").arg(f.fileName(), f.errorString()));
      const QByteArray doc = f.readAll();
      const size_t rows = readRecordDocument(doc, f.fileName()).size();
      pushRecords(host, port, doc);
      out << rows << " rows pushed\n";
      return 0;
    }
    throw UsageError("unknown sync command '" + p[0] + "'");
  } catch (const RecordsError &e) {
    err << e.what() << '\n';
    return 1;
  }
}

} // namespace daon
