// What the records tests share: a store in a temporary folder, requests, and the phone link's
// frames as a client writes and reads them.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "calendar/precise_sky.hpp"
#include "files/safefile.hpp"
#include "ganji/request.hpp"
#include "link/frame.hpp"
#include "link/phonelink.hpp"
#include "records/pairingkey.hpp"
#include "records/recordfile.hpp"
#include "records/recordstore.hpp"
#include "tests/hostile_documents.hpp"
#include "tests/raw_sql.hpp"
#include "tests/serving.hpp"

using namespace daon;

namespace records_testing {

inline ChartRequest request(const std::string &name, const std::string &birth, int yangum = 0) {
  ChartRequest r;
  r.Name = name;
  r.Birth = birth;
  r.Yangum = static_cast<int16_t>(yangum);
  r.Sex = 1;
  r.Dosi = 2;
  return r;
}

// A place as stored, its values as given (a basis or fold code may lie outside its list).
inline RecordPlace storedPlace(const QString &name, const QString &zone,
                               std::optional<double> longitude = {},
                               std::optional<double> latitude = {}, int basis = 0, int fold = 0) {
  RecordPlace p;
  p[PlaceField::Place].text = name;
  p[PlaceField::Zone].text = zone;
  p[PlaceField::Longitude].number = longitude;
  p[PlaceField::Latitude].number = latitude;
  p[PlaceField::Basis].code = basis;
  p[PlaceField::Fold].code = fold;
  return p;
}

inline QStringList names(const RecordRows &rows) {
  QStringList out;
  for (const auto &r : rows) out << r.NAME;
  return out;
}

inline void serveFor(int ms) {
  serveUntil([] { return false; }, ms);
}

inline QByteArray frame(const QByteArray &payload) {
  return QByteArray::fromStdString(makeFrame(payload.toStdString()));
}

inline QByteArray lengthOnly(int32_t n) {
  QByteArray b(4, '\0');
  for (int i = 0; i < 4; ++i)
    b[i] = static_cast<char>((static_cast<uint32_t>(n) >> (24 - 8 * i)) & 0xFF);
  return b;
}

// Reads one reply frame on a blocking socket.
inline QByteArray readReply(QTcpSocket &s, int timeoutMs = 5000) {
  FrameReader frames;
  std::string payload;
  while (frames.next(payload) != FrameReader::Status::Frame) {
    if (!s.waitForReadyRead(timeoutMs)) throw std::runtime_error("no reply");
    const QByteArray d = s.readAll();
    frames.append(d.constData(), static_cast<size_t>(d.size()));
  }
  return QByteArray::fromStdString(payload);
}

class RecordsTest : public testing::Test {
protected:
  QTemporaryDir dir;
  std::unique_ptr<RecordStore> dm;
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    dm = std::make_unique<RecordStore>(dir.path());
  }
  QString file(const QString &name) const { return dir.filePath(name); }
};

inline const std::string kTricky = "O'\"<&>\";drop table--"; // the longest name the box takes

// Counts the rows of a side table for SEQ, read as another program reads them.
inline int sideRows(const QString &databasePath, const char *table, qint64 seq) {
  int n = -1;
  {
    auto db = QSqlDatabase::addDatabase("QSQLITE", "count");
    db.setDatabaseName(databasePath);
    if (db.open()) {
      QSqlQuery q(db);
      q.exec(QStringLiteral("select count(*) from %1 where SEQ = %2").arg(table).arg(seq));
      if (q.next()) n = q.value(0).toInt();
    }
  }
  QSqlDatabase::removeDatabase("count");
  return n;
}

inline bool finds(std::vector<BookEntry> book, const char *query, qint64 seq) {
  const BookQuery q(QString::fromUtf8(query));
  return std::any_of(book.begin(), book.end(),
                     [&](const BookEntry &e) { return e.row.SEQ == seq && q.matches(e); });
}

} // namespace records_testing

using namespace records_testing;
