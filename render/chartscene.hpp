// The chart as a scene: every cell, symbol strip, star box and header line with its place, built
// from a const chart and the chosen luck, and painted by any QPainter. The chart window shows it
// (zoomed to its size), the command line and the web pages write it as an image, SVG or PDF.
#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

#include "ganji/boundaries.hpp"
#include "ganji/lookups.hpp"
#include "ganji/palja.hpp"
#include "ganji/request.hpp"

class QPainter;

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

// Natal columns, left to right: the chosen year and decade luck, then the four pillars.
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

// The symbols of one stem or branch, left to right: a star per clash partner (11-15, by its
// element), then per combination a triangle (three branches, 6-10), a square (directional, 16-20),
// a circle of the element it makes (1-5), or the grey circle (hidden, 0).
std::vector<int> relationSymbols(const GanjiChar &g);

struct SceneCell {
  QRectF rect;
  QString style; // a named cell style; empty: the text alone
  QString text;
  int pixelSize = 12;
  bool bold = false;
  bool visible = true; // a hidden cell keeps its place and draws nothing
};

struct SceneSymbols {
  QRectF rect;
  std::vector<int> symbols;
  bool visible = true;
};

struct SceneStars {
  QRectF rect;
  QStringList lines;
};

// What the chart says beside its pillars: the warnings of pillars that hang on minutes (and of
// the other sky), and which natal pillars hang.
struct ChartNotes {
  QStringList warnings;
  std::array<bool, 4> hanging{}; // by position, hour first
};
// The notes of a chart read with a birth-time uncertainty under `sky`, the sky the chart was read
// under, compared with `other` when given.
ChartNotes chartNotes(const Tpalja &chart, const Sky &sky, const Sky *other, int uncertainty);

// Where the birth moment comes from, a line each: the clock as entered and the Korean instant,
// each correction, the moment of the day and hour pillars, the exact luck start, the terms around
// the birth and, at a place, where and on which clock; beside them a skipped or doubled clock time
// and a date the month table and the official calendar read apart.
struct BirthLines {
  QStringList info;
  QStringList clockWarnings;
};
BirthLines birthLines(const ChartRequest &request, const Tpalja &chart);

struct SceneOptions {
  int currentYear = 0;          // the age line counts from it
  bool forWindow = false;       // the window puts its own controls over the header and the caption
  bool starsOpen = true;        // the window can fold the star boxes away (their place stays)
  ChartNotes notes;             // a band under the header says the warnings, when there are any
  ReadingOptions readings = {}; // the readings panel under the luck follows these choices
  bool panelBeside = false;     // the window puts the panel beside the chart, files under it
};

class ChartScene {
public:
  static constexpr double kWidth = 324;
  static constexpr double kHeaderHeight = 73;

  // The whole layout, top to bottom with no gaps: header, natal rows, special stars (each box
  // tall enough for every star), decades, years, months.
  ChartScene(const ChartRequest &request, const Tpalja &chart, const SelectedLuck &luck,
             const SceneOptions &options);

  QSizeF size() const { return {width_, height_}; }
  void paint(QPainter &p) const;

  const SceneCell &natalCell(NatalRow row, int column) const;
  const SceneSymbols &natalSymbols(NatalRow row, int column) const; // Stem/BranchSymbols
  const SceneStars &stars(int column) const { return stars_[column]; }
  const SceneCell &luckCell(LuckBlock block, LuckRow row, int k) const;
  // The calendar year decade k starts in, under its 대운수 (by the readings' luck-start rule).
  const SceneCell &decadeStartCell(int k) const { return decadeYears_[static_cast<size_t>(k)]; }
  const SceneCell &monthCell(MonthRow row, int j) const;
  QRectF starCaption() const { return caption_; }
  const QStringList &warnings() const { return options_.notes.warnings; }
  // Where the birth moment comes from (clock, corrections, pillar moment, luck start, terms) and,
  // when not by the region list alone, the place and clock it was read at.
  const QStringList &birthInfo() const { return info_; }
  QRectF warningBand() const { return band_; }
  const QString &nameLine() const { return name_; }
  const QString &ageLine() const { return age_; }
  const QString &solarLine() const { return solar_; }
  const QString &lunarLine() const { return lunar_; }
  const QString &skyNote() const { return sky_; }
  // The readings panel under the months: 납음, 12신살, 공망, 태원 명궁 신궁, 소운, the relations
  // (natal and of the chosen luck), the score's parts, 사령, 격국, the 용신 hints, 삼재, the common
  // stars (readingRows of ganji/hints.hpp) and the balance drawn as bars.
  const QStringList &readingLines() const { return panel_; }
  QRectF readingsPanel() const { return panelRect_; }
  QRectF balanceBars() const { return barsRect_; }
  const Balance &balance() const { return balance_; }
  // Today's decade and year (-1 when none is shown): framed in the luck blocks.
  int currentDecade() const { return currentDecade_; }
  int currentYearCell() const { return currentYear_; }

private:
  // The panels, top to bottom; each one that takes room starts at `y` and returns where the next
  // one starts.
  void buildHeader(const std::string &name, const Tpalja &c);
  void buildBirthBand(const ChartRequest &request, const Tpalja &c);
  double placeBand(double y);
  double buildNatalGrid(const Tpalja &c, const Tganji *year, const Tganji *decade, double y);
  double buildStars(const Tpalja &c, const Tganji *year, const Tganji *decade, double y);
  double buildLuckRows(const Tpalja &c, const SelectedLuck &luck, const Tganji *year,
                       const Tganji *decade, double y);
  double buildMonths(const SelectedLuck &luck, double y);
  void markCurrentLuck(const Tpalja &c, const SelectedLuck &luck);
  double buildReadingsPanel(const Tpalja &c, const Tganji *decade, const Tganji *year, double y);

  SceneOptions options_;
  double width_ = kWidth;
  double height_ = 0;
  QString name_, age_, solar_, lunar_, sky_;
  QStringList info_;          // where the birth moment comes from, the place when there is one
  QStringList clockWarnings_; // a skipped or doubled clock time
  std::array<std::array<SceneCell, 6>, 10> natal_{};           // rows 1..9 (index 0 unused)
  std::array<std::array<SceneSymbols, 6>, 10> natalSymbols_{}; // rows 2 and 7
  std::array<SceneStars, 6> stars_{};
  QRectF caption_;
  QRectF band_;
  std::array<std::array<SceneCell, 10>, 6> decade_{};
  std::array<SceneCell, 10> decadeYears_{};
  std::array<std::array<SceneCell, 10>, 6> year_{};
  std::array<std::array<SceneCell, 12>, 3> month_{};
  QStringList panel_;
  QRectF panelRect_, barsRect_;
  Balance balance_;
  QStringList godLines_;
  int currentDecade_ = -1, currentYear_ = -1;
};

} // namespace daon
