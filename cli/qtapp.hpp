// The Qt application object the headless commands need: a core one for the database and the
// sockets, a widget one (on the offscreen platform unless told otherwise) for drawing charts.
#pragma once

#include <QApplication>
#include <QCoreApplication>

namespace daon::cli {

inline QCoreApplication &qtApp() {
  static int argc = 1;
  static char name[] = "daon";
  static char *argv[] = {name, nullptr};
  if (auto *app = QCoreApplication::instance()) return *app;
  static QCoreApplication app(argc, argv);
  return app;
}

inline QCoreApplication &widgetApp() {
  static int argc = 1;
  static char name[] = "daon";
  static char *argv[] = {name, nullptr};
  if (auto *app = QCoreApplication::instance()) return *app;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  // Charts are drawn in windows never shown; none of them is the last window of anything.
  QApplication::setQuitOnLastWindowClosed(false);
  return app;
}

} // namespace daon::cli
