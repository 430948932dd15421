// The 설정 window: the program's choices that belong to no one chart, a section each. 인쇄: the
// counsellor's or office's name and contact that head every page of the 감명지 (window, command
// line and phone alike), kept in daon.ini.
#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace daon {

class SkyChoice;
class UiSeam;

class TFrmSettings : public QWidget {
  Q_OBJECT
public:
  // `choice` must outlive the window; 저장 hands it the new values (the service keeps them).
  TFrmSettings(UiSeam &seam, SkyChoice &choice, QWidget *parent = nullptr);
  // Shows the values as they stand.
  void load();

private:
  void save();

  UiSeam &seam_;
  SkyChoice &choice_;
  QLineEdit *office_ = nullptr;
  QLineEdit *contact_ = nullptr;
};

// The longest name and contact the header takes (a line each on the page).
inline constexpr int kPrintFieldLength = 60;

} // namespace daon
