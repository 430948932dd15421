#include "app/mainform.hpp"

#include "app/historyform.hpp"
#include "app/matchform.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

#include "app/calendarform.hpp"
#include "app/listpage.hpp"
#include "app/pages.hpp"
#include "app/settingsform.hpp"
#include "daon_version.hpp"
#include "ganji/boundaries.hpp"
#include "records/recordstore.hpp"
#include "ui/saju/sajuform.hpp"

namespace daon {

QString defaultGuideUrl() {
  // Installed under PREFIX/share/doc/daon beside PREFIX/bin; the build tree has the same layout.
  const QString path = QDir(QCoreApplication::applicationDirPath())
                           .filePath(QStringLiteral("../share/doc/daon/guide-ko.html"));
  return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString();
}

TMainForm::TMainForm(UiSeam &seam, Service &service, ServerConfig servers, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint),
      seam_(seam), service_(service), servers_(servers) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("다온 V" DAON_VERSION));
  setFixedSize(kWidth, kHeight);

  auto *top = new QWidget(this);
  top->setGeometry(0, 0, kWidth, 40);
  auto *title = new QLabel(QStringLiteral("다온"), top);
  QFont tf = title->font();
  tf.setPixelSize(21);
  tf.setBold(true);
  title->setFont(tf);
  title->setAlignment(Qt::AlignCenter);
  title->setGeometry(0, 0, kWidth, 40);
  BtnAbout = new QPushButton(QStringLiteral("?"), top);
  BtnAbout->setGeometry(4, 4, 35, 25);
  BtnCapture = new QPushButton(QStringLiteral("캡쳐"), top);
  BtnCapture->setGeometry(kWidth - 45 - 4, 4, 45, 25);
  BtnCalendar = new QPushButton(QStringLiteral("만세력"), top);
  BtnCalendar->setObjectName(QStringLiteral("BtnCalendar"));
  BtnCalendar->setGeometry(kWidth - 45 - 4 - 4 - 60, 4, 60, 25);
  on(BtnCalendar, [this] {
    TFrmCalendar *c = calendarWindow();
    c->show();
    c->raise();
    c->activateWindow();
  });
  BtnSettings = new QPushButton(QStringLiteral("설정"), top);
  BtnSettings->setObjectName(QStringLiteral("BtnSettings"));
  BtnSettings->setGeometry(kWidth - 45 - 4 - 4 - 60 - 4 - 50, 4, 50, 25);
  on(BtnSettings, [this] {
    TFrmSettings *s = settingsWindow();
    s->load();
    backupPage_->refresh(); // the backups as they are now
    s->show();
    s->raise();
    s->activateWindow();
  });
  BtnAbout->setObjectName(QStringLiteral("BtnAbout"));
  BtnCapture->setObjectName(QStringLiteral("BtnCapture"));
  on(BtnAbout, [this] {
    if (!about_) return;
    about_->setWindowModality(Qt::ApplicationModal);
    about_->move(frameGeometry().center() - about_->rect().center());
    about_->show();
  });
  on(BtnCapture, [this] {
    if (saju_ && saju_->isVisible()) saju_->Capture();
  });

  pages = new QTabWidget(this);
  pages->setObjectName(QStringLiteral("PageControl1"));
  pages->setGeometry(0, 40, kWidth, kHeight - 40);
  input_ = new TInputPage(seam_, [this]() -> const PlaceIndex & { return service_.places(); });
  connect(input_, &TInputPage::showChart, this,
          [this] { seam_.guard(this, [this] { ActionShowSajuExecute(); }); });
  connect(input_, &TInputPage::updateRequested, this,
          [this](qint64 seq) { seam_.guard(this, [&] { updateSaved(seq); }); });
  connect(input_, &TInputPage::historyRequested, this, [this](qint64 seq, const QString &name) {
    seam_.guard(this, [&] { showHistory(seq, name); });
  });
  connect(input_, &TInputPage::writeReport, this, [this] {
    seam_.guard(this, [this] {
      if (saju_) saju_->writeTextReport();
    });
  });
  input_->setUncertainty(service_.sky().uncertainty());
  connect(input_, &TInputPage::uncertaintyChanged, &service_.sky(), &SkyChoice::setUncertainty);
  connect(input_, &TInputPage::basisChanged, this,
          [this](int b) { service_.sky().setBasis(static_cast<TimeBasis>(b)); });
  // "음력 기준" in the form is the calendar window's choice: one setting, shown in both.
  auto showLunar = [this] {
    input_->showLunarMonths(static_cast<int>(service_.sky().lunarMonths()));
  };
  showLunar();
  connect(input_, &TInputPage::lunarMonthsChosen, this, [this](int months) {
    seam_.guard(this, [&] { service_.sky().setLunarMonths(static_cast<LunarMonths>(months)); });
  });
  connect(&service_.sky(), &SkyChoice::changed, this, showLunar);
  connect(&service_.sky(), &SkyChoice::lunarMonthsChanged, this, showLunar);
  pages->addTab(input_, QStringLiteral("명식"));
  auto ready = [this] { return requireDatabase(); };
  list_ = new TListPage(seam_, service_, ready);
  connect(list_, &TListPage::reopen, this, &TMainForm::ActionSelectListExecute);
  connect(list_, &TListPage::matchRequested, this, [this](const std::vector<RecordRow> &rows) {
    seam_.guard(this, [&] { showMatch(rows); });
  });
  // "경계 명식만" is computed again under the uncertainty and sky chosen now.
  connect(&service_.sky(), &SkyChoice::uncertaintyChanged, list_, &TListPage::hangingChanged);
  connect(&service_.sky(), &SkyChoice::changed, list_, &TListPage::hangingChanged);
  connect(&service_.sky(), &SkyChoice::lunarMonthsChanged, list_, &TListPage::hangingChanged);
  // The 대운 전환 filter follows when a decade starts.
  connect(&service_.sky(), &SkyChoice::readingsChanged, list_,
          [this] { seam_.guard(this, [this] { list_->luckStartChanged(); }); });
  pages->addTab(list_, QStringLiteral("리스트"));
  data_ = new TDataPage(seam_, service_, ready);
  // An import or a deletion is a change like any other (the list reads the book again, the day's
  // first change makes a backup).
  connect(data_, &TDataPage::rowsChanged, &service_, &Service::recordsChanged);
  pages->addTab(data_, QStringLiteral("데이터관리"));
  phone_ = new TPhonePage(seam_, service_);
  pages->addTab(phone_, QStringLiteral("휴대폰 연결정보"));
  // 설정 → 백업: the backups, a section of the 설정 window.
  backupPage_ = new TSettingsPage(seam_, service_);
  backupPage_->setObjectName(QStringLiteral("SettingsPage"));
  settings_ = std::make_unique<TFrmSettings>(seam_, service_.sky(), backupPage_, this);
  // The paired browsers as they are when the page is looked at.
  connect(pages, &QTabWidget::currentChanged, this, [this](int index) {
    if (pages->widget(index) == phone_) seam_.guard(this, [this] { phone_->showSessions(); });
  });
  connect(&service_, &Service::backupFailed, this,
          [this](const QString &why) { seam_.guard(this, [&] { seam_.message(this, why); }); });
  // A damaged database, restored from a backup, is open now: the list and the servers start.
  connect(&service_, &Service::storeOpened, this, [this] {
    seam_.guard(this, [this] {
      setDatabaseError(QString());
      phone_->start(servers_);
    });
  });

  reloadList();
  input_->setBirth(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmm")));
  connect(&service_, &Service::recordsChanged, this,
          [this] { seam_.guard(this, [this] { reloadList(); }); });
  connect(&service_, &Service::settingsFailed, this,
          [this](const QString &why) { seam_.guard(this, [&] { seam_.message(this, why); }); });
  if (service_.store())
    phone_->start(servers);
  else
    setDatabaseError(service_.storeError());
  // A database that failed its check at open: said at once, with the newest good backup offered.
  if (service_.damaged())
    QTimer::singleShot(0, this, [this] {
      TFrmSettings *s = settingsWindow();
      s->show();
      s->raise();
      backupPage_->offerNewestBackup();
    });
}

void TMainForm::on(QPushButton *button, std::function<void()> action) {
  connect(button, &QPushButton::clicked, this,
          [this, action = std::move(action)] { seam_.guard(this, action); });
}

void TMainForm::setDatabaseError(const QString &error) {
  dbError_ = error;
  phone_->setDatabaseError(error);
}

bool TMainForm::requireDatabase() {
  if (service_.store()) return true;
  QString text = QStringLiteral("데이터베이스가 열려 있지 않습니다.");
  if (!dbError_.isEmpty()) text += QLatin1Char('\n') + dbError_;
  seam_.message(this, text);
  return false;
}

TMainForm::~TMainForm() = default;

TFrmCalendar *TMainForm::calendarWindow() {
  if (!calendar_) {
    calendar_ = std::make_unique<TFrmCalendar>(seam_, service_.sky());
    connect(calendar_.get(), &TFrmCalendar::daySelected, this, &TMainForm::takeCalendarDay);
  }
  return calendar_.get();
}

TFrmSettings *TMainForm::settingsWindow() {
  return settings_.get();
}

void TMainForm::takeCalendarDay(const QDate &date) {
  input_->takeDate(date);
  pages->setCurrentIndex(0);
  show();
  raise();
  activateWindow();
}

void TMainForm::setChartWindow(TFrmSaju *saju) {
  saju_ = saju;
  saju_->setSkyChoice(&service_.sky());
  // The chart window opens at the size it was last left at.
  const QSettings s(settingsPath(), QSettings::IniFormat);
  const QSize chosen = s.value("FrmSaju/Size").toSize();
  if (chosen.isValid()) saju_->setChosenSize(chosen);
  // The consultations of the saved client the form is editing, for the sheet's notes page.
  saju_->setConsultations([this] {
    std::vector<SheetConsultation> out;
    if (input_->editing() < 0 || !service_.store()) return out;
    for (const Consultation &k : service_.store()->history(input_->editing()))
      out.push_back({k.DAY, k.TEXT});
    return out;
  });
}

ChartRequest TMainForm::readInput() const {
  return input_->readInput();
}

void TMainForm::placeChartWindow() {
  // Right of this window where it fits, else left of it, else over it at the screen's edge: on
  // the screen this window is on, and all of it on that screen.
  const QScreen *on = screen() ? screen() : QGuiApplication::primaryScreen();
  const QRect mine = frameGeometry();
  if (!on) {
    saju_->move(mine.right() + 1, mine.top());
    return;
  }
  const QRect room = on->availableGeometry();
  const QSize frame = saju_->isVisible() ? saju_->frameGeometry().size() : saju_->size();
  int x = mine.right() + 1;
  if (x + frame.width() > room.right() + 1) x = mine.left() - frame.width();
  if (x < room.left()) x = room.right() + 1 - frame.width();
  x = std::max(x, room.left());
  const int y =
      std::clamp(mine.top(), room.top(), std::max(room.top(), room.bottom() + 1 - frame.height()));
  saju_->move(x, y);
}

void TMainForm::ActionShowSajuExecute() {
  if (!saju_) return;
  saju_->hide();
  placeChartWindow();
  saju_->show();      // showing runs the chart window's start action
  placeChartWindow(); // at the size its chart gave it
  saju_->raise();
  saju_->activateWindow();
}

void TMainForm::ActionSelectListExecute(const RecordRow &r) {
  if (!input_->showRecord(r)) return;
  // The place and basis it was saved with, if any.
  ChartRequest placed;
  if (service_.store() && service_.store()->loadPlace(r.SEQ, placed))
    input_->setPlace(placed);
  else
    input_->clearPlace();
  // Its memo and tags; "고쳐 저장" now edits this row.
  const std::optional<RecordRow> saved =
      service_.store() ? service_.store()->record(r.SEQ) : std::nullopt;
  input_->setNote(saved ? saved->memo : QString(), saved ? saved->tags : QStringList());
  input_->setContact(saved ? saved->phone : QString(), saved ? saved->email : QString());
  input_->setEditing(r.SEQ, r.NAME);
  // An open consultations window follows the chart the form now edits.
  if (history_ && history_->isVisible()) showHistory(r.SEQ, r.NAME);
  // The revision the form was filled from: "고쳐 저장" is refused once it is not the newest.
  editingTag_ = service_.store() ? service_.store()->tag(r.SEQ).value_or(QString()) : QString();
  pages->setCurrentIndex(0);
  ActionShowSajuExecute();
}

void TMainForm::showMatch(const std::vector<RecordRow> &rows) {
  const Sky &sky = service_.sky().sky();
  std::vector<ValidRequest> valid;
  try {
    for (const RecordRow &row : rows) {
      std::optional<RecordRow> full = service_.store() ? service_.store()->record(row.SEQ) : row;
      valid.push_back(validateRequest(requestOfRecord(full ? *full : row), sky));
    }
    // One saved chart is read with the input form's.
    if (valid.size() == 1) valid.push_back(validateRequest(readInput(), sky));
  } catch (const RequestError &e) {
    seam_.message(this, QString::fromStdString(e.shown()));
    return;
  }
  if (!match_) match_ = std::make_unique<TFrmMatch>();
  match_->setCharts(valid[0], valid[1], service_.sky().readings());
  match_->show();
  match_->raise();
}

void TMainForm::updateSaved(qint64 seq) {
  if (!requireDatabase()) return;
  ChartRequest r;
  try {
    r = validateRequest(readInput(), service_.sky().sky()).request();
  } catch (const RequestError &e) {
    seam_.message(this, QString::fromStdString(e.shown()));
    return;
  }
  try {
    service_.update(seq, r, input_->memo(), input_->tags(), editingTag_, input_->contact());
  } catch (const StaleRecordError &e) {
    // Saved elsewhere (the phone, another program) since the form was filled: nothing is
    // written, and the chart as it stands can be loaded instead.
    if (seam_.confirm(this, QString::fromUtf8(kChangedElsewhere)))
      ActionSelectListExecute(e.current);
    return;
  } catch (const RecordsError &e) {
    seam_.message(this, e.message());
    return;
  }
  editingTag_ = service_.store()->tag(seq).value_or(QString());
  seam_.message(this, QStringLiteral("고쳐 저장하였습니다."));
}

QString TMainForm::memo() const {
  return input_->memo();
}

QStringList TMainForm::tags() const {
  return input_->tags();
}

Contact TMainForm::contact() const {
  return input_->contact();
}

void TMainForm::showHistory(qint64 seq, const QString &name) {
  if (!requireDatabase()) return;
  if (!history_)
    history_ = std::make_unique<TFrmHistory>(
        seam_,
        [this](qint64 s) {
          return service_.store() ? service_.store()->history(s) : std::vector<Consultation>();
        },
        [this](qint64 s, const QDate &day, const QString &text) {
          service_.addConsultation(s, day, text);
        });
  history_->showFor(seq, name);
  history_->show();
  history_->raise();
  history_->activateWindow();
}

void TMainForm::reloadList() {
  list_->reload();
}

QString TMainForm::settingsPath() const {
  return service_.settingsPath();
}

void TMainForm::saveSettings() const {
  service_.updateSettings([this](QSettings &s) {
    s.setValue("MainForm/Left", pos().x());
    s.setValue("MainForm/Top", pos().y());
    if (saju_ && saju_->chosenSize().isValid()) s.setValue("FrmSaju/Size", saju_->chosenSize());
    input_->saveSettings(s);
    if (!s.contains(kGuideUrlKey)) s.setValue(kGuideUrlKey, defaultGuideUrl());
  });
}

void TMainForm::restoreSettings() {
  QSettings s(settingsPath(), QSettings::IniFormat);
  if (s.contains("MainForm/Left")) {
    move(s.value("MainForm/Left").toInt(), s.value("MainForm/Top").toInt());
  } else if (const QScreen *screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  input_->restoreSettings(s);
}

void TMainForm::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::ActivationChange) return;
  if (!isActiveWindow()) {
    // A box of our own taking the focus is not leaving the window.
    if (QApplication::activeModalWidget()) returningFromDialog_ = true;
    return;
  }
  if (returningFromDialog_) {
    returningFromDialog_ = false;
    return;
  }
  pages->setCurrentIndex(0);
  input_->focusName();
}

void TMainForm::showEvent(QShowEvent *event) {
  if (!settingsRestored_) {
    settingsRestored_ = true;
    restoreSettings();
  }
  QWidget::showEvent(event);
}

void TMainForm::closeEvent(QCloseEvent *event) {
  seam_.guard(this, [this] { saveSettings(); }); // a failure is said; the program still closes
  service_.stopServers();
  if (saju_) saju_->close();
  if (about_) about_->close();
  if (calendar_) calendar_->close();
  if (settings_) settings_->close();
  event->accept();
  QCoreApplication::quit();
}

} // namespace daon
