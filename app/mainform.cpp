#include "app/mainform.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkInterface>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTabWidget>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>
#include <vector>

#include "app/calendarform.hpp"
#include "app/daon_version.hpp"
#include "app/listpage.hpp"
#include "link/phonelink.hpp"
#include "records/pairingkey.hpp"
#include "records/recordstore.hpp"
#include "records/safefile.hpp"
#include "ui/saju/sajuform.hpp"
#include "web/qr.hpp"
#include "web/webserver.hpp"

namespace daon {
namespace {

QComboBox *comboOf(QWidget *parent, const auto &entries) {
  auto *c = new QComboBox(parent);
  for (auto e : entries) c->addItem(QString::fromUtf8(e.data(), static_cast<qsizetype>(e.size())));
  QFont f = c->font();
  f.setPixelSize(13);
  c->setFont(f);
  return c;
}

QLabel *pageLabel(const QString &text, QWidget *parent) {
  auto *l = new QLabel(text, parent);
  QFont f = l->font();
  f.setPixelSize(16);
  l->setFont(f);
  return l;
}

} // namespace

QString defaultGuideUrl() {
  // Installed under PREFIX/share/doc/daon beside PREFIX/bin; the build tree has the same layout.
  const QString path = QDir(QCoreApplication::applicationDirPath())
                           .filePath(QStringLiteral("../share/doc/daon/guide-ko.html"));
  return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString();
}

TMainForm::TMainForm(UiSeam &seam, Service &service, ServerConfig servers, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint),
      seam_(seam), service_(service), dm_(service.store()), dataDir_(service.dataDir()) {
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
  pages->addTab(buildInputPage(), QStringLiteral("명식"));
  list_ = new TListPage(seam_, dm_, [this] { return requireDatabase(); });
  connect(list_, &TListPage::reopen, this, &TMainForm::ActionSelectListExecute);
  pages->addTab(list_, QStringLiteral("리스트"));
  pages->addTab(buildDataPage(), QStringLiteral("데이터관리"));
  pages->addTab(buildPhonePage(), QStringLiteral("휴대폰 연결정보"));

  reloadList();
  Edtbirth->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmm")));
  connect(&service_, &Service::recordsChanged, this,
          [this] { seam_.guard(this, [this] { reloadList(); }); });
  connect(&service_, &Service::settingsFailed, this,
          [this](const QString &why) { seam_.guard(this, [&] { seam_.message(this, why); }); });
  if (dm_) {
    startPhoneLink(servers);
    startWeb(servers);
  } else
    setDatabaseError(service_.storeError());
}

void TMainForm::on(QPushButton *button, std::function<void()> action) {
  connect(button, &QPushButton::clicked, this,
          [this, action = std::move(action)] { seam_.guard(this, action); });
}

void TMainForm::setDatabaseError(const QString &error) {
  dbError_ = error;
  linkStatus->setText(
      QStringLiteral("데이터베이스가 열려 있지 않아 휴대폰 연결을 쓸 수 없습니다.\n%1").arg(error));
  linkStatus->show();
}

bool TMainForm::requireDatabase() {
  if (dm_) return true;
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

void TMainForm::takeCalendarDay(const QDate &date) {
  const QString typed = Edtbirth->text();
  Edtbirth->setText(date.toString(QStringLiteral("yyyyMMdd")) + typed.mid(8));
  CBYangum->setCurrentIndex(0); // the calendar's dates are solar
  pages->setCurrentIndex(0);
  show();
  raise();
  activateWindow();
}

QWidget *TMainForm::buildInputPage() {
  auto *page = new QWidget;
  auto *grid = new QGridLayout(page);
  grid->setContentsMargins(24, 24, 24, 24);
  grid->setVerticalSpacing(14);
  EdiName = new QLineEdit(QStringLiteral("현재명식"), page);
  EdiName->setMaxLength(20);
  // A record file cannot carry control characters: a pasted name loses them, and the user is told.
  connect(EdiName, &QLineEdit::textEdited, this, [this](const QString &text) {
    if (firstUnstorableNameChar(text) < 0) return;
    QString kept;
    for (qsizetype i = 0; i < text.size(); ++i) {
      const QString rest = text.mid(i, text[i].isHighSurrogate() ? 2 : 1);
      if (firstUnstorableNameChar(rest) < 0) kept += rest;
      i += rest.size() - 1;
    }
    EdiName->setText(kept);
    seam_.message(this, QStringLiteral("성명에 쓸 수 없는 문자(제어 문자)를 뺐습니다."));
  });
  Edtbirth = new QLineEdit(page);
  Edtbirth->setMaxLength(12);
  // The lists of the coded fields, from the request field table.
  CBYangum = comboOf(page, fieldSpec(RequestField::Calendar).labels);
  CBSex = comboOf(page, fieldSpec(RequestField::Sex).labels);
  CBYaja = comboOf(page, fieldSpec(RequestField::Yaja).labels);
  CBJungjong = comboOf(page, fieldSpec(RequestField::Method).labels);
  CBDosi = comboOf(page, fieldSpec(RequestField::Region).labels);
  EdiName->setObjectName(QStringLiteral("EdiName"));
  Edtbirth->setObjectName(QStringLiteral("Edtbirth"));
  CBYangum->setObjectName(QStringLiteral("CBYangum"));
  CBSex->setObjectName(QStringLiteral("CBSex"));
  CBYaja->setObjectName(QStringLiteral("CBYaja"));
  CBJungjong->setObjectName(QStringLiteral("CBJungjong"));
  CBDosi->setObjectName(QStringLiteral("CBDosi"));
  std::vector<std::pair<std::string_view, QWidget *>> rows = {{"성명", EdiName},
                                                              {"생년월일시", Edtbirth}};
  for (const RequestFieldSpec &f : kRequestFields) rows.emplace_back(f.caption, codeBox(f.field));
  int r = 0;
  for (const auto &[text, control] : rows) {
    grid->addWidget(
        pageLabel(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), page), r, 0);
    control->setMinimumHeight(28);
    grid->addWidget(control, r++, 1);
    control->installEventFilter(this);
  }
  Button1 = new QPushButton(QStringLiteral("확인"), page);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setMinimumHeight(40);
  Button1->installEventFilter(this);
  grid->addWidget(Button1, r++, 0, 1, 2);
  grid->setRowStretch(r, 1);
  grid->setColumnStretch(1, 1);
  on(Button1, [this] { ActionShowSajuExecute(); });
  return page;
}

QWidget *TMainForm::buildDataPage() {
  auto *page = new QWidget;
  auto *grid = new QGridLayout(page);
  grid->setContentsMargins(24, 24, 24, 24);
  grid->setVerticalSpacing(18);
  const std::pair<const char *, const char *> rows[] = {
      {"데이터 저장 ", "저장"}, {"데이터 불러오기", "불러오기"}, {"데이터 전체 삭제", "전체 삭제"}};
  for (int i = 0; i < 3; ++i) {
    grid->addWidget(pageLabel(QString::fromUtf8(rows[i].first), page), i, 0);
    auto *b = new QPushButton(QString::fromUtf8(rows[i].second), page);
    static const char *kNames[3] = {"BtnSaveData", "BtnLoadData", "BtnAllDataDelete"};
    b->setObjectName(QLatin1String(kNames[i]));
    b->setMinimumHeight(32);
    grid->addWidget(b, i, 1);
    on(b, [this, i] {
      if (i == 0)
        BtnSaveDataClick();
      else if (i == 1)
        BtnLoadDataClick();
      else
        BtnAllDataDeleteClick();
    });
  }
  grid->setRowStretch(3, 1);
  return page;
}

QWidget *TMainForm::buildPhonePage() {
  auto *page = new QWidget;
  auto *v = new QVBoxLayout(page);
  auto *box = new QGroupBox(QStringLiteral("PC 사용 아이피"), page);
  auto *inner = new QVBoxLayout(box);
  addresses = new QListWidget(box);
  addresses->setObjectName(QStringLiteral("ListBox1"));
  addresses->setSelectionMode(QAbstractItemView::NoSelection);
  inner->addWidget(addresses);
  v->addWidget(box);
  // Why the link is not running, when it is not.
  linkStatus = new QLabel(page);
  linkStatus->setTextFormat(Qt::PlainText);
  linkStatus->setObjectName(QStringLiteral("linkStatus"));
  linkStatus->setWordWrap(true);
  linkStatus->hide();
  v->addWidget(linkStatus);
  // The web pages: any phone's browser, paired once by scanning the code.
  auto *web = new QGroupBox(QStringLiteral("휴대폰 브라우저로 연결"), page);
  auto *webBox = new QVBoxLayout(web);
  webQr = new QLabel(web);
  webQr->setObjectName(QStringLiteral("webQr"));
  webQr->setAlignment(Qt::AlignCenter);
  webAddress = new QLabel(web);
  webAddress->setTextFormat(Qt::PlainText);
  webAddress->setObjectName(QStringLiteral("webAddress"));
  webAddress->setWordWrap(true);
  webAddress->setTextInteractionFlags(Qt::TextSelectableByMouse);
  webAddress->setAlignment(Qt::AlignCenter);
  BtnNewKey = new QPushButton(QStringLiteral("새 키 만들기"), web);
  BtnNewKey->setObjectName(QStringLiteral("BtnNewKey"));
  BtnNewKey->setEnabled(false);
  on(BtnNewKey, [this] {
    if (!service_.key()) return;
    service_.key()->renew(); // the old key and its sessions stop working
    showPairing();
  });
  webBox->addWidget(webQr);
  webBox->addWidget(webAddress);
  webBox->addWidget(BtnNewKey, 0, Qt::AlignCenter);
  v->addWidget(web, 1);
  return page;
}

void TMainForm::startPhoneLink(const ServerConfig &config) {
  if (!service_.startLink(config)) {
    const QString error = service_.linkError();
    linkStatus->setText(error);
    linkStatus->show();
    seam_.message(this, error); // shown once; the program runs without the link
    return;
  }
  for (const QHostAddress &a : QNetworkInterface::allAddresses())
    if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
      addresses->addItem(a.toString());
}

void TMainForm::startWeb(const ServerConfig &config) {
  if (!service_.startWeb(config)) {
    webAddress->setText(service_.webError());
    return;
  }
  // The address a phone opens: the one listened on, or this computer's first LAN address.
  webHost_ = !config.address.isEmpty() ? config.address
             : addresses->count() > 0  ? addresses->item(0)->text()
                                       : QStringLiteral("127.0.0.1");
  BtnNewKey->setEnabled(true);
  showPairing();
}

void TMainForm::showPairing() {
  const QString url = service_.web()->pairingUrl(webHost_);
  webAddress->setText(url);
  webQr->setPixmap(QPixmap::fromImage(qrImage(url, 4)));
}

void TMainForm::setChartWindow(TFrmSaju *saju) {
  saju_ = saju;
  saju_->setSkyChoice(&service_.sky());
}

ChartRequest TMainForm::readInput() const {
  ChartRequest r;
  r.Name = EdiName->text().toStdString();
  r.Birth = Edtbirth->text().toStdString();
  for (const RequestFieldSpec &f : kRequestFields)
    setFieldCode(r, f.field, codeBox(f.field)->currentIndex());
  return r;
}

QComboBox *TMainForm::codeBox(RequestField field) const {
  switch (field) {
  case RequestField::Calendar:
    return CBYangum;
  case RequestField::Sex:
    return CBSex;
  case RequestField::Yaja:
    return CBYaja;
  case RequestField::Method:
    return CBJungjong;
  case RequestField::Region:
    break;
  }
  return CBDosi;
}

void TMainForm::ActionShowSajuExecute() {
  if (!saju_) return;
  saju_->hide();
  saju_->move(frameGeometry().left() + frameGeometry().width(), frameGeometry().top());
  saju_->show(); // showing runs the chart window's start action
  saju_->raise();
  saju_->activateWindow();
}

void TMainForm::ActionSelectListExecute(const RecordRow &r) {
  EdiName->setText(r.NAME);
  Edtbirth->setText(r.BIRTH);
  struct Code {
    const char *column;
    QComboBox *combo;
    QString text;
  };
  const Code codes[] = {{"SEX", CBSex, r.SEX},
                        {"YAJA", CBYaja, r.YAJA},
                        {"JUNGJONG", CBJungjong, r.JUNGJONG},
                        {"YANGUM", CBYangum, r.YANGUM},
                        {"DOSI", CBDosi, r.DOSI.toString()}};
  for (const auto &[column, combo, text] : codes) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok) {
      seam_.message(this, QStringLiteral("'%1' is not a valid integer value").arg(text));
      return;
    }
    // A code no list holds would chart as some other choice without a word.
    if (v < 0 || v >= combo->count()) {
      seam_.message(this, QStringLiteral("저장된 %1 값 '%2'은(는) 쓸 수 없는 값입니다 (0..%3).")
                              .arg(QLatin1String(column), text)
                              .arg(combo->count() - 1));
      return;
    }
    combo->setCurrentIndex(v);
  }
  pages->setCurrentIndex(0);
  ActionShowSajuExecute();
}

void TMainForm::reloadList() {
  list_->reload();
}

void TMainForm::BtnSaveDataClick() {
  if (!requireDatabase()) return;
  const QString path = seam_.saveFileName(this, defaultExportName(), QString());
  if (path.isEmpty()) return;
  try {
    const int rows = dm_->exportToFile(path);
    seam_.message(this, QStringLiteral("%1개의 명식을 저장하였습니다.\n%2").arg(rows).arg(path));
  } catch (const RecordsError &e) {
    seam_.message(this, e.message());
  }
}

void TMainForm::BtnLoadDataClick() {
  if (!requireDatabase()) return;
  const QString path = seam_.openFileName(this, QStringLiteral("daon file (*.daon)"));
  if (path.isEmpty()) return;
  try {
    const MergeResult m = dm_->importFile(path);
    QString text = QStringLiteral("%1개의 명식을 추가하였습니다. 이미 있는 %2개는 건너뛰었습니다.")
                       .arg(m.added)
                       .arg(m.skipped);
    if (m.refused > 0)
      text += QStringLiteral("\n저장할 수 없는 %1개는 추가하지 않았습니다:\n").arg(m.refused) +
              m.problems.join('\n');
    seam_.message(this, text);
  } catch (const RecordsError &e) {
    seam_.message(this, e.message());
  }
  reloadList();
}

void TMainForm::BtnAllDataDeleteClick() {
  if (!requireDatabase()) return;
  if (!seam_.confirm(this, QStringLiteral("전체 데이터를 정말로 삭제하시겠습니까?"))) return;
  try {
    dm_->deleteAll();
  } catch (const RecordsError &e) {
    seam_.message(this, e.message());
  }
  reloadList();
}

QString TMainForm::settingsPath() const {
  return service_.settingsPath();
}

void TMainForm::saveSettings() const {
  service_.updateSettings([this](QSettings &s) {
    s.setValue("MainForm/Left", pos().x());
    s.setValue("MainForm/Top", pos().y());
    s.setValue("MainForm/EdiName", EdiName->text());
    s.setValue("MainForm/CBYangum", CBYangum->currentIndex());
    s.setValue("MainForm/CBSex", CBSex->currentIndex());
    s.setValue("MainForm/CBYaja", CBYaja->currentIndex());
    s.setValue("MainForm/CBJungjong", CBJungjong->currentIndex());
    s.setValue("MainForm/CBDosi", CBDosi->currentIndex());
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
  EdiName->setText(s.value("MainForm/EdiName", QStringLiteral("현재명식")).toString());
  for (const auto &[key, combo] :
       {std::pair{"MainForm/CBYangum", CBYangum}, std::pair{"MainForm/CBSex", CBSex},
        std::pair{"MainForm/CBYaja", CBYaja}, std::pair{"MainForm/CBJungjong", CBJungjong},
        std::pair{"MainForm/CBDosi", CBDosi}}) {
    const int i = s.value(key, 0).toInt();
    combo->setCurrentIndex(i >= 0 && i < combo->count() ? i : 0);
  }
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key(); // whatever modifiers are held
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      seam_.guard(this, [this] { ActionShowSajuExecute(); });
      return true;
    }
    if (key == Qt::Key_F1) {
      seam_.guard(this, [this] {
        if (saju_) saju_->writeTextReport();
      });
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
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
  EdiName->setFocus();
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
  event->accept();
  QCoreApplication::quit();
}

} // namespace daon
