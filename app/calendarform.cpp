#include "app/calendarform.hpp"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ganji/ganji.hpp"
#include "render/paint.hpp"

namespace daon {
namespace {

QString qs(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString two(int v) {
  return QStringLiteral("%1").arg(v, 2, 10, QChar('0'));
}

// The tile style of a stem or branch character, as the chart window colours it.
QString styleOf(std::string_view character) {
  return qs(getOhangStyle(GanjiChar(character)));
}

constexpr const char *kWeekdayTitles[7] = {"일", "월", "화", "수", "목", "금", "토"};

} // namespace

CalendarDay::CalendarDay(QWidget *parent) : QWidget(parent) {
  setMinimumSize(70, 70);
  setCursor(Qt::PointingHandCursor);
}

void CalendarDay::show(const MonthPageDay &day, const MonthPage &page, bool today) {
  day_ = day;
  hasDate_ = true;
  today_ = today;
  // The day pillar's tiles, worked out once here rather than at every paint.
  const std::string_view pillar = arrGanji(day.pillars.dayGanji);
  stem_ = qs(pillar.substr(0, 3));
  branch_ = qs(pillar.substr(3));
  stemStyle_ = styleOf(pillar.substr(0, 3));
  branchStyle_ = styleOf(pillar.substr(3));
  term_.clear();
  for (int i = 0; i < page.termCount; ++i) {
    const JeolgiMoment &t = page.terms[static_cast<size_t>(i)];
    if (t.moment.date() == day.date)
      term_ = qs(kJeolgiNames[static_cast<size_t>(t.index)]) + " " + two(t.moment.hour) + ":" +
              two(t.moment.minute);
  }
  setToolTip(term_);
  update();
}

void CalendarDay::showEmpty() {
  hasDate_ = false;
  today_ = false;
  term_.clear();
  setToolTip(QString());
  update();
}

void CalendarDay::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), hasDate_ ? QColor(Qt::white) : QColor(0xF4, 0xF4, 0xF4));
  p.setPen(QColor(0xD8, 0xD8, 0xD8));
  p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  if (!hasDate_) return;
  if (today_) { // today: a sky-blue frame
    p.setPen(QPen(QColor(0x1E, 0x90, 0xFF), 2));
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
  QFont f = font();
  f.setPixelSize(13);
  f.setBold(true);
  p.setFont(f);
  const QColor dayColour = day_.weekday == 0   ? QColor(0xD0, 0x20, 0x20)
                           : day_.weekday == 6 ? QColor(0x20, 0x50, 0xC0)
                                               : QColor(Qt::black);
  p.setPen(dayColour);
  p.drawText(QRect(5, 3, 30, 16), Qt::AlignLeft | Qt::AlignVCenter, QString::number(day_.date.day));
  // The day pillar: stem and branch tiles in their element colours.
  const int tile = 20;
  const int x = width() - 2 * tile - 4;
  paintStyledText(p, QRect(x, 3, tile, tile), stemStyle_, stem_, 14, false);
  paintStyledText(p, QRect(x + tile, 3, tile, tile), branchStyle_, branch_, 14, false);
  f.setBold(false);
  f.setPixelSize(11);
  p.setFont(f);
  p.setPen(QColor(0x55, 0x55, 0x55));
  const QString lunar = (day_.lunar.leap ? QStringLiteral("윤") : QString()) +
                        QStringLiteral("%1.%2").arg(day_.lunar.month).arg(day_.lunar.day);
  p.drawText(QRect(5, 26, width() - 10, 16), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("음 ") + lunar);
  if (!term_.isEmpty()) {
    p.setPen(QColor(0x00, 0x80, 0x40));
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(5, 44, width() - 10, 16), Qt::AlignLeft | Qt::AlignVCenter, term_);
  }
}

void CalendarDay::mousePressEvent(QMouseEvent *e) {
  if (hasDate_ && e->button() == Qt::LeftButton && onClick) onClick(day_.date);
  QWidget::mousePressEvent(e);
}

TFrmCalendar::TFrmCalendar(UiSeam &seam, SkyChoice &sky, QWidget *parent)
    : QWidget(parent, Qt::Window), seam_(seam), sky_(sky) {
  setObjectName(QStringLiteral("FrmCalendar"));
  setWindowTitle(QStringLiteral("만세력"));
  resize(kWidth, kHeight);
  auto *v = new QVBoxLayout(this);

  auto *top = new QHBoxLayout;
  auto button = [&](const char *name, const QString &text, int months) {
    auto *b = new QPushButton(text, this);
    b->setObjectName(QLatin1String(name));
    b->setFixedWidth(36);
    connect(b, &QPushButton::clicked, this,
            [this, months] { seam_.guard(this, [&] { step(months); }); });
    top->addWidget(b);
    return b;
  };
  button("BtnPrevYear", QStringLiteral("«"), -12);
  button("BtnPrevMonth", QStringLiteral("‹"), -1);
  heading_ = new QLabel(this);
  heading_->setTextFormat(Qt::PlainText);
  heading_->setObjectName(QStringLiteral("LHeading"));
  heading_->setAlignment(Qt::AlignCenter);
  QFont hf = heading_->font();
  hf.setPixelSize(17);
  hf.setBold(true);
  heading_->setFont(hf);
  top->addWidget(heading_, 1);
  button("BtnNextMonth", QStringLiteral("›"), 1);
  button("BtnNextYear", QStringLiteral("»"), 12);
  v->addLayout(top);

  auto *jump = new QHBoxLayout;
  yearBox_ = new QSpinBox(this);
  yearBox_->setObjectName(QStringLiteral("EdtYear"));
  yearBox_->setRange(1001, 9999);
  yearBox_->setSuffix(QStringLiteral("년"));
  monthBox_ = new QComboBox(this);
  monthBox_->setObjectName(QStringLiteral("CBMonth"));
  for (int m = 1; m <= 12; ++m) monthBox_->addItem(QStringLiteral("%1월").arg(m));
  auto *go = new QPushButton(QStringLiteral("이동"), this);
  go->setObjectName(QStringLiteral("BtnGo"));
  auto *today = new QPushButton(QStringLiteral("오늘"), this);
  today->setObjectName(QStringLiteral("BtnToday"));
  connect(go, &QPushButton::clicked, this, [this] {
    seam_.guard(this, [this] { showMonth(yearBox_->value(), monthBox_->currentIndex() + 1); });
  });
  connect(today, &QPushButton::clicked, this, [this] {
    seam_.guard(this, [this] {
      const QDate d = QDate::currentDate();
      showMonth(d.year(), d.month());
    });
  });
  jump->addWidget(yearBox_);
  jump->addWidget(monthBox_);
  jump->addWidget(go);
  jump->addWidget(today);
  jump->addStretch(1);
  // The two choices of the run, captioned and listed as the run choice table gives them.
  const auto caption = [this](RunChoice c) {
    return new QLabel(qs(runChoiceInfo(c).caption) + ":", this);
  };
  const auto fill = [](QComboBox *box, RunChoice c) {
    for (std::string_view label : runChoiceInfo(c).labels) box->addItem(qs(label));
  };
  jump->addWidget(caption(RunChoice::Sky));
  skyBox_ = new QComboBox(this);
  skyBox_->setObjectName(QStringLiteral("CBSky"));
  fill(skyBox_, RunChoice::Sky);
  skyBox_->setCurrentIndex(sky_.kind() == SkyKind::Precise ? 1 : 0);
  connect(skyBox_, &QComboBox::currentIndexChanged, this, [this](int i) {
    seam_.guard(this, [&] { sky_.setKind(i == 1 ? SkyKind::Precise : SkyKind::Mean); });
  });
  connect(&sky_, &SkyChoice::changed, this, [this](SkyKind kind) {
    skyBox_->setCurrentIndex(kind == SkyKind::Precise ? 1 : 0);
    seam_.guard(this, [this] { showMonth(year_, month_); });
  });
  jump->addWidget(skyBox_);
  // The lunar months: the combo shows those in use (the sky's own until one is chosen); only a
  // choice the user makes is kept.
  jump->addWidget(caption(RunChoice::Lunar));
  lunarBox_ = new QComboBox(this);
  lunarBox_->setObjectName(QStringLiteral("CBLunar"));
  fill(lunarBox_, RunChoice::Lunar);
  auto showLunar = [this] {
    const QSignalBlocker block(lunarBox_);
    lunarBox_->setCurrentIndex(static_cast<int>(sky_.lunarMonths()));
  };
  showLunar();
  connect(lunarBox_, &QComboBox::activated, this, [this](int i) {
    seam_.guard(this, [&] { sky_.setLunarMonths(static_cast<LunarMonths>(i)); });
  });
  connect(&sky_, &SkyChoice::changed, this, showLunar);
  connect(&sky_, &SkyChoice::lunarMonthsChanged, this, [this, showLunar] {
    showLunar();
    seam_.guard(this, [this] { showMonth(year_, month_); });
  });
  jump->addWidget(lunarBox_);
  v->addLayout(jump);

  auto *grid = new QGridLayout;
  grid->setSpacing(0);
  for (int c = 0; c < 7; ++c) {
    auto *title = new QLabel(QString::fromUtf8(kWeekdayTitles[c]), this);
    title->setAlignment(Qt::AlignCenter);
    title->setFixedHeight(22);
    if (c == 0) title->setStyleSheet(QStringLiteral("color: #D02020;"));
    if (c == 6) title->setStyleSheet(QStringLiteral("color: #2050C0;"));
    grid->addWidget(title, 0, c);
  }
  for (int i = 0; i < 42; ++i) {
    auto *d = new CalendarDay(this);
    d->setObjectName(QStringLiteral("Day%1").arg(i));
    d->onClick = [this](const Date &date) {
      emit daySelected(QDate(date.year, date.month, date.day));
    };
    grid->addWidget(d, 1 + i / 7, i % 7);
    days_[static_cast<size_t>(i)] = d;
  }
  v->addLayout(grid, 1);

  const QDate now = QDate::currentDate();
  showMonth(now.year(), now.month());
}

QString TFrmCalendar::heading() const {
  return heading_->text();
}

void TFrmCalendar::step(int months) {
  const int index = year_ * 12 + (month_ - 1) + months;
  showMonth(index / 12, index % 12 + 1);
}

void TFrmCalendar::showMonth(int year, int month) {
  // The mean sky's lunar conversion runs 1001..9999; the precise sky covers fewer years.
  const Sky &sky = sky_.sky();
  const int first = std::max(1001, sky.firstYear()), last = std::min(9999, sky.lastYear());
  if (year < first) year = first, month = 1;
  if (year > last) year = last, month = 12;
  year_ = year;
  month_ = month;
  yearBox_->setRange(first, last);
  yearBox_->setValue(year);
  monthBox_->setCurrentIndex(month - 1);
  refresh();
}

void TFrmCalendar::refresh() {
  page_ = buildMonthPage(sky_.sky(), year_, static_cast<uint16_t>(month_));
  const QDate today = QDate::currentDate();
  const int lead = page_.days[0].weekday;
  for (int i = 0; i < 42; ++i) {
    const int d = i - lead;
    if (d < 0 || d >= page_.dayCount) {
      days_[static_cast<size_t>(i)]->showEmpty();
      continue;
    }
    const MonthPageDay &day = page_.days[static_cast<size_t>(d)];
    days_[static_cast<size_t>(i)]->show(
        day, page_, today == QDate(day.date.year, day.date.month, day.date.day));
  }
  // The year and month pillars of the month: those of its first day and, when a term opens a
  // new solar month within it, those after it as well.
  const auto &first = page_.days[0].pillars;
  const auto &last = page_.days[static_cast<size_t>(page_.dayCount - 1)].pillars;
  QString pillars = qs(arrGanji(first.yearGanji)) + "년 " + qs(arrGanji(first.monthGanji)) + "월";
  if (last.monthGanji != first.monthGanji)
    pillars +=
        QStringLiteral(" → ") +
        (last.yearGanji != first.yearGanji ? qs(arrGanji(last.yearGanji)) + "년 " : QString()) +
        qs(arrGanji(last.monthGanji)) + "월";
  heading_->setText(QStringLiteral("%1년 %2월  %3").arg(year_).arg(month_).arg(pillars));
}

} // namespace daon
