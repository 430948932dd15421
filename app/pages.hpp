// The main window's pages other than the list (app/listpage.hpp): the input form, data
// management and the phone connection page. Each owns its controls (named as the program knows
// them: also their object names) and says what the user asked through signals; every question to
// the user goes through the UI seam.
#pragma once

#include <QWidget>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ganji/request.hpp"
#include "places/places.hpp"
#include "records/backup.hpp"
#include "records/record.hpp"
#include "records/recordsworker.hpp"
#include "ui/saju/uiseam.hpp"

class QCheckBox;
class QComboBox;
class QDate;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSettings;
class QSpinBox;
class QStandardItemModel;
class QTableWidget;

namespace daon {

class Service;
struct ServerConfig;

// Connects a button to a user action run through the seam's guard.
void onClick(UiSeam &seam, QWidget *owner, QPushButton *button, std::function<void()> action);
// A page's caption: plain text at 16 px.
QLabel *pageLabel(const QString &text, QWidget *parent);

// The input form: name, birth and the coded fields of the request table, and "확인".
class TInputPage : public QWidget {
  Q_OBJECT
public:
  // `places` finds the places of birth the place box completes from.
  TInputPage(UiSeam &seam, std::function<const PlaceIndex &()> places, QWidget *parent = nullptr);

  // The seven input controls as a chart request (Name, Birth and the five codes).
  ChartRequest readInput() const;
  // A saved row into the controls; false (and the user told why) when a stored code cannot be
  // shown, the controls then as far as they were filled.
  bool showRecord(const RecordRow &row);
  // A day from the calendar: the date replaces the typed one (a solar date), the time is kept.
  void takeDate(const QDate &date);
  void setBirth(const QString &birth);
  void focusName();
  void saveSettings(QSettings &s) const;
  void restoreSettings(const QSettings &s);
  // The input form's list of a coded field.
  QComboBox *codeBox(RequestField field) const;
  // "출생시각 오차 ±분": how uncertain the birth time is, in minutes.
  void setUncertainty(int minutes);
  // "음력 기준": the lunar months in use (LunarMonths as an int), shown without a signal.
  void showLunarMonths(int months);
  // The place, basis and reading of a doubled hour of a saved chart (the box emptied when it has
  // no place).
  void setPlace(const ChartRequest &request);
  void clearPlace();
  // The client book: the memo and tags of the chart in the form, and which saved chart it edits.
  QString memo() const;
  QStringList tags() const;
  void setNote(const QString &memo, const QStringList &tags);
  // The phone and e-mail in the boxes (blanks around them dropped), and a saved row's into them.
  Contact contact() const;
  void setContact(const QString &phone, const QString &email);
  // A saved chart opened from the list is edited in place ("고쳐 저장"); -1 for a new chart.
  void setEditing(qint64 seq, const QString &name);
  qint64 editing() const { return editing_; }
  // "새 명식": every field cleared (name, birth, each list back to its first choice, place, basis,
  // the reading of a doubled hour, memo, tags) and no saved chart edited.
  void newChart();

signals:
  void uncertaintyChanged(int minutes);
  // "음력 기준" chosen: the program's lunar months (LunarMonths as an int).
  void lunarMonthsChosen(int months);
  // "시간 기준" chosen: the basis every surface starts a new chart with.
  void basisChanged(int basis);
  // Enter in any control, or "확인": the chart of the input is to be shown.
  void showChart();
  // F1 in any control: the chart's text report is to be written.
  void writeReport();
  // "고쳐 저장": the saved chart being edited is to take the form's fields.
  void updateRequested(qint64 seq);
  // "상담 기록": the consultations of the saved chart being edited are to be shown.
  void historyRequested(qint64 seq, const QString &name);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  UiSeam &seam_;
  QLineEdit *EdiName = nullptr;
  QLineEdit *Edtbirth = nullptr;
  QCheckBox *CBHourUnknown = nullptr; // "시간 모름": the birth box holds a date alone
  std::array<QComboBox *, kRequestFields.size()> codeBoxes_{}; // by RequestField
  QPushButton *Button1 = nullptr;
  QSpinBox *SEUncertainty = nullptr;
  // "출생지": a place of the list, completed as it is typed; empty for the region list alone.
  QLineEdit *EdtPlace = nullptr;
  QComboBox *CBBasis = nullptr; // "시간 기준": 표준시(기본) / 지방평균시 / 진태양시
  // "같은 시각 두 번": which reading of a clock time that happened twice (summer time ending).
  QComboBox *CBFold = nullptr;
  QComboBox *CBLunarMonths = nullptr; // "음력 기준": 월표(기본) / 공식(천문), the program's setting
  QLineEdit *EdtTags = nullptr;      // "태그": separated by commas
  QPlainTextEdit *EdtMemo = nullptr; // "메모"
  QLineEdit *EdtPhone = nullptr;     // "전화"
  QLineEdit *EdtEmail = nullptr;     // "이메일"
  QPushButton *BtnHistory = nullptr; // "상담 기록", while a saved chart is edited
  QString editingName_;
  QPushButton *BtnNew = nullptr;    // "새 명식"
  QPushButton *BtnUpdate = nullptr; // "고쳐 저장", while a saved chart is edited
  QLabel *LblEditing = nullptr;     // which saved chart the form edits
  qint64 editing_ = -1;
  std::function<const PlaceIndex &()> places_;
  std::optional<Place> chosen_; // the place the box names
  QStandardItemModel *suggestions_ = nullptr;
  std::vector<Place> suggested_;
};

// Data management: export the list to a record file, merge one in, delete every row.
class TDataPage : public QWidget {
  Q_OBJECT
public:
  // `ready`: false (and the user told why) when no database is open.
  TDataPage(UiSeam &seam, Service &service, std::function<bool()> ready, QWidget *parent = nullptr);
  // A record file is being imported (on the service's worker; "불러오기" waits for it).
  bool importing() const { return importing_; }

signals:
  // An import or a deletion may have changed the rows.
  void rowsChanged();

private:
  void BtnSaveDataClick();
  void BtnLoadDataClick();
  void BtnAllDataDeleteClick();
  void imported(const RecordsWorker::Outcome &outcome);

  UiSeam &seam_;
  Service &service_;
  std::function<bool()> ready_;
  QPushButton *load_ = nullptr;
  QProgressBar *importBar_ = nullptr;
  QPushButton *cancelImport_ = nullptr;
  std::shared_ptr<std::atomic<bool>> cancel_; // the import under way's 취소
  bool importing_ = false;
};

// The phone connection page: this computer's addresses for the phone link, why the link is not
// running when it is not, and the web pages' pairing address with its QR code and a new key.
class TPhonePage : public QWidget {
  Q_OBJECT
public:
  TPhonePage(UiSeam &seam, Service &service, QWidget *parent = nullptr);

  // Starts the phone link and the web server through the service; a failure is shown here (and
  // the link's once in a message), the program runs on without it.
  void start(const ServerConfig &config);
  // The database could not be opened: the link cannot run (empty: it is open now).
  void setDatabaseError(const QString &error);

private:
  void startPhoneLink(const ServerConfig &config);
  void startWeb(const ServerConfig &config);
  void showPairing();
  // The paired browsers with their last use; "연결 끊기" ends the chosen one's session.
public:
  void showSessions();

private:
  UiSeam &seam_;
  Service &service_;
  QString webHost_;
  QListWidget *addresses = nullptr;
  QLabel *linkStatus = nullptr;
  QLabel *webAddress = nullptr;
  QLabel *webQr = nullptr;
  QPushButton *BtnNewKey = nullptr;
  QListWidget *LstSessions = nullptr;
  QPushButton *BtnRevoke = nullptr;
};

// 설정 → 백업: the backup folder, the backups kept (date, size, saved charts), a backup made now
// and a restore, each on the service's worker; the page shows "…하는 중" meanwhile.
class TSettingsPage : public QWidget {
  Q_OBJECT
public:
  TSettingsPage(UiSeam &seam, Service &service, QWidget *parent = nullptr);
  // Reads the list of backups again (on the worker).
  void refresh();
  // The database was found damaged at the start: says so and offers the newest backup that passes
  // its check.
  void offerNewestBackup();
  // A backup, a listing or a restore is under way.
  bool busy() const { return busy_ > 0; }

signals:
  // Whatever was under way has come back.
  void settled();

private:
  void begin(const QString &status);
  void end();
  void makeNow();
  void chooseFolder();
  void restoreChosen();
  void restore(const BackupInfo &backup);
  void showList(const std::vector<BackupInfo> &list);

  UiSeam &seam_;
  Service &service_;
  int busy_ = 0;
  std::vector<BackupInfo> shown_;
  QString outcome_; // what the last backup or restore did
  QLabel *LblBackupFolder = nullptr;
  QLabel *LblBackupStatus = nullptr;
  QTableWidget *TblBackups = nullptr;
  QPushButton *BtnBackupNow = nullptr;
  QPushButton *BtnBackupFolder = nullptr;
  QPushButton *BtnRestore = nullptr;
};

} // namespace daon
