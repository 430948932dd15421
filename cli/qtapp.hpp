// The Qt application object the headless commands need: a core one for the database and the
// sockets, a GUI one (on the offscreen platform unless told otherwise) for the fonts of charts.
#pragma once

#include <QCoreApplication>
#include <QGuiApplication>
#include <optional>

namespace daon::cli {

inline QCoreApplication &qtApp() {
  static int argc = 1;
  static char name[] = "daon";
  static char *argv[] = {name, nullptr};
  if (auto *app = QCoreApplication::instance()) return *app;
  static QCoreApplication app(argc, argv);
  return app;
}

// A GUI application for the span of one command (a static one would be torn down after Qt's own
// globals, which crashes at exit). When an application exists already, that one serves.
class GuiApp {
public:
  GuiApp() {
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app_.emplace(argc_, argv_);
  }
  QCoreApplication &app() { return *QCoreApplication::instance(); }

private:
  int argc_ = 1;
  char name_[5] = "daon";
  char *argv_[2] = {name_, nullptr};
  std::optional<QGuiApplication> app_;
};

} // namespace daon::cli
