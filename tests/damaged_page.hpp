// A damaged page in a real database file: one leaf of the MyungSik table overwritten with bytes
// that are no b-tree page, as a disk that lost a sector leaves it. Found with SQLite's dbstat
// table through Qt's SQLite driver, as another program would.
#pragma once

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <stdexcept>

inline void damageAPage(const QString &databasePath) {
  qint64 page = -1;
  int size = 0;
  {
    auto db = QSqlDatabase::addDatabase("QSQLITE", "pages");
    db.setDatabaseName(databasePath);
    if (!db.open()) throw std::runtime_error("cannot open " + databasePath.toStdString());
    QSqlQuery q(db);
    if (!q.exec("select pageno from dbstat where name = 'MyungSik' and pagetype = 'leaf' order by "
                "pageno limit 1 offset 3") ||
        !q.next())
      throw std::runtime_error("no fourth leaf page in " + databasePath.toStdString());
    page = q.value(0).toLongLong();
    if (!q.exec("pragma page_size") || !q.next()) throw std::runtime_error("no page size");
    size = q.value(0).toInt();
  }
  QSqlDatabase::removeDatabase("pages");
  QFile f(databasePath);
  if (!f.open(QIODevice::ReadWrite) || !f.seek((page - 1) * size) ||
      f.write(QByteArray(size, '\xA5')) != size)
    throw std::runtime_error("cannot damage " + databasePath.toStdString());
}
