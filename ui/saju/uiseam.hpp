// Everything the windows ask of the user or the desktop goes through here, so that a test can
// answer in the user's place.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace daon {

class UiSeam {
public:
  virtual ~UiSeam() = default;
  // A plain message box with an OK button.
  virtual void message(QWidget *parent, const QString &text);
  // Yes/No; anything but Yes is false.
  virtual bool confirm(QWidget *parent, const QString &text);
  // Empty when cancelled.
  virtual QString saveFileName(QWidget *parent, const QString &proposed, const QString &filter);
  virtual QString openFileName(QWidget *parent, const QString &filter);
  // A folder, starting at `start`; empty when cancelled.
  virtual QString folderName(QWidget *parent, const QString &start);
  // Opens a file or address with the desktop's default program, without waiting; when that
  // program cannot be found or started, says so with its own words (a message over `parent`).
  virtual void open(QWidget *parent, const QString &pathOrUrl);

  // Runs one user action, timer or event from the event loop, where nothing may escape: whatever
  // it throws is shown once as a message and the action ends there.
  void guard(QWidget *parent, const std::function<void()> &action) noexcept;
};

} // namespace daon
