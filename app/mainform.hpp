// The main window: the input form, the list of saved charts, data management, and the phone
// connection page; settings in daon.ini; the phone link server.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "ganji/request.hpp"
#include "records/record.hpp"
#include "service/service.hpp"
#include "ui/saju/uiseam.hpp"

class QDate;
class QPushButton;
class QTabWidget;

namespace daon {

class TFrmMatch;
class TFrmHistory;

class TFrmSaju;
class TListPage;
class TFrmCalendar;
class TFrmSettings;
class TInputPage;
class TDataPage;
class TPhonePage;
class TSettingsPage;

class TMainForm : public QWidget {
  Q_OBJECT
public:
  static constexpr int kWidth = 472;
  static constexpr int kHeight = 672;

  // The service owns the store (null when the database could not be opened: the list then stays
  // empty), the settings, the sky and the servers, which this window starts with `servers`.
  TMainForm(UiSeam &seam, Service &service, ServerConfig servers = {}, QWidget *parent = nullptr);
  ~TMainForm() override;

  void setChartWindow(TFrmSaju *saju);
  void setAboutWindow(QWidget *about) { about_ = about; }
  // The database could not be opened: the data page, the list and the phone page say why.
  void setDatabaseError(const QString &error);
  // The 궁합 window, made on first use.
  TFrmMatch *matchWindow() const { return match_.get(); }
  // The consultations window of the chart being edited, made on first use.
  TFrmHistory *historyWindow() const { return history_.get(); }
  // The form's memo, tags and contact, saved with a chart.
  QString memo() const;
  QStringList tags() const;
  Contact contact() const;
  // The seven input controls as a chart request (Name, Birth and the five codes).
  ChartRequest readInput() const;
  // Reads the list again (after a save, an import or a phone merge).
  void reloadList();
  void saveSettings() const;
  void restoreSettings();
  QString settingsPath() const;
  PhoneLinkServer *server() const { return service_.link(); }
  WebServer *webServer() const { return service_.web(); }
  // The sky the chart and the calendar follow ("절입 기준"), kept in daon.ini.
  SkyChoice &skyChoice() { return service_.sky(); }
  // The 만세력 window, made on first use.
  TFrmCalendar *calendarWindow();
  // The 설정 window, made on first use.
  TFrmSettings *settingsWindow();

protected:
  void changeEvent(QEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

private:
  // Shows the chart window right of this one; showing it runs its start action.
  void ActionShowSajuExecute();
  void placeChartWindow();
  // A day clicked in the calendar goes into the birth box (as a solar date, the typed time kept).
  void takeCalendarDay(const QDate &date);
  // Copies a saved row into the input controls and shows its chart.
  void ActionSelectListExecute(const RecordRow &row);
  // "고쳐 저장": the saved chart `seq` takes the form's fields, memo and tags.
  void updateSaved(qint64 seq);
  // "궁합": two saved charts, or one and the input form's.
  void showMatch(const std::vector<RecordRow> &rows);
  // Connects a button to a user action run through the seam's guard.
  void on(QPushButton *button, std::function<void()> action);
  // false (and the user told why) when no database is open.
  bool requireDatabase();

  UiSeam &seam_;
  Service &service_;
  TFrmSaju *saju_ = nullptr;
  QWidget *about_ = nullptr;
  bool settingsRestored_ = false;
  bool returningFromDialog_ = false;
  QString dbError_;
  QString editingTag_; // the tag of the saved chart the form was filled from

  // The top bar's buttons and the pages, one class each.
  QPushButton *BtnCapture = nullptr;
  QPushButton *BtnAbout = nullptr;
  QPushButton *BtnCalendar = nullptr;
  QPushButton *BtnSettings = nullptr;
  std::unique_ptr<TFrmCalendar> calendar_;
  std::unique_ptr<TFrmSettings> settings_;
  QTabWidget *pages = nullptr;
  TInputPage *input_ = nullptr;
  TListPage *list_ = nullptr;
  TDataPage *data_ = nullptr;
  TPhonePage *phone_ = nullptr;
  TSettingsPage *backupPage_ = nullptr; // 설정 → 백업
  ServerConfig servers_;
  std::unique_ptr<TFrmMatch> match_;
  std::unique_ptr<TFrmHistory> history_;
  void showHistory(qint64 seq, const QString &name);
};

// Asked when "고쳐 저장" finds the chart saved elsewhere since the form was filled.
inline constexpr const char *kChangedElsewhere =
    "이 명식은 다른 곳에서 고쳐졌습니다. 고친 내용은 저장하지 않았습니다.\n"
    "지금 저장된 내용을 다시 불러올까요?";

// Settings key of the address the about and update windows' links open.
inline constexpr const char *kGuideUrlKey = "Links/GuideUrl";
QString defaultGuideUrl();

} // namespace daon
