#include "render/sheet.hpp"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <functional>
#include <vector>

#include "ganji/birthmoment.hpp"
#include "ganji/hints.hpp"
#include "render/paint.hpp"
#include "render/sheetfont.hpp"

namespace daon {
namespace {

// The page in points (1/72 inch): A4 portrait with half-inch margins.
constexpr double kPageWidth = 595, kPageHeight = 842;
constexpr double kMargin = 30;
constexpr double kWidth = kPageWidth - 2 * kMargin;
constexpr double kFooter = 16;
constexpr double kBottom = kPageHeight - kMargin - kFooter;
constexpr double kGap = 6; // between blocks

// Sizes in points; nothing on the sheet is smaller than kSmall.
constexpr int kSmall = 9;
constexpr int kBody = 10;
constexpr int kSection = 12;
constexpr int kTitle = 17;
constexpr int kTile = 21;
constexpr int kLuckTile = 13;

const QColor kInk(0x20, 0x20, 0x20);
const QColor kMuted(0x55, 0x55, 0x55);
const QColor kRule(0xB0, 0xB0, 0xB0);
const QColor kHeadFill(0xEE, 0xF3, 0xF8);
const QColor kWarn(0xB2, 0x22, 0x22);
const QColor kCurrent(0xDC, 0x14, 0x3C);
const QColor kHangingFill(0xFF, 0xE4, 0xE1);
// 木 火 土 金 水: the chart's element colours, and the text that reads on each.
const QColor kElementFill[5] = {QColor(0x32, 0xCD, 0x32), QColor(0xFF, 0x45, 0x00),
                                QColor(0xFF, 0xA5, 0x00), QColor(0xFF, 0xFF, 0xFF),
                                QColor(0x10, 0x10, 0x10)};
const QColor kElementText[5] = {Qt::white, Qt::white, QColor(0x20, 0x20, 0x20),
                                QColor(0x20, 0x20, 0x20), Qt::white};

constexpr const char *kStemHangul[10] = {"갑", "을", "병", "정", "무",
                                         "기", "경", "신", "임", "계"};
constexpr const char *kBranchHangul[12] = {"자", "축", "인", "묘", "진", "사",
                                           "오", "미", "신", "유", "술", "해"};
constexpr const char *kPillarTitles[4] = {"시주", "일주", "월주", "연주"};

QString qs(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString ganjiText(int g) {
  return qs(arrGanji(g));
}

QString dateText(const Moment &m) {
  return QStringLiteral("%1-%2-%3")
      .arg(m.year, 4, 10, QChar('0'))
      .arg(m.month, 2, 10, QChar('0'))
      .arg(m.day, 2, 10, QChar('0'));
}

// Where the sheet draws: a painter on a page of points, or nothing while the layout is measured.
struct Ctx {
  QPainter *p = nullptr;
  const SheetInput &in;
  QString family;
  int pages = 0; // the count, once measured

  QFont font(int size, bool bold = false) const {
    QFont f(family);
    f.setPixelSize(size); // the page's unit is the point
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
  }
  // Text in a box; the box's height when it wraps.
  double text(const QRectF &r, const QString &s, int size, bool bold = false,
              int align = Qt::AlignLeft | Qt::AlignVCenter, const QColor &colour = kInk) const {
    const QFont f = font(size, bold);
    const int flags = align | Qt::TextWordWrap;
    const QRectF need =
        QFontMetricsF(f).boundingRect(QRectF(r.left(), r.top(), r.width(), 10000), flags, s);
    const double h = std::max(r.height(), need.height());
    if (p) {
      p->setFont(f);
      p->setPen(colour);
      p->drawText(QRectF(r.left(), r.top(), r.width(), h), flags, s);
    }
    return h;
  }
  double lineHeight(int size) const { return QFontMetricsF(font(size)).height() + 1; }
  void fill(const QRectF &r, const QColor &c) const {
    if (p) p->fillRect(r, c);
  }
  void frame(const QRectF &r, const QColor &c, double width = 0.6) const {
    if (!p) return;
    p->setPen(QPen(c, width));
    p->setBrush(Qt::NoBrush);
    p->drawRect(r);
  }
  void line(QPointF a, QPointF b, const QColor &c, double width = 0.6) const {
    if (!p) return;
    p->setPen(QPen(c, width));
    p->drawLine(a, b);
  }
  // A stem or branch in its element's colour; with its reading ("을목") right of it.
  void tile(const QRectF &r, const GanjiChar &g, int size, bool withReading) const {
    const int e = g.element() ? idx(*g.element()) : -1;
    const QColor fillColour = e >= 0 ? kElementFill[e] : QColor(Qt::white);
    const QColor ink = e >= 0 ? kElementText[e] : kInk;
    QRectF box = r;
    if (withReading) {
      box = QRectF(r.center().x() - r.height() / 2, r.top(), r.height(), r.height());
      text(QRectF(box.right() + 5, r.top(), r.right() - box.right() - 5, r.height()), readingOf(g),
           kSmall, false, Qt::AlignLeft | Qt::AlignVCenter, kMuted);
    }
    fill(box.adjusted(1, 1, -1, -1), fillColour);
    frame(box.adjusted(1, 1, -1, -1), e == 3 ? kInk : fillColour.darker(120));
    text(box, qs(g.jaV), size, g.displayPolarity == 1, Qt::AlignCenter, ink);
  }
  static QString readingOf(const GanjiChar &g) {
    const int s = stemIndex(g.jaV), b = branchIndex(g.jaV);
    const QString sound = s >= 0   ? QString::fromUtf8(kStemHangul[s])
                          : b >= 0 ? QString::fromUtf8(kBranchHangul[b])
                                   : QString();
    const QString element =
        g.element() ? qs(kElementHangul[static_cast<size_t>(idx(*g.element()))]) : QString();
    return sound + element;
  }
};

// A section's title with a rule under it; returns its height.
double section(Ctx &c, double y, const QString &title, const QString &aside = {}) {
  const double h = c.lineHeight(kSection) + 2;
  c.text(QRectF(kMargin, y, kWidth, h), title, kSection, true);
  if (!aside.isEmpty())
    c.text(QRectF(kMargin, y, kWidth, h), aside, kSmall, false, Qt::AlignRight | Qt::AlignVCenter,
           kMuted);
  c.line({kMargin, y + h}, {kMargin + kWidth, y + h}, kInk, 0.8);
  return h + 3;
}

// A grid of rows under a label column: each row a label and its cells (texts) or a painter of its
// own cells (tiles). Returns its height.
struct GridRow {
  QString label;
  double height = 0; // 0: one line of the text size
  std::function<void(Ctx &, int column, const QRectF &)> paint;
  std::vector<QString> cells;
  bool head = false;
};
double grid(Ctx &c, double y, double labelWidth, int columns, const std::vector<GridRow> &rows,
            int framed = -1) {
  const double cellWidth = (kWidth - labelWidth) / columns;
  const double top = y;
  for (const GridRow &r : rows) {
    double h = r.height > 0 ? r.height : c.lineHeight(kBody) + 1;
    // A text row grows to its longest cell.
    for (const QString &s : r.cells) {
      Ctx measure{nullptr, c.in, c.family};
      h = std::max(h, measure.text(QRectF(0, 0, cellWidth - 4, 0), s, kSmall) + 2);
    }
    if (r.head) c.fill(QRectF(kMargin, y, kWidth, h), kHeadFill);
    c.text(QRectF(kMargin + 2, y, labelWidth - 4, h), r.label, kSmall, false,
           Qt::AlignLeft | Qt::AlignVCenter, kMuted);
    for (int k = 0; k < columns; ++k) {
      const QRectF cell(kMargin + labelWidth + k * cellWidth, y, cellWidth, h);
      if (r.paint)
        r.paint(c, k, cell);
      else if (static_cast<size_t>(k) < r.cells.size())
        c.text(cell.adjusted(2, 1, -2, -1), r.cells[static_cast<size_t>(k)],
               r.head ? kBody : (r.cells[static_cast<size_t>(k)].size() > 14 ? kSmall : kBody),
               r.head, Qt::AlignCenter);
    }
    c.line({kMargin, y + h}, {kMargin + kWidth, y + h}, kRule, 0.4);
    y += h;
  }
  for (int k = 0; k <= columns; ++k) {
    const double x = kMargin + labelWidth + k * cellWidth;
    c.line({x, top}, {x, y}, kRule, 0.4);
  }
  if (framed >= 0) {
    const double x = kMargin + labelWidth + framed * cellWidth;
    c.frame(QRectF(x + 0.8, top + 0.8, cellWidth - 1.6, y - top - 1.6), kCurrent, 1.6);
  }
  return y - top;
}

// The pillars of a natal position, hour first.
const Tganji &pillar(const Ctx &c, int i) {
  return c.in.chart.pillarAt(i);
}

Branch branchOf(const Tganji &p) {
  return p.ji.branch().value_or(Branch::Ja);
}

Branch starBase(const Ctx &c) {
  return branchOf(c.in.chart.pillarAt(c.in.readings.starBasis == StarBasis::Day ? Position::Day
                                                                                : Position::Year));
}

QString starName(const Ctx &c, const Tganji &p) {
  return qs(twelveStarName(twelveStarOf(starBase(c), branchOf(p))));
}

QString joined(const LabelList &labels, const QString &sep = QStringLiteral(" · ")) {
  QStringList out;
  for (auto s : labels) out << qs(s);
  return out.isEmpty() ? QStringLiteral("—") : out.join(sep);
}

// "천간합 壬丁→목": a relation as the sheet lists it under its pillars.
QString relationText(const Relation &r) {
  QString t = qs(relationKindName(r.kind)) + ' ' + qs(relationChars(r));
  if (r.makes) t += QStringLiteral("→") + qs(kElementHangul[static_cast<size_t>(idx(*r.makes))]);
  return t;
}

// The year whose decade holds `year`, and that decade's pillar (null before the first).
const Tganji *decadeHolding(const Ctx &c, int32_t year) {
  const CurrentLuck now = currentLuckOf(c.in.chart, year, c.in.readings.luckStart);
  return now.decade >= 0 ? &c.in.chart.Daeun()[static_cast<size_t>(now.decade)] : nullptr;
}

// ---- Page 1 ------------------------------------------------------------------------------

// Column i of the pillars (0 the hour) is read: a chart without its hour has no hour pillar.
bool pillarRead(const Ctx &c, int i) {
  return i != 0 || c.in.chart.hourKnown();
}

// The 원국: the four pillars with ten gods, hidden stems, stages, the twelve stars and the stars.
double pillarsBlock(Ctx &c, double y) {
  const double top = y;
  y += section(c, y, QStringLiteral("원국 (사주팔자)"),
               QStringLiteral("12신살은 %1 기준")
                   .arg(c.in.readings.starBasis == StarBasis::Day ? "일지" : "연지"));
  std::vector<GridRow> rows;
  GridRow head{QString(), 0, nullptr, {}, true};
  for (int i = 0; i < 4; ++i)
    head.cells.push_back(QString::fromUtf8(kPillarTitles[i]) +
                         (!pillarRead(c, i) ? QStringLiteral(" (시간 모름)")
                          : c.in.notes.hanging[static_cast<size_t>(i)] ? QStringLiteral(" (경계)")
                                                                       : QString()));
  head.paint = [&](Ctx &cx, int k, const QRectF &r) {
    if (cx.in.notes.hanging[static_cast<size_t>(k)])
      cx.fill(r.adjusted(1, 1, -1, -1), kHangingFill);
    cx.text(r, head.cells[static_cast<size_t>(k)], kBody, true, Qt::AlignCenter,
            cx.in.notes.hanging[static_cast<size_t>(k)] ? kWarn : kInk);
  };
  rows.push_back(head);
  auto texts = [&](const QString &label, auto of) {
    GridRow r{label};
    for (int i = 0; i < 4; ++i) r.cells.push_back(pillarRead(c, i) ? of(pillar(c, i)) : QString());
    rows.push_back(r);
  };
  auto tiles = [&](const QString &label, bool stem) {
    rows.push_back(GridRow{label, 33, [stem](Ctx &cx, int k, const QRectF &r) {
                             if (!pillarRead(cx, k)) return;
                             const Tganji &p = pillar(cx, k);
                             cx.tile(r.adjusted(4, 2, -4, -2),
                                     stem ? static_cast<const GanjiChar &>(p.gan) : p.ji, kTile,
                                     true);
                           }});
  };
  texts(QStringLiteral("천간 십신"), [](const Tganji &p) { return qs(p.gan.sipsinV); });
  tiles(QStringLiteral("천간"), true);
  tiles(QStringLiteral("지지"), false);
  texts(QStringLiteral("지지 십신"), [](const Tganji &p) { return qs(p.ji.sipsinV); });
  texts(QStringLiteral("지장간"), [](const Tganji &p) {
    QString s = qs(p.ji.jijanggan).simplified().remove(' ');
    QStringList chars;
    for (const QChar ch : s) chars << QString(ch);
    return chars.join(' ');
  });
  texts(QStringLiteral("12운성"), [](const Tganji &p) { return qs(p.ji.unsungV); });
  texts(QStringLiteral("12신살"), [&](const Tganji &p) { return starName(c, p); });
  texts(QStringLiteral("신살"),
        [](const Tganji &p) { return joined(p.sinsal, QStringLiteral(", ")); });
  y += grid(c, y, 62, 4, rows);
  return y - top;
}

// The birth as entered and as the pillars read it, every correction, and the options used.
double birthBlock(Ctx &c, double y) {
  const double top = y;
  const Tpalja &ch = c.in.chart;
  y += section(c, y, QStringLiteral("출생 정보와 보정"), QStringLiteral("적용한 설정"));
  const double leftWidth = kWidth * 0.6, rightLeft = kMargin + leftWidth + 12,
               rightWidth = kWidth - leftWidth - 12;
  const LunarDate &lunar = ch.lunarDate();
  QStringList left;
  left << QStringLiteral("양력 %1년 %2월 %3일 · 음력 %4년 %5월 %6일%7")
              .arg(ch.birth().year)
              .arg(ch.birth().month)
              .arg(ch.birth().day)
              .arg(lunar.year)
              .arg(lunar.month)
              .arg(lunar.day)
              .arg(lunar.leap ? QStringLiteral("(윤달)") : QString());
  left << QStringLiteral("세는나이 %1세 · 대운수 %2 (%3) · 점수 %4 %5")
              .arg(c.in.today.year() + 1 - ch.birth().year)
              .arg(ch.DaeunNo())
              .arg(ch.direction() == 1 ? "순행" : "역행")
              .arg(ch.TJumsu())
              .arg(qs(ch.GangYak()));
  const BirthLines lines = birthLines(c.in.request, ch);
  left << lines.info;
  double ly = y;
  for (const QString &s : left)
    ly += c.text(QRectF(kMargin, ly, leftWidth, c.lineHeight(kBody)), s, kBody);
  // The options the chart was read with.
  const ChartRequest &r = c.in.request;
  const std::optional<BirthOptions> &place = ch.options();
  const std::vector<std::pair<QString, QString>> options = {
      {QStringLiteral("달력"), qs(kYangumNames[static_cast<size_t>(r.Yangum)])},
      {QStringLiteral("야자시"), qs(kYajaNames[static_cast<size_t>(r.Yaja)])},
      {QStringLiteral("12운성"), qs(kJungjongNames[static_cast<size_t>(r.Jungjong)])},
      {QStringLiteral("출생 지역"), qs(kDosiNames[static_cast<size_t>(r.Dosi)])},
      {QStringLiteral("시간 기준"), qs(timeBasisLabel(place ? place->basis : TimeBasis::Standard))},
      {QStringLiteral("절입 기준"), ch.sky().kind() == SkyKind::Precise
                                        ? QStringLiteral("천문(정밀)")
                                        : QStringLiteral("평균(기본)")},
      {QStringLiteral("음력 기준"), ch.sky().lunarMonths() == LunarMonths::Official
                                        ? QStringLiteral("공식(천문)")
                                        : QStringLiteral("월표(기본)")},
      {QStringLiteral("천간충"), c.in.readings.stemClash == StemClashRule::Opposite
                                     ? QStringLiteral("甲庚 乙辛 丙壬 丁癸만")
                                     : QStringLiteral("열 쌍(기본)")},
      {QStringLiteral("12신살 기준"), c.in.readings.starBasis == StarBasis::Day
                                          ? QStringLiteral("일지")
                                          : QStringLiteral("연지(기본)")},
  };
  double ry = y;
  const double lh = c.lineHeight(kBody);
  for (const auto &[k, v] : options) {
    c.text(QRectF(rightLeft, ry, 62, lh), k, kSmall, false, Qt::AlignLeft | Qt::AlignVCenter,
           kMuted);
    ry += c.text(QRectF(rightLeft + 62, ry, rightWidth - 62, lh), v, kBody);
  }
  c.line({rightLeft - 6, y}, {rightLeft - 6, std::max(ly, ry)}, kRule, 0.4);
  // The warnings (a clock time skipped or doubled, a pillar that hangs on minutes) across the page.
  y = std::max(ly, ry) + 1;
  for (const QString &s : lines.clockWarnings + c.in.notes.warnings)
    y += c.text(QRectF(kMargin, y, kWidth, c.lineHeight(kSmall)), s, kSmall, false,
                Qt::AlignLeft | Qt::AlignVCenter, kWarn);
  return y - top;
}

// A row of luck pillars (decades or years), rightmost first as the chart reads them.
struct LuckColumn {
  QString number; // the age or the year
  QString second; // the start year or the age
  Tganji pillar;
};
double luckGrid(Ctx &c, double y, const QString &first, const QString &second,
                const std::vector<LuckColumn> &cols, int framed) {
  const int n = static_cast<int>(cols.size());
  auto at = [&](int k) -> const LuckColumn & { return cols[static_cast<size_t>(n - 1 - k)]; };
  std::vector<GridRow> rows;
  GridRow a{first}, b{second}, g1{QStringLiteral("십신")}, g2{QStringLiteral("십신")},
      st{QStringLiteral("12운성")};
  a.head = true;
  for (int k = 0; k < n; ++k) {
    a.cells.push_back(at(k).number);
    b.cells.push_back(at(k).second);
    g1.cells.push_back(qs(at(k).pillar.gan.sipsinV));
    g2.cells.push_back(qs(at(k).pillar.ji.sipsinV));
    st.cells.push_back(qs(at(k).pillar.ji.unsungV));
  }
  rows = {a, b, g1};
  rows.push_back(GridRow{QStringLiteral("천간"), 22, [&](Ctx &cx, int k, const QRectF &r) {
                           cx.tile(r.adjusted(5, 2, -5, -1), at(k).pillar.gan, kLuckTile, false);
                         }});
  rows.push_back(GridRow{QStringLiteral("지지"), 22, [&](Ctx &cx, int k, const QRectF &r) {
                           cx.tile(r.adjusted(5, 1, -5, -2), at(k).pillar.ji, kLuckTile, false);
                         }});
  rows.push_back(g2);
  rows.push_back(st);
  return grid(c, y, 44, n, rows, framed >= 0 ? n - 1 - framed : -1);
}

// The ten decades with the age and the year each starts, today's framed.
double decadesBlock(Ctx &c, double y) {
  const double top = y;
  const Tpalja &ch = c.in.chart;
  y += section(c, y, QStringLiteral("대운"),
               QStringLiteral("대운수 %1 · %2 · 붉은 테두리: 지금")
                   .arg(ch.DaeunNo())
                   .arg(ch.direction() == 1 ? "순행" : "역행"));
  std::vector<LuckColumn> cols;
  for (int k = 0; k < 10; ++k) {
    const DecadeStart s = decadeStart(ch, k, c.in.readings.luckStart);
    cols.push_back({QStringLiteral("%1세").arg(s.age), QStringLiteral("%1년").arg(s.year),
                    ch.Daeun()[static_cast<size_t>(k)]});
  }
  y += luckGrid(c, y, QStringLiteral("대운수"), QStringLiteral("시작"), cols,
                currentLuckOf(ch, c.in.today.year(), c.in.readings.luckStart).decade);
  return y - top;
}

// The year pillar of a calendar year read against the chart (with the decade that holds it).
Tganji yearPillar(const Ctx &c, int32_t year, LuckDepth depth) {
  const int g = static_cast<int>(((year - 4) % 60 + 60) % 60);
  return readLuckPillar(c.in.chart.natal(), g, depth, decadeHolding(c, year));
}

// The ten years around now: four before this year, five after.
double yearsAroundBlock(Ctx &c, double y) {
  const double top = y;
  const int32_t now = c.in.today.year();
  y += section(c, y, QStringLiteral("세운 (올해 앞뒤 10년)"),
               QStringLiteral("붉은 테두리: %1년").arg(now));
  std::vector<LuckColumn> cols;
  for (int32_t year = now - 4; year <= now + 5; ++year)
    cols.push_back({QStringLiteral("%1").arg(year),
                    QStringLiteral("%1세").arg(year + 1 - c.in.chart.birth().year),
                    yearPillar(c, year, LuckDepth::Stage)});
  y += luckGrid(c, y, QStringLiteral("연도"), QStringLiteral("나이"), cols, 4);
  return y - top;
}

// ---- Page 2 ------------------------------------------------------------------------------

// 납음, 12신살 and 공망 of each pillar, and the two empty pairs.
double nabeumBlock(Ctx &c, double y) {
  const double top = y;
  const Tpalja &ch = c.in.chart;
  const int day = ch.ganjiAt(Position::Day), year = ch.ganjiAt(Position::Year);
  auto pair = [](const std::array<Branch, 2> &e) {
    return qs(arrJi[static_cast<size_t>(idx(e[0]))]) + qs(arrJi[static_cast<size_t>(idx(e[1]))]);
  };
  y += section(c, y, QStringLiteral("납음 · 12신살 · 공망"),
               QStringLiteral("공망: 일주 기준 %1 · 연주 기준 %2")
                   .arg(pair(gongmangOf(day)), pair(gongmangOf(year))));
  GridRow head{QString(), 0, nullptr, {}, true}, nabeum{QStringLiteral("납음")},
      stars{c.in.readings.starBasis == StarBasis::Day ? QStringLiteral("12신살(일지)")
                                                      : QStringLiteral("12신살(연지)")},
      empty{QStringLiteral("공망")};
  for (int i = 0; i < 4; ++i) {
    if (!pillarRead(c, i)) {
      head.cells.push_back(QString::fromUtf8(kPillarTitles[i]) + QStringLiteral(" (시간 모름)"));
      for (GridRow *r : {&nabeum, &stars, &empty}) r->cells.push_back(QStringLiteral("—"));
      continue;
    }
    const Tganji &p = pillar(c, i);
    const int g = ganjiIndexOf(p);
    const Branch b = branchOf(p);
    head.cells.push_back(QString::fromUtf8(kPillarTitles[i]) + ' ' + ganjiText(g));
    nabeum.cells.push_back(qs(nabeumOf(g)));
    stars.cells.push_back(starName(c, p));
    QStringList by;
    if (isEmptyIn(day, b)) by << QStringLiteral("일주 공망");
    if (isEmptyIn(year, b)) by << QStringLiteral("연주 공망");
    empty.cells.push_back(by.isEmpty() ? QStringLiteral("—") : by.join(QStringLiteral(", ")));
  }
  y += grid(c, y, 74, 4, {head, nabeum, stars, empty});
  return y - top;
}

// Every relation among the natal pillars, by the pair (or three) of pillars it joins.
double relationsBlock(Ctx &c, double y) {
  const double top = y;
  const Relations rs = relationsOf(c.in.chart.pillarIndexes(), c.in.readings);
  y += section(c, y, QStringLiteral("합충형파해 (기둥 사이)"));
  static constexpr std::pair<int, int> kPairs[] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
  std::vector<GridRow> rows;
  auto name = [](int s) { return QString::fromUtf8(kPillarTitles[s]).left(1); };
  for (const auto &[a, b] : kPairs) {
    QStringList words;
    for (const Relation &r : rs)
      if (r.count == 2 && r.at[0] == a && r.at[1] == b) words << relationText(r);
    rows.push_back(
        GridRow{name(a) + QStringLiteral("주 · ") + name(b) + QStringLiteral("주"),
                0,
                nullptr,
                {words.isEmpty() ? QStringLiteral("—") : words.join(QStringLiteral(" · "))}});
  }
  QStringList three;
  for (const Relation &r : rs)
    if (r.count == 3) {
      QStringList at;
      for (int i = 0; i < 3; ++i) at << name(r.at[static_cast<size_t>(i)]);
      three << relationText(r) + QStringLiteral(" (") + at.join(QChar(0xB7)) + ')';
    }
  rows.push_back(
      GridRow{QStringLiteral("세 기둥"),
              0,
              nullptr,
              {three.isEmpty() ? QStringLiteral("—") : three.join(QStringLiteral(" · "))}});
  // The six pairs in two columns (the hour's pairs left, the others right), the threes under them.
  const double labelWidth = 58, half = kWidth / 2;
  auto cell = [&](const GridRow &r, double x, double w, double yy, bool paint) {
    Ctx m{nullptr, c.in, c.family};
    Ctx &d = paint ? c : m;
    const double h =
        d.text(QRectF(x + labelWidth + 2, yy + 2, w - labelWidth - 6, c.lineHeight(kBody)),
               r.cells[0], kBody) +
        4;
    if (paint)
      c.text(QRectF(x + 2, yy, labelWidth - 4, h), r.label, kSmall, false,
             Qt::AlignLeft | Qt::AlignVCenter, kMuted);
    return h;
  };
  for (size_t i = 0; i < 3; ++i) {
    const double h = std::max(cell(rows[i], kMargin, half, y, false),
                              cell(rows[i + 3], kMargin + half, half, y, false));
    cell(rows[i], kMargin, half, y, true);
    cell(rows[i + 3], kMargin + half, half, y, true);
    c.line({kMargin, y + h}, {kMargin + kWidth, y + h}, kRule, 0.4);
    y += h;
  }
  c.line({kMargin + half, y - 3 * 0}, {kMargin + half, y}, kRule, 0.4);
  y += cell(rows[6], kMargin, kWidth, y, true);
  c.line({kMargin, y}, {kMargin + kWidth, y}, kRule, 0.4);
  return y - top;
}

// The balance of the elements and the ten-god groups with their numbers, and the score's parts.
double balanceBlock(Ctx &c, double y) {
  const double top = y;
  const Tpalja &ch = c.in.chart;
  const Balance b = balanceOf(ch.pillarIndexes());
  y += section(c, y, QStringLiteral("오행 · 십신의 균형"),
               QStringLiteral("점수 %1 · %2").arg(ch.TJumsu()).arg(qs(ch.GangYak())));
  const double barsWidth = 200, barsHeight = 76;
  if (c.p) {
    c.p->save();
    c.p->setFont(c.font(kSmall));
    paintBalance(*c.p, QRectF(kMargin, y, barsWidth, barsHeight), b);
    c.p->restore();
  }
  const double x = kMargin + barsWidth + 16, w = kWidth - barsWidth - 16;
  GridRow head{QString(), 0, nullptr, {}, true}, count{QStringLiteral("글자 수")},
      weighted{QStringLiteral("지장간 비중")}, gods{QString(), 0, nullptr, {}, true},
      godCount{QStringLiteral("글자 수")};
  for (size_t i = 0; i < 5; ++i) {
    head.cells.push_back(qs(kElementHangul[i]));
    count.cells.push_back(QString::number(b.elements[i]));
    weighted.cells.push_back(QString::number(b.weighted[i], 'f', 1));
    gods.cells.push_back(qs(kTenGodGroups[i]));
    godCount.cells.push_back(QString::number(b.tenGods[i]));
  }
  // The tables right of the bars.
  double ty = y;
  const double cw = (w - 70) / 5, lh = c.lineHeight(kBody) + 3;
  auto row = [&](const GridRow &r) {
    if (r.head) c.fill(QRectF(x, ty, w, lh), kHeadFill);
    c.text(QRectF(x + 2, ty, 66, lh), r.label, kSmall, false, Qt::AlignLeft | Qt::AlignVCenter,
           kMuted);
    for (int k = 0; k < 5; ++k)
      c.text(QRectF(x + 70 + k * cw, ty, cw, lh), r.cells[static_cast<size_t>(k)], kBody, r.head,
             Qt::AlignCenter);
    c.line({x, ty + lh}, {x + w, ty + lh}, kRule, 0.4);
    ty += lh;
  };
  row(head);
  row(count);
  row(weighted);
  row(gods);
  row(godCount);
  // The score's parts: every stem and branch but the day stem.
  static constexpr std::pair<const char *, int> kParts[] = {
      {"시간", 0}, {"월간", 2}, {"연간", 3}, {"시지", 4}, {"일지", 5}, {"월지", 6}, {"연지", 7}};
  QStringList parts;
  for (const auto &[name, at] : kParts) {
    const GanjiChar &g = at < 4 ? static_cast<const GanjiChar &>(ch.stemAt(at))
                                : static_cast<const GanjiChar &>(ch.branchAt(at - 4));
    parts << QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(name), qs(g.sipsinV)).arg(g.jumsu);
  }
  ty += 2;
  ty += c.text(QRectF(x, ty, w, c.lineHeight(kSmall)),
               QStringLiteral("점수 %1 = ").arg(ch.TJumsu()) + parts.join(QStringLiteral(" + ")),
               kSmall, false, Qt::AlignLeft | Qt::AlignVCenter, kMuted);
  return std::max(y + barsHeight, ty) - top;
}

// 태원, 명궁, 신궁 and the 소운 before the first decade.
double palacesBlock(Ctx &c, double y) {
  const double top = y;
  const Tpalja &ch = c.in.chart;
  const int month = ch.ganjiAt(Position::Month), year = ch.ganjiAt(Position::Year),
            hour = ch.ganjiAt(Position::Hour);
  const int palaces[3] = {taewonOf(month), myeonggungOf(year, month, hour),
                          singungOf(year, month, hour)};
  const char *names[3] = {"태원", "명궁", "신궁"};
  QStringList words;
  // 명궁 and 신궁 count from the hour: without it only the 태원.
  for (int i = 0; i < (ch.hourKnown() ? 3 : 1); ++i)
    words << QStringLiteral("%1 %2 (%3)")
                 .arg(QString::fromUtf8(names[i]), ganjiText(palaces[i]), qs(nabeumOf(palaces[i])));
  if (!ch.hourKnown()) words << QStringLiteral("명궁·신궁: 시간 모름");
  y += c.text(QRectF(kMargin + 2, y, kWidth - 4, c.lineHeight(kBody)),
              words.join(QStringLiteral("   ")), kBody, true) +
       2;
  const SowoonList sw = sowoonOf(ch);
  QStringList so;
  for (int i = 0; i < sw.count; ++i)
    so << QStringLiteral("%1세 %2")
              .arg(sw.items[static_cast<size_t>(i)].age)
              .arg(ganjiText(sw.items[static_cast<size_t>(i)].ganji));
  y += c.text(QRectF(kMargin + 2, y, kWidth - 4, c.lineHeight(kBody)),
              QStringLiteral("소운  ") +
                  (so.isEmpty() ? QStringLiteral("없음") : so.join(QStringLiteral(" · "))),
              kBody);
  return y - top;
}

// 사령, 격국, the 용신 hints (each named by its method), 삼재 and the common stars, a row each.
double hintsBlock(Ctx &c, double y) {
  const double top = y;
  y += section(c, y, QStringLiteral("사령 · 격국 · 용신 힌트 · 삼재 · 신살"),
               QStringLiteral("격국과 용신은 방법별 참고"));
  const double captionWidth = 96;
  for (const ReadingRow &r : readingRows(c.in.chart, c.in.today.year())) {
    const double h =
        c.text(QRectF(kMargin + captionWidth, y, kWidth - captionWidth - 4, c.lineHeight(kBody)),
               qs(r.text), kBody);
    c.text(QRectF(kMargin + 2, y, captionWidth - 6, c.lineHeight(kBody)), qs(r.caption), kBody,
           true, Qt::AlignLeft | Qt::AlignTop);
    y += h + 1;
  }
  return y - top;
}

// A luck pillar in full: 납음, 12신살, 공망, its stars and its relations with the chart.
QStringList luckLines(const Ctx &c, const Tganji &p) {
  const Tpalja &ch = c.in.chart;
  const int g = ganjiIndexOf(p);
  const Branch b = branchOf(p);
  const int day = ch.ganjiAt(Position::Day), year = ch.ganjiAt(Position::Year);
  QStringList out;
  out << QStringLiteral("천간 %1 %2 · 지지 %3 %4 · %5 · 납음 %6 · 12신살 %7%8")
             .arg(qs(p.gan.jaV), qs(p.gan.sipsinV), qs(p.ji.jaV), qs(p.ji.sipsinV),
                  qs(p.ji.unsungV), qs(nabeumOf(g)), starName(c, p),
                  isEmptyIn(day, b) || isEmptyIn(year, b) ? QStringLiteral(" · 공망") : QString());
  QStringList rel;
  for (const Relation &r : relationsOf(ch.pillarIndexes(), c.in.readings, g)) {
    QStringList at;
    for (int i = 0; i < r.count; ++i)
      if (r.at[static_cast<size_t>(i)] != kLuckSlot)
        at << QString::fromUtf8(kPillarTitles[r.at[static_cast<size_t>(i)]]).left(1);
    rel << relationText(r) + QStringLiteral("(") + at.join(QChar(0xB7)) + ')';
  }
  out << QStringLiteral("원국과: ") +
             (rel.isEmpty() ? QStringLiteral("없음") : rel.join(QStringLiteral(" · "))) +
             QStringLiteral("   신살: ") + joined(p.sinsal);
  return out;
}

// The chosen decade (else today's) in full with its ten years, and the chosen year (else this
// year, when it is one of them) in full with its months.
double chosenLuckBlock(Ctx &c, double y) {
  const double top = y;
  const Tpalja &ch = c.in.chart;
  const CurrentLuck now = currentLuckOf(ch, c.in.today.year(), c.in.readings.luckStart);
  const bool chosen = c.in.luck.years.has_value();
  const int decade = chosen ? c.in.luck.selection.decade : now.decade;
  if (decade < 0) return 0; // before the first decade or after the last: nothing to open
  const int year = chosen ? (c.in.luck.months ? c.in.luck.selection.year : -1)
                          : (now.decade == decade ? now.year : -1);
  const YearLuck years = yearLuck(ch, decade, year, c.in.readings.luckStart);
  const DecadeStart s = decadeStart(ch, decade, c.in.readings.luckStart);
  const Tganji &d = ch.Daeun()[static_cast<size_t>(decade)];
  y += section(c, y,
               QStringLiteral("%1 대운 %2 (%3세 ~ %4세, %5 ~ %6년)")
                   .arg(chosen ? QStringLiteral("고른") : QStringLiteral("지금의"), qs(d.StrGanji))
                   .arg(s.age)
                   .arg(s.age + 9)
                   .arg(s.year)
                   .arg(s.year + 9));
  for (const QString &l : luckLines(c, d))
    y += c.text(QRectF(kMargin + 2, y, kWidth - 4, c.lineHeight(kBody)), l, kBody);
  y += 3;
  // Its ten years when no year of it is open; an open year shows its months instead (the ten
  // years around now are on the first page).
  if (year < 0) {
    std::vector<LuckColumn> cols;
    for (int i = 0; i < 10; ++i)
      cols.push_back({QString::number(years.aSeunNo[static_cast<size_t>(i)]),
                      QStringLiteral("%1세").arg(years.aSeunAge[static_cast<size_t>(i)]),
                      years.Seun[static_cast<size_t>(i)]});
    y += luckGrid(c, y, QStringLiteral("연도"), QStringLiteral("나이"), cols, -1);
    return y - top;
  }
  y += 4;
  const Tganji &yp = years.Seun[static_cast<size_t>(year)];
  y += c.text(QRectF(kMargin, y, kWidth, c.lineHeight(kBody) + 2),
              QStringLiteral("%1 세운 %2 (%3년, %4세)")
                  .arg(chosen ? QStringLiteral("고른") : QStringLiteral("올해"), qs(yp.StrGanji))
                  .arg(years.aSeunNo[static_cast<size_t>(year)])
                  .arg(years.aSeunAge[static_cast<size_t>(year)]),
              kBody, true);
  for (const QString &l : luckLines(c, yp))
    y += c.text(QRectF(kMargin + 2, y, kWidth - 4, c.lineHeight(kBody)), l, kBody);
  y += 3;
  const MonthLuck months = monthLuck(ch, decade, year);
  std::vector<GridRow> rows;
  GridRow head{QStringLiteral("월"), 0, nullptr, {}, true}, g1{QStringLiteral("십신")},
      g2{QStringLiteral("십신")};
  // January on the right, as the chart reads.
  auto month = [&](int k) -> const Tganji & { return months.walun[static_cast<size_t>(11 - k)]; };
  for (int k = 0; k < 12; ++k) {
    head.cells.push_back(QStringLiteral("%1월").arg(12 - k));
    g1.cells.push_back(qs(month(k).gan.sipsinV));
    g2.cells.push_back(qs(month(k).ji.sipsinV));
  }
  rows = {head, g1};
  rows.push_back(GridRow{QStringLiteral("천간"), 22, [&](Ctx &cx, int k, const QRectF &r) {
                           cx.tile(r.adjusted(4, 2, -4, -1), month(k).gan, 13, false);
                         }});
  rows.push_back(GridRow{QStringLiteral("지지"), 22, [&](Ctx &cx, int k, const QRectF &r) {
                           cx.tile(r.adjusted(4, 1, -4, -2), month(k).ji, 13, false);
                         }});
  rows.push_back(g2);
  y += grid(c, y, 44, 12, rows);
  return y - top;
}

// Ruled lines for the counsellor's notes, to the bottom of the page.
double notesBlock(Ctx &c, double y) {
  const double top = y;
  // The consultations held, newest first, when they were asked for.
  if (!c.in.consultations.empty()) {
    y += section(c, y, QStringLiteral("상담 기록"));
    const double dayWidth = 80;
    for (const SheetConsultation &k : c.in.consultations) {
      if (y > kBottom - 4 * c.lineHeight(kBody)) break; // the rest would crowd out the notes
      const double h = c.text(
          QRectF(kMargin + dayWidth, y, kWidth - dayWidth - 4, c.lineHeight(kBody)), k.text, kBody);
      c.text(QRectF(kMargin + 2, y, dayWidth - 6, c.lineHeight(kBody)), k.day, kBody, true,
             Qt::AlignLeft | Qt::AlignTop);
      y += h + 2;
    }
    y += 6;
  }
  y += section(c, y, QStringLiteral("상담 메모"));
  const double step = 20;
  for (double ly = y + step; ly <= kBottom - 2; ly += step)
    c.line({kMargin, ly}, {kMargin + kWidth, ly}, kRule, 0.5);
  return std::max(kBottom - top, 3 * step);
}

// The blocks in order, each with the page it opens on. A reading added later is a function of the
// same shape and one more entry here.
struct Block {
  int page;
  double (*draw)(Ctx &, double y);
  bool fillsPage = false; // takes what is left of its page (at least its own height)
};
constexpr Block kBlocks[] = {
    {1, pillarsBlock}, {1, birthBlock},      {1, decadesBlock},     {1, yearsAroundBlock},
    {1, hintsBlock},   {2, nabeumBlock},     {2, relationsBlock},   {2, balanceBlock},
    {2, palacesBlock}, {2, chosenLuckBlock}, {2, notesBlock, true},
};

// The top of every page: the office and its contact, the title and the date it was made.
double pageHeader(Ctx &c, int page) {
  const double y = kMargin;
  const SheetHeader &h = c.in.header;
  const QString office = h.office.trimmed().isEmpty() ? QStringLiteral("다온") : h.office.trimmed();
  // The client on the left, the counsellor on the right.
  const double th = c.lineHeight(kTitle), left = kWidth * 0.62;
  const QString name = QString::fromStdString(c.in.request.Name).trimmed();
  const QString title =
      (name.isEmpty() ? QString() : name + QStringLiteral(" 님 ")) + QStringLiteral("감명지");
  double used = c.text(QRectF(kMargin, y, left, th), title, kTitle, true);
  const double titleWidth = QFontMetricsF(c.font(kTitle, true)).horizontalAdvance(title);
  if (titleWidth + 90 < left)
    c.text(QRectF(kMargin + titleWidth + 8, y, left - titleWidth - 8, th - 3),
           QStringLiteral("%1 · %2년생 · %3")
               .arg(qs(kSexNames[static_cast<size_t>(c.in.request.Sex)]))
               .arg(c.in.chart.birth().year)
               .arg(page == 1 ? QStringLiteral("원국과 운") : QStringLiteral("풀이")),
           kSmall, false, Qt::AlignLeft | Qt::AlignBottom, kMuted);
  const double lh = c.lineHeight(kBody);
  double right = c.text(QRectF(kMargin + left, y - 2, kWidth - left, lh), office, kBody, true,
                        Qt::AlignRight | Qt::AlignVCenter);
  if (!h.contact.trimmed().isEmpty())
    right += c.text(QRectF(kMargin + left, y - 2 + right, kWidth - left, c.lineHeight(kSmall)),
                    h.contact.trimmed(), kSmall, false, Qt::AlignRight | Qt::AlignVCenter, kMuted);
  used = std::max(used, right - 2) + 3;
  c.line({kMargin, y + used}, {kMargin + kWidth, y + used}, kInk, 1.2);
  return y + used + 7;
}

void pageFooter(Ctx &c, int page) {
  c.text(QRectF(kMargin, kPageHeight - kMargin - kFooter + 4, kWidth, kFooter),
         QStringLiteral("%1 작성 · 다온").arg(c.in.today.toString(QStringLiteral("yyyy-MM-dd"))),
         kSmall, false, Qt::AlignLeft | Qt::AlignVCenter, kMuted);
  c.text(QRectF(kMargin, kPageHeight - kMargin - kFooter + 4, kWidth, kFooter),
         QStringLiteral("%1 / %2").arg(page).arg(c.pages), kSmall, false,
         Qt::AlignRight | Qt::AlignVCenter, kMuted);
}

// Lays the blocks out; with a painter, paints them, calling `newPage` between pages. Returns the
// number of pages.
int layOut(Ctx &c, const std::function<void()> &newPage) {
  int page = 1;
  auto begin = [&](int next) {
    if (c.p) {
      pageFooter(c, page);
      newPage();
    }
    page = next;
  };
  double y = pageHeader(c, page);
  for (const Block &b : kBlocks) {
    Ctx measure{nullptr, c.in, c.family, c.pages};
    const double h = b.fillsPage ? 90 : b.draw(measure, y);
    if (h <= 0) continue;
    if (b.page > page || y + h > kBottom) {
      begin(std::max(page + 1, b.page));
      y = pageHeader(c, page);
    }
    y += b.draw(c, y) + kGap;
  }
  if (c.p) pageFooter(c, page);
  return page;
}

} // namespace

DecadeStart decadeStart(const Tpalja &chart, int k, LuckStartRule rule) {
  return {decadeStartYear(chart, k, rule), chart.aDaeunNo()[static_cast<size_t>(k)]};
}

QString sheetTitle(const ChartRequest &request, const Tpalja &chart) {
  const QString name = QString::fromStdString(request.Name).trimmed();
  const QString date = dateText(chart.birth());
  return name.isEmpty() ? date + QStringLiteral(" 감명지")
                        : name + ' ' + date + QStringLiteral(" 감명지");
}

QString sheetFileName(const ChartRequest &request, const Tpalja &chart) {
  QString name = QString::fromStdString(request.Name).trimmed();
  // Nothing that a file name may not hold, nor a way out of the folder.
  for (QChar &ch : name)
    if (ch == '/' || ch == '\\' || ch == ':' || ch == '*' || ch == '?' || ch == '"' || ch == '<' ||
        ch == '>' || ch == '|' || ch.isSpace() || ch.category() == QChar::Other_Control)
      ch = '_';
  while (name.startsWith('.')) name.remove(0, 1);
  const QString date = dateText(chart.birth());
  return (name.isEmpty() ? QString() : name + '_') + date + QStringLiteral("_감명지.pdf");
}

int sheetPageCount(const SheetInput &in) {
  Ctx c{nullptr, in, sheetFontFamily()};
  return layOut(c, [] {});
}

void paintSheet(QPainter &p, QPagedPaintDevice &device, const QRectF &pageRect,
                const SheetInput &in) {
  Ctx c{&p, in, sheetFontFamily()};
  c.pages = sheetPageCount(in);
  const double unit = std::min(pageRect.width() / kPageWidth, pageRect.height() / kPageHeight);
  auto frame = [&] {
    p.resetTransform();
    p.translate(pageRect.topLeft());
    p.scale(unit, unit);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(0, 0, kPageWidth, kPageHeight), Qt::white);
  };
  frame();
  layOut(c, [&] {
    device.newPage();
    frame();
  });
}

QByteArray sheetPdf(const SheetInput &in) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter pdf(&buffer);
  pdf.setTitle(sheetTitle(in.request, in.chart));
  pdf.setCreator(QStringLiteral("다온"));
  pdf.setPageSize(QPageSize(QPageSize::A4));
  pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
  pdf.setResolution(72);
  {
    QPainter p(&pdf); // the document is written out when the painter ends
    paintSheet(p, pdf, QRectF(0, 0, kPageWidth, kPageHeight), in);
  }
  return out;
}

} // namespace daon
