// The 만세력 window: a month grid of days (weeks × 7, Sunday first) with each day's number, day
// pillar and lunar date, the month's terms on their days, the month's year and month pillars,
// navigation by month and year, a jump to any month, and the choice of sky.
#pragma once

#include <QDate>
#include <QWidget>
#include <array>
#include <functional>

#include "calendar/monthpage.hpp"
#include "files/skychoice.hpp"
#include "ui/saju/uiseam.hpp"

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace daon {

// One day of the grid; it paints itself and reports clicks.
class CalendarDay : public QWidget {
public:
  explicit CalendarDay(QWidget *parent);
  void show(const MonthPageDay &day, const MonthPage &page, bool today);
  void showEmpty();
  bool hasDate() const { return hasDate_; }
  const MonthPageDay &day() const { return day_; }
  QString termText() const { return term_; }
  bool isToday() const { return today_; }
  std::function<void(const Date &)> onClick;

protected:
  void paintEvent(class QPaintEvent *) override;
  void mousePressEvent(class QMouseEvent *) override;

private:
  MonthPageDay day_{};
  bool hasDate_ = false;
  bool today_ = false;
  QString term_;
  QString stem_, branch_, stemStyle_, branchStyle_;
};

class TFrmCalendar : public QWidget {
  Q_OBJECT
public:
  static constexpr int kWidth = 560;
  static constexpr int kHeight = 560;

  TFrmCalendar(UiSeam &seam, SkyChoice &sky, QWidget *parent = nullptr);

  // Shows a month (clamped to the years the chosen sky covers).
  void showMonth(int year, int month);
  int year() const { return year_; }
  int month() const { return month_; }
  const MonthPage &page() const { return page_; }
  CalendarDay *dayCell(int week, int weekday) const { return days_[week * 7 + weekday]; }
  QString heading() const;

signals:
  // A day was clicked: its solar date.
  void daySelected(const QDate &date);

private:
  void step(int months);
  void refresh();

  UiSeam &seam_;
  SkyChoice &sky_;
  int year_ = 2000;
  int month_ = 1;
  MonthPage page_;
  QLabel *heading_ = nullptr;
  QComboBox *skyBox_ = nullptr;
  QComboBox *lunarBox_ = nullptr; // the lunar months ("음력 기준")
  QSpinBox *yearBox_ = nullptr;
  QComboBox *monthBox_ = nullptr;
  std::array<CalendarDay *, 42> days_{};
};

} // namespace daon
