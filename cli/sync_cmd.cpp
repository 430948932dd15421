#include "cli/sync_cmd.hpp"

#include <QFile>

#include "cli/named_options.hpp"
#include "cli/qtapp.hpp"
#include "files/safefile.hpp"
#include "link/phonelink.hpp"
#include "records/recordfile.hpp"
#include "records/recordstore.hpp"

namespace daon {

const char *const kSyncUsage =
    "daon sync fetch HOST[:PORT] --key KEY [--fingerprint FP] [FILE] |\n"
    "           daon sync push HOST[:PORT] --key KEY [--fingerprint FP] FILE";
const char *const kSyncHelp =
    "The phone's side of the link. Both first show the pairing key (the key of the phone page,\n"
    "also in the web address that `daon serve` prints). fetch asks a running daon for its\n"
    "records and writes the record document to FILE (readable by you only) or stdout; push\n"
    "sends the rows of a record file to be merged and prints the computer's reply,\n"
    "{\"added\": N, \"skipped\": M} or {\"error\": \"...\"} (exit 1). PORT defaults to 6029.\n"
    "With --fingerprint (the SHA-256 that `daon serve` prints after \"certificate:\" and the\n"
    "phone page shows) the frames go over TLS, to port 6032 unless told, and only to the\n"
    "computer holding that certificate: the way in from another computer, whose plain port\n"
    "answers that computer itself only.";

namespace {

using cli::Args;
using cli::Context;
using cli::NamedValues;
using cli::parseInt;
using cli::qtApp;
using cli::UsageError;

const cli::OptionTable<NamedValues> kSyncOptions = {
    {"--key", "KEY", "", "", NamedValues::store},
    {"--fingerprint", "FP", "", "", NamedValues::store}};

std::pair<QString, quint16> hostPort(const std::string &text, quint16 defaultPort) {
  const auto colon = text.rfind(':');
  if (colon == std::string::npos) return {QString::fromStdString(text), defaultPort};
  return {QString::fromStdString(text.substr(0, colon)),
          static_cast<quint16>(parseInt(text.substr(colon + 1), "PORT", 1, 65535))};
}

} // namespace

int cmdSync(Args args, Context &ctx) {
  NamedValues o;
  const cli::Parsed parsed = cli::parseNamed(kSyncOptions, args, o);
  const auto &p = parsed.positional;
  if (p.empty()) throw UsageError("sync fetch or sync push?");
  if (p[0] != "fetch" && p[0] != "push") throw UsageError("unknown sync command '" + p[0] + "'");
  if (!parsed.has("--key"))
    throw UsageError("--key KEY is required: the pairing key of the computer's phone page");
  const QString key = QString::fromStdString(o.get("--key"));
  const QString fingerprint = QString::fromStdString(o.get("--fingerprint", ""));
  const quint16 defaultPort =
      fingerprint.isEmpty() ? PhoneLinkServer::kDefaultPort : PhoneLinkServer::kDefaultTlsPort;
  qtApp();
  if (p[0] == "fetch") {
    if (p.size() < 2 || p.size() > 3)
      throw UsageError("usage: daon sync fetch HOST[:PORT] --key KEY [--fingerprint FP] [FILE]");
    const auto [host, port] = hostPort(p[1], defaultPort);
    const QByteArray doc = fetchRecords(host, port, key, kLinkTimeoutMs, fingerprint);
    const size_t rows = readRecordDocument(doc, QStringLiteral("응답")).size();
    if (p.size() == 2) {
      ctx.out.write(doc.constData(), doc.size());
      return 0;
    }
    writeFileSafely(QString::fromStdString(p[2]), doc);
    ctx.out << rows << " rows written to " << p[2] << '\n';
    return 0;
  }
  if (p.size() != 3)
    throw UsageError("usage: daon sync push HOST[:PORT] --key KEY [--fingerprint FP] FILE");
  const auto [host, port] = hostPort(p[1], defaultPort);
  QFile f(QString::fromStdString(p[2]));
  if (!f.exists()) throw RecordsError(QStringLiteral("파일이 존재하지 않습니다."));
  if (!f.open(QIODevice::ReadOnly))
    throw RecordsError(QStringLiteral("%1: %2").arg(f.fileName(), f.errorString()));
  const QByteArray doc = f.readAll();
  readRecordDocument(doc, f.fileName()); // a file that is no record document is not sent
  const PushReply reply = pushRecords(host, port, key, doc, kLinkTimeoutMs, fingerprint);
  ctx.out.write(reply.json.constData(), reply.json.size());
  ctx.out << '\n';
  if (!reply.ok) {
    ctx.err << "daon: sync push: " << reply.error.toStdString() << '\n';
    return 1;
  }
  for (const QString &problem : reply.merged.problems)
    ctx.err << "daon: sync push: refused " << problem.toStdString() << '\n';
  return reply.merged.refused > 0 ? 1 : 0;
}

} // namespace daon
