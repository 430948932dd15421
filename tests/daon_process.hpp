// The daon program (DAON_BINARY) run as a user runs it, for the tests of its commands.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

struct ProcessRun {
  int code;
  QString out, err;
};

inline ProcessRun daon(const QStringList &args) {
  QProcess p;
  p.start(DAON_BINARY, args);
  p.waitForFinished(30000);
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}

// Runs daon under a limit on the size of the files it writes, with SIGXFSZ ignored: its writes
// come back short, as on a full disk.
inline ProcessRun daonOnAFullDisk(const QStringList &args, int kibibytes) {
  QStringList quoted;
  for (const QString &a : QStringList{DAON_BINARY} + args) quoted << "'" + a + "'";
  QProcess p;
  p.start(
      "bash",
      {"-c",
       QStringLiteral("trap '' XFSZ; ulimit -f %1; exec %2").arg(kibibytes).arg(quoted.join(' '))});
  p.waitForFinished(60000);
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}
