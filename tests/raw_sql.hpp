// SQL run on a database file through a connection of its own, as another program would.
#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <stdexcept>

inline void rawSql(const QString &databasePath, const QStringList &statements) {
  {
    auto db = QSqlDatabase::addDatabase("QSQLITE", "raw");
    db.setDatabaseName(databasePath);
    if (!db.open()) throw std::runtime_error("cannot open " + databasePath.toStdString());
    QSqlQuery q(db);
    for (const QString &sql : statements)
      if (!q.exec(sql))
        throw std::runtime_error(sql.toStdString() + ": " + q.lastError().text().toStdString());
  }
  QSqlDatabase::removeDatabase("raw");
}
