/*
 * Builds the chart as a fixed grid of child widgets and later only changes their text, styles and
 * visibility: a header of labels, a nine-row grid of six columns, a collapsible panel of six
 * read-only text boxes, two blocks of ten luck columns, and a twelve-column month strip, stacked
 * top to bottom. drawChart fills the header and the natal pillars, hides the decade and year-luck
 * columns and the year and month strips, and clears any selection. drawDecadeSelection then
 * reveals the decade column and the ten years, and drawYearSelection reveals the year-luck column
 * and the twelve months. Symbol strips only ever grow through addImg, so each redraw clears them
 * first.
 */
#include "ui/saju/chartgrid.hpp"

#include <QDate>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QToolButton>

#include "ganji/utf8.hpp"

namespace daon {
namespace {

constexpr int kLeft = 10;
constexpr int kHeaderHeight = 73;
constexpr int kNatalWidth = 50;
constexpr int kLuckWidth = 30;
constexpr int kMonthWidth = 25;
// Indexed by NatalRow value; build loops rows 1..9, so entry 0 is never used.
constexpr int kNatalHeights[10] = {0, 20, 15, 20, 50, 50, 20, 15, 20, 20};
constexpr int kLuckHeights[6] = {15, 20, 30, 30, 20, 20};
constexpr int kMonthHeights[3] = {15, 25, 25};
// Height reserved below the natal grid for the toggle (at y+2, 22 high) and the panel (at y+26, 70
// high), 96 pixels plus a small margin.
constexpr int kStarHeight = 99;
constexpr const char *kPlain = "mrPlainLabel";
constexpr const char *kLuckPlain = "mrPlainSLabel";
constexpr const char *kLuckChosen = "mrPlainSLabel2";

// Passes the length explicitly, so the view need not be null-terminated.
QString qs(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Element number 1..5 of an element text (木 火 土 金 水), 0 for anything else.
int elementNumber(std::string_view e) {
  for (int i = 0; i < 5; ++i)
    if (arrOhang[i] == e) return i + 1;
  return 0;
}

constexpr int row(NatalRow r) {
  return static_cast<int>(r);
}

} // namespace

// Chung partners come first as stars (10+e), then one entry per hap label. A label of exactly two
// characters is read as a prefix plus an element: prefix "3" gives a triangle (5+e), any other
// prefix a square (15+e), and an unknown element the grey circle. So "3火" gives 5+2 = 7. Any other
// label maps straight to its element circle 1..5, or 0.
std::vector<int> relationSymbols(const RelationList &hap, const RelationList &chung) {
  std::vector<int> out;
  for (auto partner : chung)
    if (const int e = elementNumber(getOhang(partner)); e > 0) out.push_back(10 + e);
  for (auto label : hap) {
    const std::string_view first = utf8CharAt(label, 0);
    const std::string_view rest = label.substr(first.size());
    // True only when rest is non-empty and holds exactly one UTF-8 character.
    if (!rest.empty() && utf8CharAt(rest, 0).size() == rest.size()) { // two characters
      const int e = elementNumber(rest);
      out.push_back(e == 0 ? 0 : first == "3" ? 5 + e : 15 + e);
    } else {
      out.push_back(elementNumber(label)); // "암" and anything unknown: the grey circle
    }
  }
  return out;
}

ChartGrid::ChartGrid(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Panel1"));
  setGeometry(0, 0, kWidth, kHeight);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  build();
}

void ChartGrid::build() {
  // Header strip: azure with a white border.
  header_ = new QWidget(this);
  header_->setGeometry(0, 0, kWidth, kHeaderHeight);
  header_->setObjectName(QStringLiteral("Rectangle1"));
  header_->setStyleSheet(
      QStringLiteral("#Rectangle1 { background: #F0FFFF; border: 1px solid white; }"));
  // Each header label is created on header_, with its own pixel size, and lets mouse presses fall
  // through to the header.
  auto label = [&](const char *name, int x, int y, int w, int h, int px) {
    auto *l = new QLabel(header_);
    // The header shows stored data (the name): never laid out as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(x, y, w, h);
    QFont f = l->font();
    f.setPixelSize(px);
    l->setFont(f);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
  };
  lName_ = label("LName", 8, 32, 137, 25, 16);
  lYear_ = label("LYear", 8, 47, 137, 25, 12);
  lYang_ = label("LYangBirth", 164, 32, 149, 25, 12);
  lUm_ = label("LUmBirth", 164, 47, 149, 25, 12);
  // LName (y 32, 25 high) overlaps LYear (starting at y 47), so raising keeps the name drawn on
  // top.
  lName_->raise(); // the name line sits above the age line
  lSky_ = label("LSky", 8, 6, 200, 20, 12);
  lSky_->setStyleSheet(QStringLiteral("color: #B22222;"));
  // Hidden until setSkyNote receives a non-empty note.
  lSky_->hide();
  btnSave_ = new QPushButton(QStringLiteral("저장"), header_);
  btnSave_->setObjectName(QStringLiteral("BtnSave"));
  btnSave_->setGeometry(240, 8, 72, 22);
  btnSave_->setFocusPolicy(Qt::NoFocus);
  connect(btnSave_, &QPushButton::clicked, this, &ChartGrid::saveClicked);

  // Each natal row starts where the previous one ended, using kNatalHeights for the step.
  int y = kHeaderHeight; // rows are stacked with no gaps
  static const char *kTitles[6] = {"세운", "대운", "시주", "일주", "월주", "연주"};
  for (int r = 1; r <= 9; ++r) {
    for (int c = 0; c < 6; ++c) {
      const QRect rect(kLeft + c * kNatalWidth, y, kNatalWidth, kNatalHeights[r]);
      // Symbol rows get a SymbolStrip instead of a Cell, so natal_ stays unset for them and
      // natalSymbols_ holds the widget.
      if (r == row(NatalRow::StemSymbols) || r == row(NatalRow::BranchSymbols)) {
        auto *s = new SymbolStrip(this); // painted in "mrPlainBLabel"
        s->setGeometry(rect);
        natalSymbols_[r][c] = s;
        continue;
      }
      auto *cell = new Cell(this);
      cell->setGeometry(rect);
      const bool tile = r == row(NatalRow::Stem) || r == row(NatalRow::Branch);
      // Stem and branch tiles start with no style; drawTile later gives them their element's
      // style.
      cell->setStyleName(tile ? QString() : QLatin1String(kPlain));
      if (r == row(NatalRow::Titles)) cell->setText(QString::fromUtf8(kTitles[c]));
      natal_[r][c] = cell;
    }
    y += kNatalHeights[r];
  }

  // "신살": a collapsible section, open at start, six read-only boxes.
  starToggle_ = new QToolButton(this);
  starToggle_->setObjectName(QStringLiteral("Expander1"));
  starToggle_->setText(QStringLiteral("신살"));
  starToggle_->setArrowType(Qt::DownArrow);
  starToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  starToggle_->setAutoRaise(true);
  starToggle_->setGeometry(kLeft, y + 2, 6 * kNatalWidth, 22);
  starToggle_->setFocusPolicy(Qt::NoFocus);
  starPanel_ = new QWidget(this);
  starPanel_->setGeometry(kLeft, y + 26, 6 * kNatalWidth, 70);
  // The arrow follows the panel's new visibility: down when open, right when collapsed.
  connect(starToggle_, &QToolButton::clicked, this, [this] {
    starPanel_->setVisible(!starPanel_->isVisible());
    starToggle_->setArrowType(starPanel_->isVisible() ? Qt::DownArrow : Qt::RightArrow);
  });
  for (int c = 0; c < 6; ++c) {
    auto *box = new QPlainTextEdit(starPanel_);
    box->setGeometry(c * kNatalWidth, 0, kNatalWidth, 70);
    box->setReadOnly(true);
    box->setFrameShape(QFrame::Box);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setFocusPolicy(Qt::NoFocus);
    box->document()->setDocumentMargin(1);
    QFont f = box->font();
    f.setPixelSize(13);
    box->setFont(f);
    starBoxes_[c] = box;
  }
  y += kStarHeight;

  // Captures y by reference, so the decade block and then the year block are stacked one after the
  // other. Column k is placed right to left: k = 0 sits at kLeft + 9*30, the rightmost slot. Array
  // row r stands for LuckRow r+1, matching the minus one in luckCell.
  auto luckBlock = [&](std::array<std::array<Cell *, 10>, 6> &cells, LuckBlock block) {
    for (int r = 0; r < 6; ++r) {
      for (int k = 0; k < 10; ++k) {
        auto *cell = new Cell(this);
        cell->setGeometry(kLeft + (9 - k) * kLuckWidth, y, kLuckWidth, kLuckHeights[r]);
        cell->setStyleName(QLatin1String(kLuckPlain));
        const bool tile =
            r + 1 == static_cast<int>(LuckRow::Stem) || r + 1 == static_cast<int>(LuckRow::Branch);
        cell->setTextFont(false, tile ? 16 : 10);
        if (tile) { // clicking the stem or the branch selects column k
          cell->setCursor(Qt::PointingHandCursor);
          cell->onClick = [this, k, block] {
            // Only one of the two signals is emitted, chosen by the block the cell belongs to.
            emit block == LuckBlock::Decades ? decadeClicked(k) : yearClicked(k);
          };
        }
        cells[r][k] = cell;
      }
      y += kLuckHeights[r];
    }
  };
  luckBlock(decade_, LuckBlock::Decades);
  luckBlock(year_, LuckBlock::Years);

  for (int r = 0; r < 3; ++r) {
    for (int j = 0; j < 12; ++j) {
      auto *cell = new Cell(this);
      // Months run right to left as well: j = 0 (1월) is the rightmost column.
      cell->setGeometry(kLeft + (11 - j) * kMonthWidth, y, kMonthWidth, kMonthHeights[r]);
      cell->setStyleName(QLatin1String(kLuckPlain));
      cell->setTextFont(false, r == 0 ? 10 : 16);
      if (r == 0) cell->setText(QStringLiteral("%1월").arg(j + 1));
      month_[r][j] = cell;
    }
    y += kMonthHeights[r];
  }
}

void ChartGrid::drawChart(const ChartRequest &request, const Tpalja &chart) {
  // Strips only grow through addImg, so the previous chart's symbols are removed before new ones
  // are added.
  clearSymbols(kHourColumn, kYearColumn); // PList: the natal symbols of the previous chart
  fillHeader(request, chart);
  showColumn(kDecadeColumn, false);
  showColumn(kYearLuckColumn, false);
  showYears(false);
  showMonths(false);
  // Clears both selections and their star boxes, so no stale highlight survives a new chart.
  ActClearDaeExecute();
  drawWonguk(chart);
}

void ChartGrid::fillHeader(const ChartRequest &request, const Tpalja &c) {
  const QString s = qs(c.sSolarDate());
  const QString l = qs(c.sLunaDate());
  // Counted age: current year + 1 - birth year, so a birth year ten years before the current one
  // gives 11. It assumes the solar date string starts with a four-digit year, followed by month
  // and day digits.
  const int age = QDate::currentDate().year() + 1 - s.mid(0, 4).toInt();
  QString suffix;
  if (request.Yaja == 1) suffix += ", 야";
  if (request.Jungjong == 1) suffix += ", 정";
  setHeader(
      qs(request.Name) + "(" + (request.Sex == 1 ? "남" : "여") + ")",
      QStringLiteral("%1세, %2(%3)%4").arg(age).arg(qs(c.GangYak())).arg(c.TJumsu()).arg(suffix),
      s.mid(0, 4) + "년 " + s.mid(4, 2) + "월 " + s.mid(6, 2) + "일(양)",
      l.mid(0, 4) + "년 " + l.mid(4, 2) + "월 " + l.mid(6, 2) + "일" +
          (c.LunaYun() ? "(음.윤)" : "(음.평)"));
  // The note appears only for the precise astronomical kind; any other kind hides the label.
  setSkyNote(c.sky().kind() == SkyKind::Precise ? QStringLiteral("절입 기준: 천문(정밀)")
                                                : QString());
}

void ChartGrid::drawWonguk(const Tpalja &c) {
  for (int i = 0; i < 4; ++i) {
    drawGan(c.stemAt(i), kHourColumn + i);
    drawJi(c.branchAt(i), kHourColumn + i);
  }
  // All ten decade columns are filled up front; only a selection decides which one is highlighted.
  for (int k = 0; k < 10; ++k) drawDaeun(c, k);
  for (int i = 0; i < 4; ++i) setStars(kHourColumn + i, c.sinsalAt(i));
}

void ChartGrid::drawDaeun(const Tpalja &c, int k) {
  drawLuck(LuckBlock::Decades, k, QString::number(c.aDaeunNo()[k]), c.Daeun()[k]);
}

void ChartGrid::drawSeun(const YearLuck &y, int k) {
  drawLuck(LuckBlock::Years, k, QString::number(y.aSeunNo[k]), y.Seun[k]);
}

void ChartGrid::drawWalun(const MonthLuck &m, int j) {
  drawMonth(j, m.walun[j]);
}

// Clears only the year level: the year-luck stars and the year-number highlight.
void ChartGrid::ActClearSaeExecute() {
  clearStars(kYearLuckColumn);
  highlight(LuckBlock::Years, -1);
}

// Clearing a decade also clears the year beneath it, so the two can never be out of step.
void ChartGrid::ActClearDaeExecute() {
  ActClearSaeExecute();
  clearStars(kDecadeColumn);
  highlight(LuckBlock::Decades, -1);
}

void ChartGrid::drawDecadeSelection(const Tpalja &c, const YearLuck &years) {
  ActClearDaeExecute();
  // The decade to show comes from years.decade, which must index one of the ten decade pillars.
  const int k = years.decade;
  const Tganji &d = c.Daeun()[k];
  setStars(kDecadeColumn, d.sinsal);
  drawColumn(kDecadeColumn, d.gan, d.ji); // DList is released and refilled
  highlight(LuckBlock::Decades, k);
  showColumn(kDecadeColumn, true);
  for (int i = 0; i < 10; ++i) drawSeun(years, i);
  showYears(true);
  // No year is chosen yet for the new decade, so the year-luck column and the months stay hidden.
  showColumn(kYearLuckColumn, false);
  showMonths(false);
}

void ChartGrid::drawYearSelection(const YearLuck &years, const MonthLuck &months) {
  ActClearSaeExecute();
  // years.chosen must be 0..9; it picks both the pillar drawn in the year-luck column and the
  // highlighted number.
  const int k = years.chosen;
  const Tganji &s = years.Seun[k];
  setStars(kYearLuckColumn, s.sinsal);
  drawColumn(kYearLuckColumn, s.gan, s.ji); // SList is released and refilled
  highlight(LuckBlock::Years, k);
  showColumn(kYearLuckColumn, true);
  for (int j = 0; j < 12; ++j) drawWalun(months, j);
  showMonths(true);
}

void ChartGrid::setHeader(const QString &name, const QString &age, const QString &solar,
                          const QString &lunar) {
  lName_->setText(name);
  lYear_->setText(age);
  lYang_->setText(solar);
  lUm_->setText(lunar);
}

void ChartGrid::setSkyNote(const QString &note) {
  lSky_->setText(note);
  lSky_->setVisible(!note.isEmpty());
}

QString ChartGrid::skyNote() const {
  // Uses isHidden, the flag set by setSkyNote, so the result does not depend on whether the window
  // is on screen.
  return lSky_->isHidden() ? QString() : lSky_->text();
}

// A stem or branch tile: its element's style, bold 32 when yang, regular 28 when yin.
void ChartGrid::drawTile(Cell *cell, const GanjiChar &g) {
  cell->setText(qs(g.jaV));
  cell->setStyleName(qs(getOhangStyle(g)));
  if (g.displayPolarity == 1)
    cell->setTextFont(true, 32);
  else if (g.displayPolarity == 0)
    cell->setTextFont(false, 28);
}

void ChartGrid::drawGan(const Tgan &g, int column) {
  Cell *cell = natal_[row(NatalRow::Stem)][column];
  Cell *sipsin = natal_[row(NatalRow::StemTenGod)][column];
  SymbolStrip *symbols = natalSymbols_[row(NatalRow::StemSymbols)][column];
  drawTile(cell, g);
  sipsin->setText(qs(g.sipsinV));
  drawHapChung(symbols, g.Hap, g.Chung);
}

void ChartGrid::drawJi(const Tji &j, int column) {
  drawTile(natal_[row(NatalRow::Branch)][column], j);
  natal_[row(NatalRow::BranchTenGod)][column]->setText(qs(j.sipsinV));
  drawHapChung(natalSymbols_[row(NatalRow::BranchSymbols)][column], j.Hap, j.Chung);
  natal_[row(NatalRow::HiddenStems)][column]->setText(qs(j.jijanggan));
  natal_[row(NatalRow::Stage)][column]->setText(qs(j.unsungV));
}

void ChartGrid::drawHapChung(SymbolStrip *symbols, const RelationList &hap,
                             const RelationList &chung) {
  // Appends without clearing; callers clear the strip first (drawChart, drawColumn).
  for (int index : relationSymbols(hap, chung)) symbols->addImg(index);
}

void ChartGrid::clearSymbols(int first, int last) {
  for (int c = first; c <= last; ++c) {
    natalSymbols_[row(NatalRow::StemSymbols)][c]->clear();
    natalSymbols_[row(NatalRow::BranchSymbols)][c]->clear();
  }
}

void ChartGrid::drawColumn(int column, const Tgan &stem, const Tji &branch) {
  // Only this column's strips are cleared before the new pillar's symbols are appended.
  clearSymbols(column, column);
  drawGan(stem, column);
  drawJi(branch, column);
}

void ChartGrid::drawLuck(LuckBlock block, int k, const QString &number, const Tganji &p) {
  // Rows 0..5 hold the number, stem ten-god, stem, branch, branch ten-god and stage. Only the two
  // tiles get element styles; the other rows keep the plain style set in build.
  auto &cells = block == LuckBlock::Decades ? decade_ : year_;
  cells[0][k]->setText(number);
  cells[1][k]->setText(qs(p.gan.sipsinV));
  cells[2][k]->setText(qs(p.gan.jaV));
  cells[2][k]->setStyleName(qs(getOhangStyle(p.gan)));
  cells[3][k]->setText(qs(p.ji.jaV));
  cells[3][k]->setStyleName(qs(getOhangStyle(p.ji)));
  cells[4][k]->setText(qs(p.ji.sipsinV));
  cells[5][k]->setText(qs(p.ji.unsungV));
}

// Row 0 keeps the month titles set in build; only the stem and branch rows change.
void ChartGrid::drawMonth(int j, const Tganji &p) {
  month_[1][j]->setText(qs(p.gan.jaV));
  month_[1][j]->setStyleName(qs(getOhangStyle(p.gan)));
  month_[2][j]->setText(qs(p.ji.jaV));
  month_[2][j]->setStyleName(qs(getOhangStyle(p.ji)));
}

void ChartGrid::setStars(int column, const LabelList &stars) {
  QStringList lines;
  for (auto s : stars) lines << qs(s);
  // One star per line; an empty list leaves the box empty.
  starBoxes_[column]->setPlainText(lines.join('\n'));
}

void ChartGrid::clearStars(int column) {
  starBoxes_[column]->clear();
}

void ChartGrid::showColumn(int column, bool visible) {
  // For each row, the symbol strip is toggled when one exists, otherwise the cell; this relies on
  // natalSymbols_ being null outside the two symbol rows.
  for (int r = row(NatalRow::StemSymbols); r <= row(NatalRow::Stage); ++r) {
    if (natalSymbols_[r][column])
      natalSymbols_[r][column]->setVisible(visible);
    else
      natal_[r][column]->setVisible(visible);
  }
}

void ChartGrid::showYears(bool visible) {
  for (auto &r : year_)
    for (Cell *c : r) c->setVisible(visible);
}

void ChartGrid::showMonths(bool visible) {
  for (auto &r : month_)
    for (Cell *c : r) c->setVisible(visible);
}

void ChartGrid::highlight(LuckBlock block, int k) {
  // Only the number row changes style. Passing k = -1 matches no column and resets all ten to
  // plain.
  auto &numbers = (block == LuckBlock::Decades ? decade_ : year_)[0];
  for (int i = 0; i < 10; ++i)
    numbers[i]->setStyleName(QLatin1String(i == k ? kLuckChosen : kLuckPlain));
}

Cell *ChartGrid::natalCell(NatalRow r, int column) const {
  return natal_[row(r)][column];
}
SymbolStrip *ChartGrid::natalSymbols(NatalRow r, int column) const {
  return natalSymbols_[row(r)][column];
}
Cell *ChartGrid::luckCell(LuckBlock block, LuckRow r, int k) const {
  // LuckRow values start at 1, while the cell arrays start at 0.
  return (block == LuckBlock::Decades ? decade_ : year_)[static_cast<int>(r) - 1][k];
}
QString ChartGrid::nameLine() const {
  return lName_->text();
}
QString ChartGrid::ageLine() const {
  return lYear_->text();
}
QString ChartGrid::solarLine() const {
  return lYang_->text();
}
QString ChartGrid::lunarLine() const {
  return lUm_->text();
}

} // namespace daon
