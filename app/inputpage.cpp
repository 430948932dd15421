// The input form: a person's name, birth, codes, place and note, and the settings it keeps.
#include "app/pages.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTextDocument>
#include <QVBoxLayout>
#include <vector>

#include "files/skychoice.hpp"
#include "ganji/boundaries.hpp"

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

QString latin(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The settings keys of the input controls: the name's, and each coded field's by its list's name.
constexpr const char *kNameKey = "MainForm/EdiName";
QString settingsKey(const RequestFieldInfo &f) {
  return QStringLiteral("MainForm/") + latin(f.form);
}

// A place the list lacks, typed as a longitude and a zone: "127.49 Asia/Seoul" (west negative).
std::optional<Place> typedPlace(const std::string &text) {
  static const QRegularExpression form(QStringLiteral("^(-?\\d{1,3}(?:\\.\\d+)?)\\s+(\\S+/\\S+)$"));
  const auto m = form.match(QString::fromStdString(text));
  if (!m.hasMatch()) return std::nullopt;
  Place p;
  p.longitude = m.captured(1).toDouble();
  p.zone = m.captured(2).toStdString();
  p.name = "경도 " + m.captured(1).toStdString();
  return p;
}

} // namespace

// --- The input form ---

TInputPage::TInputPage(UiSeam &seam, std::function<const PlaceIndex &()> places, QWidget *parent)
    : QWidget(parent), seam_(seam), places_(std::move(places)) {
  // The fields scroll when the window cannot show them all (the memo shows six lines); what acts
  // on the form (which chart it edits, its buttons, "확인") stays in view below them.
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto *scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("ScrInput"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto *fields = new QWidget(scroll);
  auto *grid = new QGridLayout(fields);
  grid->setContentsMargins(24, 14, 24, 8);
  grid->setVerticalSpacing(5);
  EdiName = new QLineEdit(QStringLiteral("현재명식"), this);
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
  Edtbirth = new QLineEdit(this);
  Edtbirth->setMaxLength(12);
  EdiName->setObjectName(QStringLiteral("EdiName"));
  Edtbirth->setObjectName(QStringLiteral("Edtbirth"));
  // "시간 모름": a birth whose hour is not known; the box's date alone is charted (three pillars).
  auto *birthRow = new QWidget(this);
  auto *birthLayout = new QHBoxLayout(birthRow);
  birthLayout->setContentsMargins(0, 0, 0, 0);
  CBHourUnknown = new QCheckBox(QStringLiteral("시간 모름"), birthRow);
  CBHourUnknown->setObjectName(QStringLiteral("CBHourUnknown"));
  Edtbirth->setParent(birthRow);
  birthLayout->addWidget(Edtbirth, 1);
  birthLayout->addWidget(CBHourUnknown);
  Edtbirth->installEventFilter(this);
  CBHourUnknown->installEventFilter(this);
  connect(CBHourUnknown, &QCheckBox::toggled, this, [this](bool unknown) {
    Edtbirth->setPlaceholderText(unknown ? QStringLiteral("19870314") : QString());
  });
  std::vector<std::pair<std::string_view, QWidget *>> rows = {{"성명", EdiName},
                                                              {"생년월일시", birthRow}};
  // The lists of the coded fields, named and captioned by the request field table.
  for (const RequestFieldInfo &f : kRequestFields) {
    QComboBox *box = comboOf(this, f.labels);
    box->setObjectName(latin(f.form));
    box->setCurrentIndex(f.defaultCode);
    codeBoxes_[static_cast<size_t>(f.field)] = box;
    rows.emplace_back(f.caption, box);
  }
  int r = 0;
  // One row of the form: its caption and its box (Enter in the box draws the chart).
  auto addRow = [&](const QString &caption, QWidget *control) {
    grid->addWidget(pageLabel(caption, this), r, 0);
    control->setMinimumHeight(28);
    grid->addWidget(control, r++, 1);
    control->installEventFilter(this);
  };
  for (const auto &[text, control] : rows)
    addRow(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), control);
  // The place of birth, completed from the place list as it is typed, and the clock of the day
  // and hour pillars.
  EdtPlace = new QLineEdit(this);
  EdtPlace->setObjectName(QStringLiteral("EdtPlace"));
  // Short enough to show whole in the box; the rest is the tooltip's.
  EdtPlace->setPlaceholderText(QStringLiteral("비우면 출생지역 목록대로"));
  EdtPlace->setToolTip(
      QStringLiteral("비우면 출생지역 목록대로 (목록에 없으면 127.49 Asia/Seoul)"));
  const std::string_view placeCaption = placeFieldInfo(PlaceField::Place).caption;
  // Before the completer, whose filter then runs first.
  addRow(QString::fromUtf8(placeCaption.data(), static_cast<qsizetype>(placeCaption.size())),
         EdtPlace);
  suggestions_ = new QStandardItemModel(this);
  auto *completer = new QCompleter(suggestions_, this);
  completer->setCaseSensitivity(Qt::CaseInsensitive);
  completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
  // The popup shows where a place is; what goes into the box, highlighted or picked, is its name.
  completer->setCompletionRole(Qt::UserRole);
  EdtPlace->setCompleter(completer);
  connect(EdtPlace, &QLineEdit::textEdited, this, [this](const QString &text) {
    chosen_.reset();
    suggested_.clear();
    suggestions_->clear();
    if (!text.trimmed().isEmpty() && places_)
      for (const Place *p : places_().search(text.trimmed().toStdString(), 10)) {
        suggested_.push_back(*p);
        auto *item = new QStandardItem(
            QString::fromStdString(p->name + " (" + p->region + ", " + p->country + ")"));
        item->setData(QString::fromStdString(p->name), Qt::UserRole);
        suggestions_->appendRow(item);
      }
  });
  connect(completer, qOverload<const QModelIndex &>(&QCompleter::activated), this,
          [this](const QModelIndex &index) {
            const int row = index.row();
            if (row < 0 || row >= static_cast<int>(suggested_.size())) return;
            chosen_ = suggested_[static_cast<size_t>(row)];
            EdtPlace->setText(QString::fromStdString(chosen_->name));
          });
  // A place brings its own longitude minutes: the region list waits at 기준시 while one is named.
  connect(EdtPlace, &QLineEdit::textChanged, this, [this](const QString &text) {
    const bool place = !text.trimmed().isEmpty();
    QComboBox *region = codeBox(RequestField::Region);
    if (place) region->setCurrentIndex(0);
    region->setEnabled(!place);
  });
  // The clock's choices, listed and captioned by the place table: the basis, and which reading
  // of a clock time that happened twice (summer time ending; the earlier unless told).
  const auto choiceRow = [&](PlaceField field, const char *objectName) {
    const PlaceFieldInfo &f = placeFieldInfo(field);
    QComboBox *box = comboOf(this, f.labels);
    box->setObjectName(QLatin1String(objectName));
    addRow(QString::fromUtf8(f.caption.data(), static_cast<qsizetype>(f.caption.size())), box);
    return box;
  };
  CBBasis = choiceRow(PlaceField::Basis, "CBBasis");
  connect(CBBasis, &QComboBox::activated, this, &TInputPage::basisChanged);
  CBFold = choiceRow(PlaceField::Fold, "CBFold");

  // The lunar months a lunar birth is read with ("음력 기준"): the program's one setting, shared
  // with the calendar window; the list shows those in use until one is chosen.
  const RunChoiceInfo &lunar = runChoiceInfo(RunChoice::Lunar);
  CBLunarMonths = comboOf(this, lunar.labels);
  CBLunarMonths->setObjectName(QStringLiteral("CBLunarMonths"));
  addRow(QString::fromUtf8(lunar.caption.data(), static_cast<qsizetype>(lunar.caption.size())),
         CBLunarMonths);
  connect(CBLunarMonths, &QComboBox::activated, this, &TInputPage::lunarMonthsChosen);

  // How uncertain the birth time is: pillars that change within it are marked on the chart.
  SEUncertainty = new QSpinBox(this);
  SEUncertainty->setObjectName(QStringLiteral("SEUncertainty"));
  SEUncertainty->setRange(0, kMaxUncertainty);
  SEUncertainty->setSingleStep(5);
  SEUncertainty->setValue(kDefaultUncertainty);
  addRow(QStringLiteral("출생시각 오차 ±분"), SEUncertainty);
  connect(SEUncertainty, &QSpinBox::valueChanged, this, &TInputPage::uncertaintyChanged);

  // How to reach the client: a phone and an e-mail on one row.
  EdtPhone = new QLineEdit(this);
  EdtPhone->setObjectName(QStringLiteral("EdtPhone"));
  EdtPhone->setMaxLength(kMaxPhoneLength);
  EdtPhone->setPlaceholderText(QStringLiteral("010-1234-5678"));
  EdtPhone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  EdtEmail = new QLineEdit(this);
  EdtEmail->setObjectName(QStringLiteral("EdtEmail"));
  EdtEmail->setMaxLength(kMaxEmailLength);
  EdtEmail->setPlaceholderText(QStringLiteral("이메일"));
  EdtEmail->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  for (QLineEdit *box : {EdtPhone, EdtEmail}) {
    box->setMinimumHeight(28);
    box->installEventFilter(this);
  }
  auto *reach = new QHBoxLayout;
  reach->addWidget(EdtPhone, 2);
  reach->addWidget(EdtEmail, 3);
  grid->addWidget(pageLabel(QStringLiteral("전화"), this), r, 0);
  grid->addLayout(reach, r++, 1);

  // The client book: tags and a memo kept with the saved chart.
  EdtTags = new QLineEdit(this);
  EdtTags->setObjectName(QStringLiteral("EdtTags"));
  EdtTags->setPlaceholderText(QStringLiteral("쉼표로 나누어: 단골, 상담중"));
  addRow(QStringLiteral("태그"), EdtTags);
  EdtMemo = new QPlainTextEdit(this);
  EdtMemo->setObjectName(QStringLiteral("EdtMemo"));
  EdtMemo->setPlaceholderText(QStringLiteral("상담 내용 등 (여러 줄)"));
  EdtMemo->setTabChangesFocus(true);
  // Six lines of the memo show at once.
  EdtMemo->setFixedHeight(EdtMemo->fontMetrics().lineSpacing() * 6 +
                          2 * static_cast<int>(EdtMemo->document()->documentMargin()) +
                          2 * EdtMemo->frameWidth() + 2);
  grid->addWidget(pageLabel(QStringLiteral("메모"), this), r, 0);
  grid->addWidget(EdtMemo, r++, 1);

  LblEditing = new QLabel(this);
  LblEditing->setObjectName(QStringLiteral("LblEditing"));
  LblEditing->setTextFormat(Qt::PlainText); // it shows a saved name: never laid out as markup
  grid->setRowStretch(r, 1);
  grid->setColumnStretch(1, 1);
  scroll->setWidget(fields);
  outer->addWidget(scroll, 1);
  auto *footer = new QVBoxLayout;
  footer->setContentsMargins(24, 6, 24, 12);
  footer->setSpacing(6);
  outer->addLayout(footer);
  footer->addWidget(LblEditing);
  auto *bookButtons = new QHBoxLayout;
  BtnNew = new QPushButton(QStringLiteral("새 명식"), this);
  BtnNew->setObjectName(QStringLiteral("BtnNew"));
  BtnUpdate = new QPushButton(QStringLiteral("고쳐 저장"), this);
  BtnUpdate->setObjectName(QStringLiteral("BtnUpdate"));
  BtnHistory = new QPushButton(QStringLiteral("상담 기록"), this);
  BtnHistory->setObjectName(QStringLiteral("BtnHistory"));
  bookButtons->addWidget(BtnNew);
  bookButtons->addWidget(BtnUpdate);
  bookButtons->addWidget(BtnHistory);
  onClick(seam_, this, BtnHistory, [this] {
    if (editing_ >= 0) emit historyRequested(editing_, editingName_);
  });
  footer->addLayout(bookButtons);
  onClick(seam_, this, BtnNew, [this] { newChart(); });
  onClick(seam_, this, BtnUpdate, [this] {
    if (editing_ >= 0) emit updateRequested(editing_);
  });
  setEditing(-1, {});

  Button1 = new QPushButton(QStringLiteral("확인"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setMinimumHeight(36);
  Button1->installEventFilter(this);
  footer->addWidget(Button1);
  connect(Button1, &QPushButton::clicked, this, &TInputPage::showChart);
}

ChartRequest TInputPage::readInput() const {
  ChartRequest r;
  r.Name = EdiName->text().toStdString();
  r.Birth = Edtbirth->text().toStdString();
  // 시간 모름: the date typed (its first eight characters), read at noon by the validation.
  if (CBHourUnknown->isChecked()) {
    r.Birth = Edtbirth->text().left(8).toStdString();
    r.HourKnown = false;
  }
  for (const RequestFieldInfo &f : kRequestFields)
    setFieldCode(r, f.field, codeBox(f.field)->currentIndex());
  // The place picked from the list while the box still names it; a place typed is its best match.
  const std::string typed = EdtPlace->text().trimmed().toStdString();
  std::optional<Place> place;
  if (chosen_ && chosen_->name == typed)
    place = chosen_;
  else if (auto village = typedPlace(typed))
    place = village;
  else if (!typed.empty() && places_)
    place = places_().find(typed);
  if (place) {
    r.Place = place->name;
    r.Zone = place->zone;
    r.Longitude = place->longitude;
    r.Latitude = place->latitude;
  } else if (!typed.empty()) {
    r.Place = typed; // no such place: the validation says so
  }
  placeFieldInfo(PlaceField::Basis).setCode(r, CBBasis->currentIndex());
  placeFieldInfo(PlaceField::Fold).setCode(r, CBFold->currentIndex());
  return r;
}

void TInputPage::setPlace(const ChartRequest &r) {
  if (r.Zone.empty()) {
    chosen_.reset();
    EdtPlace->clear();
  } else {
    Place p;
    p.name = r.Place;
    p.zone = r.Zone;
    p.longitude = r.Longitude.value_or(0);
    p.latitude = r.Latitude.value_or(0);
    chosen_ = p;
    EdtPlace->setText(QString::fromStdString(r.Place));
  }
  CBBasis->setCurrentIndex(placeFieldInfo(PlaceField::Basis).code(r));
  CBFold->setCurrentIndex(placeFieldInfo(PlaceField::Fold).code(r));
}

void TInputPage::clearPlace() {
  chosen_.reset();
  EdtPlace->clear();
  CBBasis->setCurrentIndex(0);
  CBFold->setCurrentIndex(0);
}

QComboBox *TInputPage::codeBox(RequestField field) const {
  return codeBoxes_[static_cast<size_t>(field)];
}

QString TInputPage::memo() const {
  return EdtMemo->toPlainText();
}

QStringList TInputPage::tags() const {
  return splitTags(EdtTags->text());
}

void TInputPage::setNote(const QString &memo, const QStringList &tags) {
  EdtMemo->setPlainText(memo);
  EdtTags->setText(tags.join(QStringLiteral(", ")));
}

Contact TInputPage::contact() const {
  return Contact{EdtPhone->text().trimmed(), EdtEmail->text().trimmed()};
}

void TInputPage::setContact(const QString &phone, const QString &email) {
  EdtPhone->setText(phone);
  EdtEmail->setText(email);
}

void TInputPage::setEditing(qint64 seq, const QString &name) {
  editing_ = seq;
  editingName_ = name;
  BtnUpdate->setEnabled(seq >= 0);
  BtnHistory->setEnabled(seq >= 0);
  LblEditing->setText(
      seq >= 0 ? QStringLiteral("저장된 명식을 고치는 중: %1 (SEQ %2)").arg(name).arg(seq)
               : QStringLiteral("새 명식"));
}

void TInputPage::newChart() {
  EdiName->clear();
  Edtbirth->clear();
  CBHourUnknown->setChecked(false);
  for (const RequestFieldInfo &f : kRequestFields) codeBox(f.field)->setCurrentIndex(f.defaultCode);
  clearPlace();
  CBBasis->setCurrentIndex(0);
  setNote({}, {});
  setContact({}, {});
  setEditing(-1, {});
  EdiName->setFocus();
}

bool TInputPage::showRecord(const RecordRow &r) {
  EdiName->setText(r.NAME);
  // A birth whose hour is not known is stored at noon: the box shows its date alone.
  CBHourUnknown->setChecked(!r.hourKnown);
  Edtbirth->setText(r.hourKnown ? r.BIRTH : r.BIRTH.left(8));
  for (const RequestFieldInfo &f : kRequestFields) {
    QComboBox *combo = codeBox(f.field);
    // A field without a column that the row lacks shows its default.
    const QString text = f.hasColumn() || r.fields.contains(latin(f.key))
                             ? storedCodeText(r, f)
                             : QString::number(f.defaultCode);
    const QString column = latin(f.hasColumn() ? f.column : f.key);
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok) {
      seam_.message(this, QStringLiteral("'%1' is not a valid integer value").arg(text));
      return false;
    }
    // A code no list holds would chart as some other choice without a word.
    if (v < 0 || v >= combo->count()) {
      seam_.message(this, QStringLiteral("저장된 %1 값 '%2'은(는) 쓸 수 없는 값입니다 (0..%3).")
                              .arg(column, text)
                              .arg(combo->count() - 1));
      return false;
    }
    combo->setCurrentIndex(v);
  }
  return true;
}

void TInputPage::takeDate(const QDate &date) {
  const QString typed = Edtbirth->text();
  Edtbirth->setText(date.toString(QStringLiteral("yyyyMMdd")) + typed.mid(8));
  codeBox(RequestField::Calendar)->setCurrentIndex(0); // the calendar's dates are solar
}

void TInputPage::showLunarMonths(int months) {
  const QSignalBlocker block(CBLunarMonths);
  CBLunarMonths->setCurrentIndex(months);
}

void TInputPage::setUncertainty(int minutes) {
  SEUncertainty->setValue(minutes);
}

void TInputPage::setBirth(const QString &birth) {
  Edtbirth->setText(birth);
}

void TInputPage::focusName() {
  EdiName->setFocus();
}

void TInputPage::saveSettings(QSettings &s) const {
  s.setValue(kNameKey, EdiName->text());
  for (const RequestFieldInfo &f : kRequestFields)
    s.setValue(settingsKey(f), codeBox(f.field)->currentIndex());
  // The basis is the service's setting, kept when it is chosen: the box may show a saved chart's.
}

void TInputPage::restoreSettings(const QSettings &s) {
  EdiName->setText(s.value(kNameKey, QStringLiteral("현재명식")).toString());
  for (const RequestFieldInfo &f : kRequestFields) {
    QComboBox *combo = codeBox(f.field);
    const int i = s.value(settingsKey(f), f.defaultCode).toInt();
    combo->setCurrentIndex(f.accepts(i) ? i : f.defaultCode);
  }
  const int basis = s.value("Chart/Basis", 0).toInt();
  CBBasis->setCurrentIndex(basis >= 0 && basis < CBBasis->count() ? basis : 0);
}

bool TInputPage::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key(); // whatever modifiers are held
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      emit showChart();
      return true;
    }
    if (key == Qt::Key_F1) {
      emit writeReport();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// --- Data management ---

} // namespace daon
