#include "render/chartscene.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

#include "ganji/birthmoment.hpp"
#include "ganji/hints.hpp"
#include "render/paint.hpp"

namespace daon {
namespace {

constexpr double kLeft = 10;
constexpr double kNatalWidth = 50;
constexpr double kLuckWidth = 30;
constexpr double kMonthWidth = 25;
constexpr double kNatalHeights[10] = {0, 20, 15, 20, 50, 50, 20, 15, 20, 20};
constexpr double kLuckHeights[6] = {15, 20, 30, 30, 20, 20};
constexpr double kStartYearHeight = 13; // a decade's start year, under its 대운수
constexpr double kMonthHeights[3] = {15, 25, 25};
constexpr double kStarBoxHeight = 70; // four stars; a box grows for more
constexpr double kStarLine = 16;      // a 13-pixel line
constexpr double kBottomMargin = 15;
constexpr const char *kPlain = "mrPlainLabel";
constexpr const char *kLuckPlain = "mrPlainSLabel";
constexpr const char *kLuckChosen = "mrPlainSLabel2";
constexpr const char *kHanging = "mrHangingLabel";
constexpr double kWarningLine = 15;
const QColor kWarningFill(0xFF, 0xF8, 0xDC);   // cornsilk
const QColor kHeaderFill(0xF0, 0xFF, 0xFF);    // azure
const QColor kSkyNoteColour(0xB2, 0x22, 0x22); // firebrick
const QColor kStarBoxBorder(0xA0, 0xA0, 0xA0);
const QColor kCurrentFrame(0xDC, 0x14, 0x3C); // crimson: today's decade and year
const QColor kPanelFill(0xF8, 0xF8, 0xFF);    // ghost white
constexpr double kPanelLine = 15;             // an 11-pixel line
constexpr double kBarsHeight = 74;

QString qs(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The named cell style of a stem's or branch's element: 木 "mr1Label" … 水 "mr5Label"; none for a
// character of no element.
QString elementStyle(const GanjiChar &g) {
  static const char *kStyles[5] = {"mr1Label", "mr2Label", "mr3Label", "mr4Label", "mr5Label"};
  return g.element() ? QLatin1String(kStyles[idx(*g.element())]) : QString();
}

// The natal column of a position, and its slot number in ganji/lookups.hpp.
int columnOf(Position p) {
  return kHourColumn + static_cast<int>(p);
}
int slot(Position p) {
  return static_cast<int>(p);
}

// The branch of a pillar (a pillar the chart made always has one).
Branch branchOf(const Tganji &p) {
  return p.ji.branch().value_or(Branch::Ja);
}

constexpr int row(NatalRow r) {
  return static_cast<int>(r);
}

// A stem or branch tile: its element's style, bold 32 when yang, regular 28 when yin.
void tile(SceneCell &cell, const GanjiChar &g) {
  cell.text = qs(g.jaV);
  cell.style = elementStyle(g);
  cell.bold = g.displayPolarity == 1;
  cell.pixelSize = cell.bold ? 32 : 28;
}

QStringList lines(const LabelList &stars) {
  QStringList out;
  for (auto s : stars) out << qs(s);
  return out;
}

void paintLine(QPainter &p, const QRectF &r, const QString &text, int pixelSize,
               const QColor &colour) {
  QFont f = p.font();
  f.setPixelSize(pixelSize);
  f.setBold(false);
  // A line that would run past its place is set a little smaller, down to 9 pixels.
  while (pixelSize > 9 && QFontMetricsF(f).horizontalAdvance(text) > r.width()) {
    f.setPixelSize(--pixelSize);
  }
  p.setFont(f);
  p.setPen(colour);
  p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

// Words joined with " · " into lines no wider than `width` at `pixelSize`; the first line starts
// with `head`, the others are indented under it.
QStringList wrapped(const QString &head, const QStringList &words, double width, int pixelSize) {
  QFont f;
  f.setPixelSize(pixelSize);
  const QFontMetricsF m(f);
  QStringList out;
  QString line = head;
  bool first = true;
  for (const QString &w : words) {
    const QString next = first ? line + w : line + QStringLiteral(" · ") + w;
    if (!first && m.horizontalAdvance(next) > width) {
      out << line;
      line = QStringLiteral("    ") + w;
    } else {
      line = next;
    }
    first = false;
  }
  out << line;
  return out;
}

QString ganjiText(int g) {
  return qs(arrGanji(g));
}

// "천간합 시·연 甲己→토": a relation as the panel lists it.
QString relationText(const Relation &r) {
  QStringList at;
  for (int i = 0; i < r.count; ++i) at << qs(slotShortName(r.at[static_cast<size_t>(i)]));
  QString t =
      qs(relationKindName(r.kind)) + " " + at.join(QChar(0xB7)) + " " + qs(relationChars(r));
  if (r.makes) t += QStringLiteral("→") + qs(kElementHangul[static_cast<size_t>(idx(*r.makes))]);
  return t;
}

void paintCell(QPainter &p, const SceneCell &c) {
  if (c.visible) paintStyledText(p, c.rect, c.style, c.text, c.pixelSize, c.bold);
}

} // namespace

ChartNotes chartNotes(const Tpalja &chart, const Sky &sky, const Sky *other, int uncertainty) {
  const BirthBoundaries b = birthBoundaries(chart, sky, other);
  ChartNotes n;
  for (const std::string &w : boundaryWarnings(b, uncertainty)) n.warnings << qs(w);
  n.hanging = hangingPillars(b, uncertainty);
  return n;
}

std::vector<int> relationSymbols(const GanjiChar &g) {
  const RelationMarks marks = relationMarksOf(g);
  std::vector<int> out;
  for (const Element e : marks.clashes) out.push_back(11 + idx(e));
  for (const CombinationMark &m : marks.combinations) {
    if (!m.element) {
      out.push_back(0);
      continue;
    }
    const int e = 1 + idx(*m.element);
    switch (m.kind) {
    case CombinationKind::Three:
      out.push_back(5 + e);
      break;
    case CombinationKind::Four:
      out.push_back(15 + e);
      break;
    default:
      out.push_back(e);
      break;
    }
  }
  return out;
}

ChartScene::ChartScene(const ChartRequest &request, const Tpalja &c, const SelectedLuck &luck,
                       const SceneOptions &options)
    : options_(options) {
  const Tganji *decade = luck.years ? &c.Daeun()[luck.selection.decade] : nullptr;
  const Tganji *year = luck.years && luck.months ? &luck.years->Seun[luck.selection.year] : nullptr;
  buildHeader(request.Name, c);
  buildBirthBand(request, c);
  double y = placeBand(kHeaderHeight);
  y = buildNatalGrid(c, year, decade, y);
  y = buildStars(c, year, decade, y);
  y = buildLuckRows(c, luck, year, decade, y);
  y = buildMonths(luck, y);
  markCurrentLuck(c, luck);
  y = buildReadingsPanel(c, decade, year, y);
  height_ = y + kBottomMargin;
}

// Header: name (sex), age with verdict and score, solar and lunar birth, the sky when precise.
void ChartScene::buildHeader(const std::string &name, const Tpalja &c) {
  QString suffix;
  if (c.yaja() == YajaRule::Applied) suffix += ", 야";
  if (c.method() == StageMethod::Myeongri) suffix += ", 정";
  name_ = qs(name) + "(" + (c.sex() == Sex::Male ? "남" : "여") + ")";
  const Moment &solar = c.birth();
  // The age counted as Koreans count it: 1 at birth, one more each new year (세는나이).
  age_ = QStringLiteral("세는나이 %1세, %2(%3)%4")
             .arg(options_.currentYear + 1 - solar.year)
             .arg(qs(verdictShown(c)))
             .arg(c.TJumsu())
             .arg(suffix);
  solar_ = QStringLiteral("%1년 %2월 %3일(양)")
               .arg(solar.year, 4, 10, QChar('0'))
               .arg(solar.month, 2, 10, QChar('0'))
               .arg(solar.day, 2, 10, QChar('0'));
  if (!c.hourKnown()) solar_ += QStringLiteral(" ") + qs(kHourUnknownMark);
  const LunarDate &lunar = c.lunarDate();
  lunar_ = QStringLiteral("%1년 %2월 %3일")
               .arg(lunar.year)
               .arg(lunar.month, 2, 10, QChar('0'))
               .arg(lunar.day, 2, 10, QChar('0')) +
           (lunar.leap ? "(음.윤)" : "(음.평)");
  if (c.sky().kind() == SkyKind::Precise) sky_ = QStringLiteral("절입 기준: 천문(정밀)");
}

// Where the birth moment comes from: the clock as entered in its zone and the Korean instant,
// each correction, the moment of the day and hour pillars with the exact luck start, the terms
// around the birth; at a place, where and on which clock; a skipped or doubled clock time and a
// date where the month table and the official calendar part.
BirthLines birthLines(const ChartRequest &request, const Tpalja &c) {
  BirthLines out;
  QStringList &info = out.info;
  const BirthMoment bm = birthMomentOf(request, c);
  const Moment kst = kstMomentOf(bm.clock.utcSeconds);
  const std::string kstText = formatMoment(kst);
  // The zone itself is on the place's line.
  info << QStringLiteral("입력 %1 %2 · 한국시 %3")
              .arg(qs(formatMoment(bm.entered)), qs(bm.clock.abbreviation),
                   qs(kst.date() == bm.entered.date() ? kstText.substr(11) : kstText.substr(5)));
  for (const Correction &x : bm.corrections) {
    QString line = QStringLiteral("보정 ") + qs(x.reason);
    if (!x.minutesInReason)
      line += QStringLiteral(" %1%2분").arg(x.minutes >= 0 ? "+" : "").arg(x.minutes);
    info << line;
  }
  // At a place the clocks differ: each time says which it is on (without one every time is the
  // Korean clock the header's first line names).
  const std::optional<BirthOptions> &place = c.options();
  // Without the hour the moment read is noon of the day: it gives the day pillar only.
  info << (c.hourKnown() ? QStringLiteral("일·시주 기준 %1")
                         : QStringLiteral("일주 기준(정오) %1"))
                  .arg(qs(formatMoment(bm.pillarMoment))) +
              (place ? QStringLiteral(" (UTC%1)").arg(qs(formatOffset(bm.pillarOffset)))
                     : QString());
  // The exact moment, for information: the decades start by the chosen rule (their cells).
  info << QStringLiteral("정확한 대운 시작 %5 (%1년 %2개월 %3일 %4시간)")
              .arg(bm.luck.years)
              .arg(bm.luck.months)
              .arg(bm.luck.days)
              .arg(bm.luck.hours)
              .arg(qs(formatMoment(bm.luck.date).substr(0, 10)));
  if (!c.hourKnown()) info << qs(kDayLuckStartNote);
  auto term = [](const JeolgiMoment &t) {
    return qs(kJeolgiNames[static_cast<size_t>(t.index % 24)]) + " " +
           qs(formatMoment(t.moment).substr(5));
  };
  info << (place ? QStringLiteral("절입(한국시) %1 ~ %2") : QStringLiteral("절입 %1 ~ %2"))
              .arg(term(bm.terms[0]), term(bm.terms[2]));
  for (const std::string &w : bm.clockWarnings) out.clockWarnings << qs(w);
  // A birth read at a place or on a solar basis says where and on which clock.
  if (place) {
    const Moment &m = c.correctedMoment();
    info << QStringLiteral("출생지 %1 (%2) · %3 %4:%5")
                .arg(qs(request.Place.empty() ? place->zone : request.Place), qs(place->zone),
                     qs(timeBasisLabel(place->basis)))
                .arg(m.hour, 2, 10, QChar('0'))
                .arg(m.minute, 2, 10, QChar('0'));
  }
  if (const auto w = lunarMonthsWarning(c)) out.clockWarnings << qs(*w);
  return out;
}

void ChartScene::buildBirthBand(const ChartRequest &request, const Tpalja &c) {
  BirthLines lines = birthLines(request, c);
  info_ = std::move(lines.info);
  clockWarnings_ = std::move(lines.clockWarnings);
}

// The birth's lines and the warnings, a line each, in a band under the header; none, no band.
double ChartScene::placeBand(double y) {
  if (const qsizetype lines = info_.size() + clockWarnings_.size() + options_.notes.warnings.size();
      lines > 0) {
    band_ = QRectF(0, y, kWidth, 4 + kWarningLine * static_cast<double>(lines));
    y += band_.height();
  }
  return y;
}

// The natal block: the chosen year and decade, then the four pillars.
double ChartScene::buildNatalGrid(const Tpalja &c, const Tganji *year, const Tganji *decade,
                                  double y) {
  static const char *kTitles[6] = {"세운", "대운", "시주", "일주", "월주", "연주"};
  for (int r = 1; r <= 9; ++r) {
    for (int col = 0; col < 6; ++col) {
      const QRectF rect(kLeft + col * kNatalWidth, y, kNatalWidth, kNatalHeights[r]);
      if (r == row(NatalRow::StemSymbols) || r == row(NatalRow::BranchSymbols)) {
        natalSymbols_[r][col].rect = rect;
        continue;
      }
      SceneCell &cell = natal_[r][col];
      cell.rect = rect;
      const bool isTile = r == row(NatalRow::Stem) || r == row(NatalRow::Branch);
      cell.style = isTile ? QString() : QLatin1String(kPlain);
      if (r == row(NatalRow::Titles)) {
        cell.text = QString::fromUtf8(kTitles[col]);
        // A natal pillar that may be another one within the birth time's uncertainty.
        if (col >= kHourColumn && options_.notes.hanging[static_cast<size_t>(col - kHourColumn)])
          cell.style = QLatin1String(kHanging);
      }
    }
    y += kNatalHeights[r];
  }
  auto column = [&](int col, const Tganji *p) {
    for (int r = row(NatalRow::StemSymbols); r <= row(NatalRow::Stage); ++r) {
      natal_[r][col].visible = p != nullptr;
      natalSymbols_[r][col].visible = p != nullptr;
    }
    if (!p) return;
    tile(natal_[row(NatalRow::Stem)][col], p->gan);
    natal_[row(NatalRow::StemTenGod)][col].text = qs(p->gan.sipsinV);
    natalSymbols_[row(NatalRow::StemSymbols)][col].symbols = relationSymbols(p->gan);
    tile(natal_[row(NatalRow::Branch)][col], p->ji);
    natal_[row(NatalRow::BranchTenGod)][col].text = qs(p->ji.sipsinV);
    natalSymbols_[row(NatalRow::BranchSymbols)][col].symbols = relationSymbols(p->ji);
    natal_[row(NatalRow::HiddenStems)][col].text = qs(p->ji.jijanggan);
    natal_[row(NatalRow::Stage)][col].text = qs(p->ji.unsungV);
  };
  column(kYearLuckColumn, year);
  column(kDecadeColumn, decade);
  for (const Position p : kPositions) column(columnOf(p), &c.pillarAt(p));
  // A chart without its hour: the hour column says so where its stem would stand.
  if (!c.hourKnown()) {
    SceneCell &cell = natal_[row(NatalRow::Stem)][columnOf(Position::Hour)];
    cell.text = qs(kHourUnknownMark);
    cell.style = QLatin1String(kPlain);
    cell.bold = false;
    cell.pixelSize = 12;
  }
  return y;
}

// The special stars, every one of them, under the caption.
double ChartScene::buildStars(const Tpalja &c, const Tganji *year, const Tganji *decade, double y) {
  if (year) stars_[kYearLuckColumn].lines = lines(year->sinsal);
  if (decade) stars_[kDecadeColumn].lines = lines(decade->sinsal);
  for (const Position p : kPositions) stars_[columnOf(p)].lines = lines(c.sinsalAt(p));
  qsizetype most = 0;
  for (const auto &b : stars_) most = std::max(most, b.lines.size());
  const double boxHeight = std::max(kStarBoxHeight, 4 + kStarLine * static_cast<double>(most));
  caption_ = QRectF(kLeft, y + 2, 6 * kNatalWidth, 22);
  for (int col = 0; col < 6; ++col)
    stars_[col].rect = QRectF(kLeft + col * kNatalWidth, y + 26, kNatalWidth, boxHeight);
  return y + 26 + boxHeight + 3;
}

// The decades and the chosen decade's years, rightmost first; the chosen ones marked.
double ChartScene::buildLuckRows(const Tpalja &c, const SelectedLuck &luck, const Tganji *year,
                                 const Tganji *decade, double y) {
  auto luckBlock = [&](std::array<std::array<SceneCell, 10>, 6> &cells, bool shown, int chosen,
                       auto number, auto pillar, std::array<SceneCell, 10> *startYears) {
    for (int r = 0; r < 6; ++r) {
      if (r == 1 && startYears) {
        for (int k = 0; k < 10; ++k) {
          SceneCell &cell = (*startYears)[static_cast<size_t>(k)];
          cell.rect = QRectF(kLeft + (9 - k) * kLuckWidth, y, kLuckWidth, kStartYearHeight);
          cell.style = cells[0][k].style;
          cell.pixelSize = 10;
          cell.visible = shown;
          cell.text = QString::number(decadeStartYear(c, k, options_.readings.luckStart));
        }
        y += kStartYearHeight;
      }
      const bool isTile =
          r + 1 == static_cast<int>(LuckRow::Stem) || r + 1 == static_cast<int>(LuckRow::Branch);
      for (int k = 0; k < 10; ++k) {
        SceneCell &cell = cells[r][k];
        cell.rect = QRectF(kLeft + (9 - k) * kLuckWidth, y, kLuckWidth, kLuckHeights[r]);
        cell.style = QLatin1String(r == 0 && k == chosen ? kLuckChosen : kLuckPlain);
        cell.pixelSize = isTile ? 16 : 10;
        cell.visible = shown;
      }
      y += kLuckHeights[r];
    }
    if (!shown) return;
    for (int k = 0; k < 10; ++k) {
      const Tganji &p = pillar(k);
      cells[0][k].text = QString::number(number(k));
      cells[1][k].text = qs(p.gan.sipsinV);
      cells[2][k].text = qs(p.gan.jaV);
      cells[2][k].style = elementStyle(p.gan);
      cells[3][k].text = qs(p.ji.jaV);
      cells[3][k].style = elementStyle(p.ji);
      cells[4][k].text = qs(p.ji.sipsinV);
      cells[5][k].text = qs(p.ji.unsungV);
    }
  };
  luckBlock(
      decade_, true, decade ? luck.selection.decade : -1, [&](int k) { return c.aDaeunNo()[k]; },
      [&](int k) -> const Tganji & { return c.Daeun()[k]; }, &decadeYears_);
  luckBlock(
      year_, luck.years.has_value(), year ? luck.selection.year : -1,
      [&](int k) { return luck.years->aSeunNo[k]; },
      [&](int k) -> const Tganji & { return luck.years->Seun[k]; }, nullptr);
  return y;
}

// The chosen year's months, January rightmost.
double ChartScene::buildMonths(const SelectedLuck &luck, double y) {
  for (int r = 0; r < 3; ++r) {
    for (int j = 0; j < 12; ++j) {
      SceneCell &cell = month_[r][j];
      cell.rect = QRectF(kLeft + (11 - j) * kMonthWidth, y, kMonthWidth, kMonthHeights[r]);
      cell.style = QLatin1String(kLuckPlain);
      cell.pixelSize = r == 0 ? 10 : 16;
      cell.visible = luck.months.has_value();
      if (r == 0) cell.text = QStringLiteral("%1월").arg(j + 1);
    }
    y += kMonthHeights[r];
  }
  if (luck.months)
    for (int j = 0; j < 12; ++j) {
      const Tganji &p = luck.months->walun[j];
      month_[1][j].text = qs(p.gan.jaV);
      month_[1][j].style = elementStyle(p.gan);
      month_[2][j].text = qs(p.ji.jaV);
      month_[2][j].style = elementStyle(p.ji);
    }
  return y;
}

// Today's decade and year, framed.
void ChartScene::markCurrentLuck(const Tpalja &c, const SelectedLuck &luck) {
  if (options_.currentYear <= 0) return;
  const CurrentLuck now = currentLuckOf(c, options_.currentYear, options_.readings.luckStart);
  currentDecade_ = now.decade;
  if (luck.years && now.decade == luck.selection.decade) currentYear_ = now.year;
}

// The readings panel: under the months, or beside the chart in the window.
double ChartScene::buildReadingsPanel(const Tpalja &c, const Tganji *decade, const Tganji *year,
                                      double y) {
  const std::array<int, 4> natal = c.pillarIndexes();
  const double textWidth = kWidth - 16;
  const Branch starBase = branchOf(
      c.pillarAt(options_.readings.starBasis == StarBasis::Day ? Position::Day : Position::Year));
  QStringList nabeum, stars;
  for (const Position p : kPositions) {
    if (c.ganjiAt(p) < 0) continue; // an hour not known
    nabeum << qs(slotShortName(slot(p))) + " " + qs(nabeumOf(c.ganjiAt(p)));
    stars << qs(slotShortName(slot(p))) + " " +
                 qs(twelveStarName(twelveStarOf(starBase, branchOf(c.pillarAt(p)))));
  }
  panel_ << wrapped(QStringLiteral("납음  "), nabeum, textWidth, 11);
  panel_ << wrapped(options_.readings.starBasis == StarBasis::Day
                        ? QStringLiteral("12신살(일지)  ")
                        : QStringLiteral("12신살(연지)  "),
                    stars, textWidth, 11);
  const int day = c.ganjiAt(Position::Day), yearPillar = c.ganjiAt(Position::Year);
  {
    auto pair = [](const std::array<Branch, 2> &e) {
      return qs(arrJi[static_cast<size_t>(idx(e[0]))]) + qs(arrJi[static_cast<size_t>(idx(e[1]))]);
    };
    QStringList empty;
    empty << QStringLiteral("일 ") + pair(gongmangOf(day))
          << QStringLiteral("연 ") + pair(gongmangOf(yearPillar));
    QStringList falling;
    for (const Position p : kPositions) {
      if (c.ganjiAt(p) < 0) continue;
      const Branch b = branchOf(c.pillarAt(p));
      if (isEmptyIn(day, b) || isEmptyIn(yearPillar, b))
        falling << qs(slotShortName(slot(p))) + QStringLiteral("지");
    }
    if (!falling.isEmpty()) empty << falling.join(QChar(' ')) + QStringLiteral(" 공망");
    panel_ << wrapped(QStringLiteral("공망  "), empty, textWidth, 11);
  }
  const int month = c.ganjiAt(Position::Month), hour = c.ganjiAt(Position::Hour);
  // 명궁 and 신궁 count from the hour.
  auto fromHour = [&](int g) { return g >= 0 ? ganjiText(g) : qs(kHourUnknownMark); };
  panel_ << QStringLiteral("태원 %1 · 명궁 %2 · 신궁 %3")
                .arg(ganjiText(taewonOf(month)), fromHour(myeonggungOf(yearPillar, month, hour)),
                     fromHour(singungOf(yearPillar, month, hour)));
  {
    const SowoonList sw = sowoonOf(c);
    QStringList words;
    for (int i = 0; i < sw.count; ++i)
      words << QStringLiteral("%1세 %2")
                   .arg(sw.items[static_cast<size_t>(i)].age)
                   .arg(ganjiText(sw.items[static_cast<size_t>(i)].ganji));
    if (!words.isEmpty()) panel_ << wrapped(QStringLiteral("소운  "), words, textWidth, 11);
  }
  auto relationLines = [&](const QString &head, const Relations &rs) {
    QStringList words;
    for (const Relation &r : rs) words << relationText(r);
    if (words.isEmpty()) words << QStringLiteral("없음");
    panel_ << wrapped(head, words, textWidth, 11);
  };
  relationLines(QStringLiteral("관계  "), relationsOf(natal, options_.readings));
  auto luckLine = [&](const QString &what, const Tganji &p) {
    const int g = ganjiIndexOf(p);
    const Branch b = branchOf(p);
    relationLines(QStringLiteral("%1 %2(%3, %4%5)  ")
                      .arg(what, ganjiText(g), qs(nabeumOf(g)),
                           qs(twelveStarName(twelveStarOf(starBase, b))),
                           isEmptyIn(day, b) || isEmptyIn(yearPillar, b) ? QStringLiteral(", 공망")
                                                                         : QString()),
                  relationsOf(natal, options_.readings, g));
  };
  if (decade) luckLine(QStringLiteral("대운"), *decade);
  if (year) luckLine(QStringLiteral("세운"), *year);
  {
    // The score's parts: every stem and branch but the day stem.
    static constexpr std::pair<const char *, Position> kStems[] = {
        {"시간", Position::Hour}, {"월간", Position::Month}, {"연간", Position::Year}};
    static constexpr std::pair<const char *, Position> kBranches[] = {{"시지", Position::Hour},
                                                                      {"일지", Position::Day},
                                                                      {"월지", Position::Month},
                                                                      {"연지", Position::Year}};
    QStringList words;
    auto part = [&](const char *name, const GanjiChar &g) {
      words << QStringLiteral("%1 %2%3").arg(QString::fromUtf8(name), qs(g.sipsinV)).arg(g.jumsu);
    };
    for (const auto &[name, p] : kStems)
      if (c.ganjiAt(p) >= 0 || p != Position::Hour) part(name, c.stemAt(p));
    for (const auto &[name, p] : kBranches)
      if (c.ganjiAt(p) >= 0 || p != Position::Hour) part(name, c.branchAt(p));
    if (!c.hourKnown()) words << qs(kHourUnknownMark) + QStringLiteral(": 시주 제외");
    panel_ << wrapped(QStringLiteral("점수 %1 = ").arg(c.TJumsu()), words, textWidth, 11);
  }
  // 사령, 격국, the 용신 hints, 삼재 and the common stars (ganji/hints.hpp), one row each.
  for (const ReadingRow &r : readingRows(c, options_.currentYear))
    panel_ << wrapped(qs(r.caption) + QStringLiteral("  "), qs(r.text).split(QStringLiteral(" · ")),
                      textWidth, 11);
  balance_ = balanceOf(natal);
  for (size_t i = 0; i < 5; ++i)
    godLines_ << QStringLiteral("%1 %2").arg(qs(kTenGodGroups[i])).arg(balance_.tenGods[i]);
  const double panelHeight = 6 + kPanelLine * static_cast<double>(panel_.size()) + kBarsHeight;
  if (options_.panelBeside) {
    width_ = 2 * kWidth;
    panelRect_ = QRectF(kWidth, kHeaderHeight, kWidth, panelHeight);
    y = std::max(y, panelRect_.bottom());
  } else {
    y += 6;
    panelRect_ = QRectF(0, y, kWidth, panelHeight);
    y = panelRect_.bottom();
  }
  barsRect_ =
      QRectF(panelRect_.left() + kLeft, panelRect_.bottom() - kBarsHeight, 190, kBarsHeight - 4);
  return y;
}

const SceneCell &ChartScene::natalCell(NatalRow r, int column) const {
  return natal_[row(r)][column];
}
const SceneSymbols &ChartScene::natalSymbols(NatalRow r, int column) const {
  return natalSymbols_[row(r)][column];
}
const SceneCell &ChartScene::luckCell(LuckBlock block, LuckRow r, int k) const {
  return (block == LuckBlock::Decades ? decade_ : year_)[static_cast<int>(r) - 1][k];
}
const SceneCell &ChartScene::monthCell(MonthRow r, int j) const {
  return month_[static_cast<int>(r) - 1][j];
}

void ChartScene::paint(QPainter &p) const {
  p.save();
  p.fillRect(QRectF(QPointF(0, 0), size()), Qt::white);

  // Header strip: azure with a white border; the name line sits above the age line.
  const QRectF header(0, 0, width_, kHeaderHeight);
  p.fillRect(header, kHeaderFill);
  p.setPen(QPen(Qt::white, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(header.adjusted(0.5, 0.5, -0.5, -0.5));
  paintLine(p, QRectF(8, 47, 137, 25), age_, 12, Qt::black);
  paintLine(p, QRectF(8, 32, 137, 25), name_, 16, Qt::black);
  paintLine(p, QRectF(164, 32, 149, 25), solar_, 12, Qt::black);
  paintLine(p, QRectF(164, 47, 149, 25), lunar_, 12, Qt::black);
  if (!sky_.isEmpty()) paintLine(p, QRectF(8, 6, 200, 20), sky_, 12, kSkyNoteColour);

  if (!band_.isEmpty()) {
    p.fillRect(band_, kWarningFill);
    const QStringList lines = info_ + clockWarnings_ + options_.notes.warnings;
    for (qsizetype i = 0; i < lines.size(); ++i)
      paintLine(p,
                QRectF(8, band_.top() + 2 + kWarningLine * static_cast<double>(i), kWidth - 16,
                       kWarningLine),
                lines[i], 11, i < info_.size() ? QColor(Qt::black) : kSkyNoteColour);
  }

  for (int r = 1; r <= 9; ++r)
    for (int col = 0; col < 6; ++col) {
      if (r == row(NatalRow::StemSymbols) || r == row(NatalRow::BranchSymbols)) {
        const SceneSymbols &s = natalSymbols_[r][col];
        if (!s.visible) continue;
        p.fillRect(s.rect, styleFill(QStringLiteral("mrPlainBLabel")));
        p.setPen(QPen(styleFill(QStringLiteral("mrPlainSLabel")), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(s.rect.adjusted(0.5, 0.5, -0.5, -0.5));
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        for (size_t i = 0; i < s.symbols.size(); ++i)
          paintSymbol(
              p, QRectF(s.rect.left() + 10.0 * static_cast<double>(i), s.rect.top() + 2.5, 10, 10),
              s.symbols[i]);
        p.restore();
        continue;
      }
      paintCell(p, natal_[r][col]);
    }

  if (!options_.forWindow) paintLine(p, caption_.adjusted(2, 0, 0, 0), "신살", 12, Qt::black);
  if (options_.starsOpen)
    for (const SceneStars &b : stars_) {
      p.fillRect(b.rect, Qt::white);
      p.setPen(QPen(kStarBoxBorder, 1));
      p.setBrush(Qt::NoBrush);
      p.drawRect(b.rect.adjusted(0.5, 0.5, -0.5, -0.5));
      for (qsizetype i = 0; i < b.lines.size(); ++i)
        paintLine(p,
                  QRectF(b.rect.left() + 3, b.rect.top() + 2 + kStarLine * static_cast<double>(i),
                         b.rect.width() - 4, kStarLine),
                  b.lines[i], 13, Qt::black);
    }

  for (const auto &block : {&decade_, &year_})
    for (const auto &r : *block)
      for (const SceneCell &cell : r) paintCell(p, cell);
  for (const SceneCell &cell : decadeYears_) paintCell(p, cell);
  // Today's decade and year: a frame round the whole column.
  auto frame = [&](const std::array<std::array<SceneCell, 10>, 6> &cells, int k) {
    if (k < 0 || !cells[0][static_cast<size_t>(k)].visible) return;
    const QRectF r =
        cells[0][static_cast<size_t>(k)].rect.united(cells[5][static_cast<size_t>(k)].rect);
    p.setPen(QPen(kCurrentFrame, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(1, 1, -1, -1));
  };
  frame(decade_, currentDecade_);
  frame(year_, currentYear_);
  for (const auto &r : month_)
    for (const SceneCell &cell : r) paintCell(p, cell);

  if (!panelRect_.isEmpty()) {
    p.fillRect(panelRect_, kPanelFill);
    for (qsizetype i = 0; i < panel_.size(); ++i)
      paintLine(p,
                QRectF(panelRect_.left() + 8,
                       panelRect_.top() + 3 + kPanelLine * static_cast<double>(i), kWidth - 16,
                       kPanelLine),
                panel_[i], 11, Qt::black);
    paintBalance(p, barsRect_, balance_);
    for (qsizetype i = 0; i < godLines_.size(); ++i)
      paintLine(p,
                QRectF(barsRect_.right() + 24, barsRect_.top() + 4 + 13.0 * static_cast<double>(i),
                       panelRect_.right() - barsRect_.right() - 30, 13),
                godLines_[i], 11, Qt::black);
  }
  p.restore();
}

} // namespace daon
