// The chart's grid: the header strip, the natal block, the special-star boxes and the decade,
// year and month blocks, as fixed rows of cells stacked from the top. It owns the layout, the
// cell styles and the relation symbols; the chart window (sajuform) owns the flow.
#pragma once

#include <QWidget>
#include <array>
#include <vector>

#include "ganji/ganji.hpp"
#include "ganji/palja.hpp"
#include "ganji/request.hpp"
#include "ui/saju/cells.hpp"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace daon {

// Natal rows N1..N9, top to bottom.
enum class NatalRow {
  Titles = 1,    // "세운" "대운" "시주" "일주" "월주" "연주"
  StemSymbols,   // relation symbols of the stem
  StemTenGod,    // ten god of the stem
  Stem,          // the stem tile
  Branch,        // the branch tile
  BranchTenGod,  // ten god of the branch
  BranchSymbols, // relation symbols of the branch
  HiddenStems,   // hidden stems of the branch
  Stage,         // twelve stage of the branch
};

// Natal columns, left to right: the selected year and decade luck, then the four pillars.
enum NatalColumn {
  kYearLuckColumn = 0,
  kDecadeColumn,
  kHourColumn,
  kDayColumn,
  kMonthColumn,
  kYearColumn
};

// Rows of a luck block (D1..D6 of the decades, Y1..Y6 of the years).
enum class LuckRow { Number = 1, StemTenGod, Stem, Branch, BranchTenGod, Stage };
enum class LuckBlock { Decades, Years };
// Rows of the month block (M1..M3).
enum class MonthRow { Name = 1, Stem, Branch };

// The symbols of one stem or branch, left to right: a star per clash partner of a known element
// (11-15), then per combination label a triangle ("3" + element, 6-10), a square ("4" + element,
// 16-20), a circle of the element (1-5), or the grey circle ("암" and anything else, 0).
std::vector<int> relationSymbols(const RelationList &hap, const RelationList &chung);

class ChartGrid : public QWidget {
  Q_OBJECT
public:
  static constexpr int kWidth = 324;
  static constexpr int kHeight = 752;

  explicit ChartGrid(QWidget *parent);

  // A new chart: the header, the natal columns, the decades and the natal stars, with no decade
  // or year chosen (the start action's display).
  void drawChart(const ChartRequest &request, const Tpalja &chart);
  // A chosen decade (years.decade): column 2, the year block, the decade's highlight.
  void drawDecadeSelection(const Tpalja &chart, const YearLuck &years);
  // A chosen year (years.chosen): column 1, the month block, the year's highlight.
  void drawYearSelection(const YearLuck &years, const MonthLuck &months);
  // Clear the year selection (its stars and highlight), or the decade's and the year's.
  void ActClearSaeExecute();
  void ActClearDaeExecute();

  void fillHeader(const ChartRequest &request, const Tpalja &chart);
  void drawWonguk(const Tpalja &chart);
  void drawDaeun(const Tpalja &chart, int k);
  void drawSeun(const YearLuck &years, int k);
  void drawWalun(const MonthLuck &months, int j);
  void setHeader(const QString &name, const QString &age, const QString &solar,
                 const QString &lunar);
  // A note above the name when the chart follows another sky than the mean one; empty hides it.
  void setSkyNote(const QString &note);
  QString skyNote() const;
  // A stem or branch with its ten god and relation symbols (drawJi adds hidden stems and stage)
  // into a natal column.
  void drawGan(const Tgan &g, int column);
  void drawJi(const Tji &j, int column);
  // A whole pillar into a natal column, its previous symbols removed first.
  void drawColumn(int column, const Tgan &stem, const Tji &branch);
  // Removes the relation symbols of the natal columns from `first` on.
  void clearSymbols(int first, int last);
  // Luck column k (0 rightmost): the number cell and the pillar.
  void drawLuck(LuckBlock block, int k, const QString &number, const Tganji &p);
  // Month pillar j (0 = "1월", rightmost).
  void drawMonth(int j, const Tganji &p);
  void setStars(int column, const LabelList &stars);
  void clearStars(int column);
  // Rows N2..N9 of a natal column; a hidden cell keeps its place.
  void showColumn(int column, bool visible);
  void showYears(bool visible);
  void showMonths(bool visible);
  // Marks luck column k of a block in "mrPlainSLabel2"; -1 marks none.
  void highlight(LuckBlock block, int k);

  Cell *natalCell(NatalRow row, int column) const;
  SymbolStrip *natalSymbols(NatalRow row, int column) const; // StemSymbols or BranchSymbols
  QPlainTextEdit *starBox(int column) const { return starBoxes_[column]; }
  Cell *luckCell(LuckBlock block, LuckRow row, int k) const;
  Cell *monthCell(MonthRow row, int j) const { return month_[static_cast<int>(row) - 1][j]; }
  QString nameLine() const;
  QString ageLine() const;
  QString solarLine() const;
  QString lunarLine() const;
  QWidget *header() const { return header_; }

signals:
  void decadeClicked(int k);
  void yearClicked(int k);
  void saveClicked();

private:
  void drawHapChung(SymbolStrip *symbols, const RelationList &hap, const RelationList &chung);
  void drawTile(Cell *cell, const GanjiChar &g);
  void build();

  QWidget *header_ = nullptr;
  QLabel *lName_ = nullptr, *lYear_ = nullptr, *lYang_ = nullptr, *lUm_ = nullptr;
  QLabel *lSky_ = nullptr;
  QPushButton *btnSave_ = nullptr;
  QToolButton *starToggle_ = nullptr;
  QWidget *starPanel_ = nullptr;
  std::array<std::array<Cell *, 6>, 10> natal_{};               // rows 1..9 (index 0 unused)
  std::array<std::array<SymbolStrip *, 6>, 10> natalSymbols_{}; // rows 2 and 7
  std::array<QPlainTextEdit *, 6> starBoxes_{};
  std::array<std::array<Cell *, 10>, 6> decade_{};
  std::array<std::array<Cell *, 10>, 6> year_{};
  std::array<std::array<Cell *, 12>, 3> month_{};
};

} // namespace daon
