// Records timings: build/bench/records_bench
// The integrity checks (at open and of a backup) and a backup of 100,000 rows, export and
// re-import of 100,000 rows, a merge of 100,000 new rows, a fetch of 10,000 rows over
// loopback, 50 clients fetching at once, and hostile pushes with a fetch served meanwhile.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include <QFileInfo>
#include <sqlite3.h>

#include "link/phonelink.hpp"
#include "records/backup.hpp"
#include "records/recordfile.hpp"
#include "records/recordstore.hpp"
#include "tests/hostile_documents.hpp"
#include "tests/serving.hpp"

using namespace daon;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

RecordRows makeRows(int n, const char *prefix) {
  RecordRows rows;
  rows.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    rows.push_back({QStringLiteral("%1%2").arg(prefix).arg(i), QStringLiteral("199001011200"), 0,
                    "0", "1", "0", "0", i % 15, "2026-01-01 00:00:00"});
  return rows;
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  RecordStore dm(dir.filePath("a"));

  // The rows are made before each clock starts: only the store is timed.
  const RecordRows first = makeRows(100000, "이름");
  const RecordRows second = makeRows(100000, "새");
  auto t0 = Clock::now();
  MergeResult m = dm.merge(first);
  auto t1 = Clock::now();
  std::printf("merge of 100,000 new rows into an empty table: %.0f ms (%d added)\n", ms(t0, t1),
              m.added);

  // The checks at open and of a backup, on a book of 100,000 with its search index, and a backup.
  dm.ensureIndex();
  {
    const QString path = dm.databasePath();
    const double mb = QFileInfo(path).size() / 1e6;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // Taken in turns, so that neither has the file's pages cached for it alone.
    for (int round = 0; round < 3; ++round) {
      for (const auto &[depth, name] : {std::pair{CheckDepth::Quick, "quick_check"},
                                        std::pair{CheckDepth::Full, "integrity_check"}}) {
        t0 = Clock::now();
        const QString damage = damageFound(db, depth);
        t1 = Clock::now();
        std::printf("PRAGMA %s of 100,000 rows (%.0f MB, %s): %.0f ms\n", name, mb,
                    damage.isEmpty() ? "ok" : "damaged", ms(t0, t1));
      }
    }
    sqlite3_close(db);
    t0 = Clock::now();
    { RecordStore checked(dir.filePath("a")); }
    t1 = Clock::now();
    { RecordStore unchecked(dir.filePath("a"), meanSky(), RecordStore::OpenCheck::None); }
    const auto t2 = Clock::now();
    std::printf("open of 100,000 rows: %.0f ms with quick_check, %.0f ms without\n", ms(t0, t1),
                ms(t1, t2));
    t0 = Clock::now();
    const BackupInfo b = makeBackup(path, dir.filePath("backup"));
    t1 = Clock::now();
    std::printf("backup of 100,000 rows (online backup, integrity_check, rename): %.0f ms (%lld "
                "rows, %.0f MB)\n",
                ms(t0, t1), static_cast<long long>(b.rows), b.size / 1e6);
  }

  const QString file = dir.filePath("all.daon");
  t0 = Clock::now();
  const int written = dm.exportToFile(file);
  t1 = Clock::now();
  m = dm.importFile(file);
  auto t2 = Clock::now();
  std::printf("export of %d rows: %.0f ms; re-import: %.0f ms (%d added, %d skipped)\n", written,
              ms(t0, t1), ms(t1, t2), m.added, m.skipped);

  t0 = Clock::now();
  m = dm.merge(second);
  t1 = Clock::now();
  std::printf("merge of 100,000 new rows into 100,000 stored: %.0f ms (%d added)\n", ms(t0, t1),
              m.added);

  RecordStore small(dir.filePath("b"));
  small.merge(makeRows(10000, "폰"));
  PairingKey key(dir.filePath("b"));
  PhoneLinkServer server(small, key);
  // The 50 clients below stand for 50 phones, which would come from 50 addresses.
  PhoneLinkLimits limits;
  limits.maxPerAddress = limits.maxConnections;
  server.setLimits(limits);
  if (!server.start(0, QHostAddress::LocalHost)) return 1;
  const quint16 port = server.port();
  for (int round = 0; round < 3; ++round) {
    size_t rows = 0;
    t0 = Clock::now();
    whileServing(
        [&] { rows = readRecordDocument(fetchRecords("127.0.0.1", port, key.key()), "f").size(); });
    t1 = Clock::now();
    std::printf("fetch of %zu rows over loopback, end to end: %.0f ms\n", rows, ms(t0, t1));
  }

  std::atomic<int> correct{0};
  t0 = Clock::now();
  whileServing([&] {
    std::vector<std::thread> clients;
    for (int i = 0; i < 50; ++i)
      clients.emplace_back([&] {
        try {
          if (readRecordDocument(fetchRecords("127.0.0.1", port, key.key()), "f").size() == 10000)
            ++correct;
        } catch (...) {
        }
      });
    for (auto &c : clients) c.join();
  });
  t1 = Clock::now();
  std::printf("50 clients fetching 10,000 rows at once: %d served correctly in %.0f ms\n",
              correct.load(), ms(t0, t1));

  // Hostile pushes, each with a fetch on another connection at the same moment: the push is read
  // and merged on the link's worker, so the fetch is served meanwhile.
  for (const HostileDocument &h : hostileDocuments()) {
    double pushMs = 0, fetchMs = 0;
    PushReply reply;
    whileServing([&] {
      std::thread phone([&] {
        const auto a = Clock::now();
        try {
          reply = pushRecords("127.0.0.1", port, key.key(), h.bytes);
        } catch (const RecordsError &e) {
          reply.error = e.message();
        }
        pushMs = ms(a, Clock::now());
      });
      const auto a = Clock::now();
      fetchRecords("127.0.0.1", port, key.key());
      fetchMs = ms(a, Clock::now());
      phone.join();
    });
    std::printf("push of %s (%.1f MB): %s in %.0f ms; a fetch of 10,000 rows meanwhile: %.0f ms\n",
                h.what, h.bytes.size() / 1e6, reply.ok ? "row refused" : "document refused", pushMs,
                fetchMs);
  }
  return correct == 50 ? 0 : 1;
}
