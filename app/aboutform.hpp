// The about window and the update notice (created hidden; the update notice is never shown).
#pragma once

#include <QDialog>
#include <functional>

namespace daon {

class TfrmAbout : public QDialog {
public:
  // openLink opens the user guide's address (kept in daon.ini).
  TfrmAbout(std::function<void()> openLink, QWidget *parent);
};

class TfrmUpdate : public QDialog {
public:
  TfrmUpdate(std::function<void()> openLink, QWidget *parent);
};

} // namespace daon
