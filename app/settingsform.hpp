// The 설정 window: the program's choices that belong to no one chart, a section each, kept in
// daon.ini by the service. 풀이: when a decade starts, which every surface follows the moment it
// changes. 백업: the database's backups (their page). 인쇄: the counsellor's or office's name and contact that head every page of the 감명지
// (window, command line and phone alike).
#pragma once

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace daon {

class SkyChoice;
struct ReadingOptions;
class UiSeam;

class TFrmSettings : public QWidget {
  Q_OBJECT
public:
  // `choice` must outlive the window; 저장 hands it the new print header (the service keeps it).
  // `backups`, when given, is the 백업 section (the window takes it over).
  TFrmSettings(UiSeam &seam, SkyChoice &choice, QWidget *backups = nullptr,
               QWidget *parent = nullptr);
  // Shows the values as they stand.
  void load();

  // "대운 시작": when a decade starts, in the order of LuckStartRule.
  QComboBox *luckStartBox() const { return luckStart_; }

private:
  void save();
  void showChoice(const ReadingOptions &readings);

  UiSeam &seam_;
  SkyChoice &choice_;
  QComboBox *luckStart_ = nullptr;
  QLineEdit *office_ = nullptr;
  QLineEdit *contact_ = nullptr;
};

// The longest name and contact the header takes (a line each on the page).
inline constexpr int kPrintFieldLength = 60;

// The choice as the window names it, in the order of LuckStartRule.
inline constexpr const char *kLuckStartLabel = "대운 시작";
inline constexpr const char *kLuckStartNames[2] = {"대운수 기준(기본)", "정확한 대운 시작일"};

} // namespace daon
