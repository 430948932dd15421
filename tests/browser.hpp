// A real browser for the web pages' tests: Chromium driven over its DevTools protocol.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <QWebSocket>
#include <chrono>
#include <deque>

#include "tests/serving.hpp"

namespace daon {

// A real browser driven the way a user drives it: Chromium's DevTools protocol over its
// WebSocket, taps included (the protocol's scripts run outside the pages' content policy).
class Browser {
public:
  explicit Browser(const QString &profile) : profile_(profile) {
    const QString chromium = QStandardPaths::findExecutable("chromium");
    if (chromium.isEmpty()) return;
    process_.start(chromium,
                   {"--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
                    "--remote-debugging-port=0", "--user-data-dir=" + profile, "about:blank"});
    // Chromium writes its port and browser path into the profile once it listens: wait until
    // both are there in full.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    static const QRegularExpression written(
        QStringLiteral("^\\d+\n/devtools/browser/[0-9a-f-]{36}\\s*$"));
    QByteArray active;
    serveUntil(
        [&] {
          QFile f(profile + "/DevToolsActivePort");
          active = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
          return written.match(QString::fromLatin1(active)).hasMatch();
        },
        30000);
    const QList<QByteArray> lines = active.split('\n');
    if (lines.size() < 2) return;
    QObject::connect(&socket_, &QWebSocket::textMessageReceived, [this](const QString &m) {
      messages_.push_back(QJsonDocument::fromJson(m.toUtf8()).object());
    });
    socket_.open(QUrl("ws://127.0.0.1:" + lines[0].trimmed() + lines[1].trimmed()));
    while (socket_.state() != QAbstractSocket::ConnectedState &&
           std::chrono::steady_clock::now() < end)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  ~Browser() {
    socket_.close();
    // SIGTERM lets Chromium end its helper processes before the profile's folder is removed
    // (killed outright, they write into it for a moment after).
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
      process_.kill();
      process_.waitForFinished(5000);
    }
    // Its helpers (the network service) outlive it for a moment and still write into the
    // profile: wait until no process names the profile any more.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (profileInUse() && std::chrono::steady_clock::now() < end) QThread::msleep(20);
  }
  bool ready() const { return socket_.state() == QAbstractSocket::ConnectedState; }

  // Whether a process still runs with this browser's profile on its command line.
  bool profileInUse() const {
    const QByteArray needle = ("--user-data-dir=" + profile_).toLocal8Bit();
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
      if (pid.isEmpty() || !pid[0].isDigit()) continue;
      QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
      if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(needle)) return true;
    }
    return false;
  }

  // One command; its result (waits for the answer while the server serves).
  QJsonObject send(const QString &method, const QJsonObject &params = {},
                   const QString &session = {}) {
    const int id = ++next_;
    QJsonObject m{{"id", id}, {"method", method}, {"params", params}};
    if (!session.isEmpty()) m["sessionId"] = session;
    socket_.sendTextMessage(QString::fromUtf8(QJsonDocument(m).toJson(QJsonDocument::Compact)));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      for (auto it = messages_.begin(); it != messages_.end(); ++it)
        if ((*it)["id"].toInt() == id) {
          const QJsonObject result = (*it)["result"].toObject();
          messages_.erase(it);
          return result;
        }
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return {};
  }
  // A page in a tab of its own, at phone size unless told; returns the tab's session.
  QString open(const QString &url, int width = 390, int height = 844) {
    const QString target =
        send("Target.createTarget", {{"url", "about:blank"}})["targetId"].toString();
    const QString session =
        send("Target.attachToTarget", {{"targetId", target}, {"flatten", true}})["sessionId"]
            .toString();
    send("Emulation.setDeviceMetricsOverride",
         {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", width < 1024}},
         session);
    send("Page.navigate", {{"url", url}}, session);
    return session;
  }
  void dark(const QString &session) {
    send("Emulation.setEmulatedMedia",
         {{"features",
           QJsonArray{QJsonObject{{"name", "prefers-color-scheme"}, {"value", "dark"}}}}},
         session);
  }
  // A script's value in the page.
  QJsonValue eval(const QString &session, const QString &expression) {
    return send("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}},
                session)["result"]
        .toObject()["value"];
  }
  // Waits until a script is true in the page (the page loads and draws from its JSON).
  bool waitFor(const QString &session, const QString &expression) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      if (eval(session, expression).toBool()) return true;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return false;
  }

  // What the browser's print gives (A4, backgrounds printed) as PDF bytes.
  QByteArray printToPdf(const QString &session) {
    const QJsonObject r = send("Page.printToPDF",
                               {{"paperWidth", 8.27},
                                {"paperHeight", 11.69},
                                {"printBackground", true},
                                {"preferCSSPageSize", true}},
                               session);
    return QByteArray::fromBase64(r["data"].toString().toLatin1());
  }
  // The page as the screen shows it, as PNG bytes.
  QByteArray screenshot(const QString &session) {
    const QJsonObject r = send("Page.captureScreenshot", {{"format", "png"}}, session);
    return QByteArray::fromBase64(r["data"].toString().toLatin1());
  }

private:
  QString profile_;
  QProcess process_;
  QWebSocket socket_;
  std::deque<QJsonObject> messages_;
  int next_ = 0;
};

} // namespace daon
