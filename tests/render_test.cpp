// The chart's drawing without widgets: golden SVGs of a few charts, compared by content (each
// element, its attributes and its text; coordinates within a pixel), and the files a user gets.
// DAON_UPDATE_GOLDEN=1 writes the goldens anew; committing them is the deliberate step.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <cmath>
#include <optional>

#include "ganji/hints.hpp"
#include "ganji/request.hpp"
#include "render/chartimage.hpp"
#include "render/sheet.hpp"
#include "render/sheetfont.hpp"

using namespace daon;

namespace {

const QString kGolden = QStringLiteral(DAON_TEST_DATA "/golden/");

struct Element {
  QString name;
  QXmlStreamAttributes attributes;
  QString text;
};

std::vector<Element> elementsOf(const QByteArray &svg) {
  std::vector<Element> out;
  QXmlStreamReader x(svg);
  while (!x.atEnd()) {
    const auto t = x.readNext();
    if (t == QXmlStreamReader::StartElement)
      out.push_back({x.name().toString(), x.attributes(), {}});
    else if (t == QXmlStreamReader::Characters && !x.isWhitespace() && !out.empty())
      out.back().text += x.text().toString();
  }
  EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
  return out;
}

// Numbers (alone or in lists such as a transform or a path) may differ by less than a pixel.
bool sameValue(const QString &a, const QString &b) {
  if (a == b) return true;
  static const QRegularExpression number(QStringLiteral("-?\\d+(\\.\\d+)?(e-?\\d+)?"));
  QString restA = a, restB = b;
  restA.replace(number, QStringLiteral("#"));
  restB.replace(number, QStringLiteral("#"));
  if (restA != restB) return false;
  auto values = [&](const QString &s) {
    std::vector<double> v;
    for (auto it = number.globalMatch(s); it.hasNext();)
      v.push_back(it.next().captured().toDouble());
    return v;
  };
  const auto va = values(a), vb = values(b);
  for (size_t i = 0; i < va.size(); ++i)
    if (std::abs(va[i] - vb[i]) > 1.0) return false;
  return true;
}

// Empty when the two SVGs draw the same; else the first difference.
std::string difference(const QByteArray &want, const QByteArray &got) {
  const auto a = elementsOf(want), b = elementsOf(got);
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    const std::string at = "element " + std::to_string(i) + " <" + a[i].name.toStdString() + ">";
    if (a[i].name != b[i].name) return at + " is <" + b[i].name.toStdString() + ">";
    if (a[i].text != b[i].text)
      return at + " says \"" + b[i].text.toStdString() + "\", not \"" + a[i].text.toStdString() +
             "\"";
    if (a[i].attributes.size() != b[i].attributes.size()) return at + ": other attributes";
    for (const auto &attr : a[i].attributes)
      if (!sameValue(attr.value().toString(),
                     b[i].attributes.value(attr.qualifiedName().toString()).toString()))
        return at + " " + attr.qualifiedName().toString().toStdString() + "=\"" +
               b[i].attributes.value(attr.qualifiedName().toString()).toString().toStdString() +
               "\", not \"" + attr.value().toString().toStdString() + "\"";
  }
  if (a.size() != b.size())
    return std::to_string(b.size()) + " elements, not " + std::to_string(a.size());
  return {};
}

struct Chart {
  ChartRequest request;
  Tpalja chart;
};

Chart chartOf(const char *name, const char *birth, int sex, const Sky &sky = meanSky()) {
  ChartRequest r;
  r.Name = name;
  r.Birth = birth;
  r.Sex = static_cast<int16_t>(sex);
  const ValidRequest valid = validateRequest(r, sky);
  return {valid.request(), makePalja(valid)};
}

// What a poppler tool (pdftotext, pdfinfo) prints for a PDF; nothing when the tool is missing.
std::optional<QString> popplerOut(const char *tool, const QByteArray &pdf) {
  QTemporaryDir dir;
  QFile f(dir.filePath("chart.pdf"));
  if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size()) return std::nullopt;
  f.close();
  QStringList args{f.fileName()};
  if (QLatin1String(tool) == QLatin1String("pdftotext")) args << "-";
  QProcess p;
  p.start(tool, args);
  if (!p.waitForStarted()) return std::nullopt;
  p.waitForFinished();
  return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(ChartDrawing, GoldenSvgs) {
  // The age line counts from a fixed year, so that the goldens hold in every year.
  const SceneOptions fixed{2026, false, true, {}};
  struct Case {
    const char *file, *name, *birth;
    int sex;
    LuckSelection luck;
    bool notes = false; // with the warnings of a 30-minute uncertainty
  };
  const Case cases[] = {
      {"natal-199001011200.svg", "홍길동", "199001011200", 1, {}},
      {"warnings-202402041729.svg", "", "202402041729", 1, {}, true},
      // A decade whose stars fill its box: every one shows.
      {"decade9-198010100700.svg", "", "198010100700", 0, {9, -1}},
      {"year-199001011200.svg", "<b>굵게</b>", "199001011200", 1, {3, 5}},
  };
  const bool update = qEnvironmentVariableIsSet("DAON_UPDATE_GOLDEN");
  for (const Case &k : cases) {
    const Chart c = chartOf(k.name, k.birth, k.sex);
    SceneOptions options = fixed;
    if (k.notes) options.notes = chartNotes(c.chart, meanSky(), nullptr, 30);
    const QByteArray svg =
        sceneSvg(ChartScene(c.request, c.chart, selectLuck(c.chart, k.luck), options));
    QFile file(kGolden + k.file);
    if (update) {
      ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << k.file;
      file.write(svg);
      continue;
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << k.file << ": DAON_UPDATE_GOLDEN=1 makes it";
    EXPECT_EQ(difference(file.readAll(), svg), "") << k.file;
  }
}

TEST(ChartDrawing, TheComparisonSeesAChange) {
  const Chart c = chartOf("", "199001011200", 1);
  const SceneOptions fixed{2026, false, true, {}};
  const QByteArray a = sceneSvg(ChartScene(c.request, c.chart, {}, fixed));
  EXPECT_EQ(difference(a, a), "");
  const Chart other = chartOf("", "199001021200", 1);
  EXPECT_NE(difference(a, sceneSvg(ChartScene(other.request, other.chart, {}, fixed))), "");
  QByteArray moved = a;
  moved.replace("x=\"10\"", "x=\"14\"");
  EXPECT_NE(difference(a, moved), "");
}

TEST(ChartDrawing, EveryStarShowsAndTheChartGrowsForThem) {
  const SceneOptions fixed{2026, false, true, {}};
  const Chart c = chartOf("", "198010100700", 0);
  const ChartScene decade(c.request, c.chart, selectLuck(c.chart, {9, -1}), fixed);
  EXPECT_EQ(decade.stars(kDecadeColumn).lines, (QStringList{"공망", "도화", "월덕", "천덕"}));
  // The grid layout (752, and 13 for the decades' start years), the band of the birth moment over
  // it and the readings panel under it.
  constexpr double kGrid = 752 + 13;
  EXPECT_EQ(decade.size(), QSizeF(324, kGrid + decade.warningBand().height() + 6 +
                                           decade.readingsPanel().height()));
  // A pillar with more stars than a box of four holds: every box grows, and the chart with it.
  for (int day = 0; day < 400; ++day) {
    const QDate d = QDate(1990, 1, 1).addDays(day);
    const Chart k = chartOf("", qPrintable(d.toString("yyyyMMdd") + "1200"), 1);
    const ChartScene s(k.request, k.chart, selectLuck(k.chart, {0, 0}), fixed);
    qsizetype most = 0;
    for (int col = 0; col < 6; ++col) most = std::max(most, s.stars(col).lines.size());
    if (most <= 4) continue;
    for (int col = 0; col < 6; ++col) EXPECT_GE(s.stars(col).rect.height(), 4 + 16 * most);
    EXPECT_EQ(s.size().height(), kGrid + s.warningBand().height() + 16 * most + 4 - 70 + 6 +
                                     s.readingsPanel().height());
    return;
  }
  FAIL() << "no chart with five stars in a pillar";
}

// Under the header, where the birth moment comes from: the clock as entered and the Korean instant,
// each correction, the moment of the day and hour pillars, the exact luck start, the terms around.
TEST(ChartDrawing, TheBirthMomentIsShown) {
  ChartRequest r;
  r.Birth = "199001011200";
  r.Sex = 1;
  r.Dosi = 1; // 서울(-2)
  const ValidRequest valid = validateRequest(r);
  const Tpalja chart = makePalja(valid);
  const ChartScene scene(valid.request(), chart, {}, SceneOptions{2026, false, true, {}});
  EXPECT_EQ(scene.birthInfo(),
            (QStringList{"입력 1990-01-01 12:00 KST · 한국시 12:00", "보정 출생 지역 서울(-2) -2분",
                         "보정 동경135 기준 적용 -30분", "일·시주 기준 1990-01-01 11:28",
                         "정확한 대운 시작 1998-04-29 (8년 3개월 27일 18시간)",
                         "절입 대설 12-07 12:25 ~ 소한 01-05 23:38"}))
      << scene.birthInfo().join('|').toStdString();
}

TEST(ChartDrawing, FilesShowTheChartOnly) {
  const Chart c = chartOf("홍길동", "199001011200", 1);
  const SelectedLuck luck = selectLuck(c.chart, {3, 5});
  const QImage image = chartImage(c.request, c.chart, luck, 2);
  EXPECT_EQ(image.size(), (fileScene(c.request, c.chart, luck).size() * 2).toSize());
  EXPECT_EQ(image.width(), 648);
  const QByteArray svg = chartSvg(c.request, c.chart, luck);
  QString text;
  for (const auto &e : elementsOf(svg)) text += e.text + ' ';
  EXPECT_TRUE(text.contains("홍길동(남)"));
  EXPECT_TRUE(text.contains("신살"));
  EXPECT_FALSE(text.contains("저장")); // the window's button is not in a file

  // A PDF page with the chart's texts, as a PDF reader extracts them.
  const QByteArray pdf = chartPdf(c.request, c.chart, luck);
  ASSERT_TRUE(pdf.startsWith("%PDF"));
  const std::optional<QString> words = popplerOut("pdftotext", pdf);
  if (!words) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  const QString &extracted = *words;
  EXPECT_TRUE(extracted.contains("홍길동")) << extracted.toStdString();
  EXPECT_TRUE(extracted.contains("일주"));
}

// The readings panel under the chart, read off a chart worked by hand: 甲午 丙寅 丙子 己巳 (hour
// first), a man born 1990-01-01 12:00.
TEST(ChartDrawing, TheReadingsPanelAndItsBalance) {
  const Chart c = chartOf("홍길동", "199001011200", 1);
  SceneOptions options{2026, false, true, {}};
  const ChartScene byYear(c.request, c.chart, {}, options);
  const QStringList &lines = byYear.readingLines();
  ASSERT_GE(lines.size(), 6);
  EXPECT_EQ(lines[0], "납음  시 사중금 · 일 노중화 · 월 간하수 · 연 대림목");
  // From the year's 巳 (巳酉丑: 지살 巳, 겁살 寅), then from the day's 寅 (寅午戌: 지살 寅).
  EXPECT_EQ(lines[1], "12신살(연지)  시 연살 · 일 겁살 · 월 육해 · 연 지살");
  options.readings.starBasis = StarBasis::Day;
  EXPECT_EQ(ChartScene(c.request, c.chart, {}, options).readingLines()[1],
            "12신살(일지)  시 장성 · 일 지살 · 월 재살 · 연 망신");
  EXPECT_TRUE(lines.join('|').contains("태원 丁卯 · 명궁 ")) << lines.join('|').toStdString();
  // 사령, 격국 and the hints (docs/readings.md): 子月 past 壬's ten days is 癸's; 子 is a 왕지, its
  // main stem 癸 over 丙 is 정관; 조후 of 丙 in 子月 壬 戊 己; 巳 (巳酉丑) has its 삼재 in 亥子丑;
  // the hour's 甲 is a 현침.
  const QString all = lines.join('|');
  for (const char *row :
       {"|사령  癸 (정기) · 子월 절입 후 24일", "|격국  정관격 (子午卯酉 월은 본기)",
        "|용신 힌트(조후)  壬 戊 己 · ", "|삼재  亥子丑년", "|신살  시甲 현침(글자)"})
    EXPECT_TRUE(all.contains(QString::fromUtf8(row))) << row << "\n" << all.toStdString();

  // The bars: 화 four characters high in the fire colour, 수 one in black, nothing above it.
  const QImage image = sceneImage(byYear, 1, Qt::white);
  const QRectF bars = byYear.balanceBars();
  const double slot = bars.width() / 5, bottom = bars.bottom() - 13,
               unit = (bottom - bars.top() - 13) / 8;
  auto at = [&](int element, double units) {
    return image.pixelColor(static_cast<int>(bars.left() + slot * (element + 0.5)),
                            static_cast<int>(bottom - unit * units));
  };
  EXPECT_EQ(byYear.balance().elements, (std::array<int8_t, 5>{2, 4, 1, 0, 1}));
  EXPECT_EQ(at(1, 3.5), QColor(0xFF, 0x45, 0x00));
  EXPECT_EQ(at(4, 0.5), QColor(Qt::black));
  EXPECT_NE(at(4, 1.6), QColor(Qt::black));

  // Today's decade is framed: the one whose years hold the year given.
  const CurrentLuck now = currentLuckOf(c.chart, 2026);
  EXPECT_EQ(byYear.currentDecade(), now.decade);
  EXPECT_EQ(byYear.currentYearCell(), -1); // no decade chosen, no years shown
  // Each decade's start year under its 대운수; on the exact start (1998-04-29) a year later, and
  // today's decade is framed by the same rule.
  EXPECT_EQ(byYear.decadeStartCell(0).text, "1997");
  EXPECT_EQ(byYear.decadeStartCell(9).text, "2087");
  EXPECT_TRUE(byYear.decadeStartCell(0).rect.top() >=
              byYear.luckCell(LuckBlock::Decades, LuckRow::Number, 0).rect.bottom());
  EXPECT_TRUE(byYear.decadeStartCell(0).rect.bottom() <=
              byYear.luckCell(LuckBlock::Decades, LuckRow::StemTenGod, 0).rect.top());
  SceneOptions exact = options;
  exact.readings.luckStart = LuckStartRule::Exact;
  exact.currentYear =
      2027; // the last year of the third decade exactly, the first of the fourth by age
  const ChartScene byExact(c.request, c.chart, {}, exact);
  EXPECT_EQ(byExact.decadeStartCell(0).text, "1998");
  EXPECT_EQ(byExact.currentDecade(), 2);
  exact.readings.luckStart = LuckStartRule::Age;
  EXPECT_EQ(ChartScene(c.request, c.chart, {}, exact).currentDecade(), 3);

  // The page to print: one A4 page holding the chart and the readings.
  const QByteArray pdf = chartPrintPdf(fileScene(c.request, c.chart, {}), "다온");
  const std::optional<QString> info = popplerOut("pdfinfo", pdf);
  if (!info) GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
  EXPECT_TRUE(info->contains("595 x 842 pts (A4)")) << info->toStdString();
  EXPECT_TRUE(info->contains(QRegularExpression("Pages:\\s+1\\b")));
  const QString extracted = popplerOut("pdftotext", pdf).value_or(QString());
  EXPECT_TRUE(extracted.contains("홍길동"));
  EXPECT_TRUE(extracted.contains("사중금")) << extracted.toStdString();
}

// ---- The 감명지 ----------------------------------------------------------------------------

namespace {

// The font sizes (points) of every text a PDF of Qt's sets: the "Tf" of its content streams.
std::vector<double> fontSizesOf(const QByteArray &pdf) {
  std::vector<double> out;
  static const QRegularExpression tf(QStringLiteral("([0-9.]+) Tf"));
  qsizetype at = 0;
  while ((at = pdf.indexOf("stream\n", at)) >= 0) {
    const qsizetype begin = at + 7, end = pdf.indexOf("endstream", begin);
    if (end < 0) break;
    at = end;
    if (pdf.at(begin) != '\x78') continue; // not a zlib stream (a font's own data)
    // Qt's streams are zlib streams; qUncompress wants their length first (a hint: it grows).
    QByteArray z(4, '\0');
    z[1] = 0x10; // 1 MiB
    const QByteArray text = qUncompress(z + pdf.mid(begin, end - begin));
    for (auto it = tf.globalMatch(QString::fromLatin1(text)); it.hasNext();)
      out.push_back(it.next().captured(1).toDouble());
  }
  return out;
}

// pdftotext of one page (1-based), raw order.
std::optional<QString> pageText(const QByteArray &pdf, int page) {
  QTemporaryDir dir;
  QFile f(dir.filePath("sheet.pdf"));
  if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size()) return std::nullopt;
  f.close();
  QProcess p;
  p.start("pdftotext",
          {"-f", QString::number(page), "-l", QString::number(page), f.fileName(), "-"});
  if (!p.waitForStarted()) return std::nullopt;
  p.waitForFinished();
  return QString::fromUtf8(p.readAllStandardOutput());
}

struct SheetCase {
  const char *golden, *name, *birth;
  int sex, yaja, region;
  LuckSelection luck;
  SheetHeader header;
};

QByteArray sheetOf(const SheetCase &k, Chart &c) {
  const SelectedLuck luck = selectLuck(c.chart, k.luck);
  return sheetPdf(SheetInput{c.request, c.chart, luck, {}, {}, k.header, QDate(2026, 6, 1)});
}

Chart chartOf(const SheetCase &k) {
  ChartRequest r;
  r.Name = k.name;
  r.Birth = k.birth;
  r.Sex = static_cast<int16_t>(k.sex);
  r.Yaja = static_cast<int16_t>(k.yaja);
  r.Dosi = k.region;
  const ValidRequest valid = validateRequest(r);
  return {valid.request(), makePalja(valid)};
}

const SheetCase kSheets[] = {
    // Busan 1987: no decade chosen, today's decade and year open on page 2.
    {"sheet-198703141030",
     "김수연",
     "198703141030",
     0,
     0,
     2,
     {},
     {"다온 명리상담실", "051-000-0000"}},
    // Seoul 1952 at 23:40 with the late Rat hour rule, decade 3 and its year 5 chosen.
    {"sheet-195205052340", "박영호", "195205052340", 1, 1, 1, {3, 5}, {}},
};

} // namespace

// Each sheet against its golden pages, by their text as a PDF reader extracts it (the date fixed,
// so that they hold in every year): what is on each page, in its order.
// DAON_UPDATE_GOLDEN=1 writes them anew.
TEST(Sheet, GoldenPages) {
  ASSERT_TRUE(sheetFontEmbedded()) << "fonts-noto-cjk is not installed";
  for (const SheetCase &k : kSheets) {
    Chart c = chartOf(k);
    const QByteArray pdf = sheetOf(k, c);
    if (!pageText(pdf, 1)) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    for (int page = 1; page <= 3; ++page) {
      const QString text = *pageText(pdf, page);
      const QString file = kGolden + QStringLiteral("%1-p%2.txt").arg(k.golden).arg(page);
      if (qEnvironmentVariableIsSet("DAON_UPDATE_GOLDEN")) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text.toUtf8());
        continue;
      }
      QFile in(file);
      ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
      EXPECT_EQ(text, QString::fromUtf8(in.readAll())) << file.toStdString();
    }
  }
}

// The facts of the page a client gets: three A4 pages (the chart, its readings, a page of notes),
// one embedded font, nothing under 9 pt, every block in its place, the header and the title, and
// the real ideographs when copied.
TEST(Sheet, LayoutFontsAndText) {
  const SheetCase &k = kSheets[0];
  Chart c = chartOf(k);
  const QByteArray pdf = sheetOf(k, c);
  ASSERT_TRUE(pdf.startsWith("%PDF"));
  const std::vector<double> sizes = fontSizesOf(pdf);
  ASSERT_FALSE(sizes.empty());
  EXPECT_GE(*std::min_element(sizes.begin(), sizes.end()), 9.0);
  const std::optional<QString> info = popplerOut("pdfinfo", pdf);
  if (!info) GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
  EXPECT_TRUE(info->contains("595 x 842 pts (A4)")) << info->toStdString();
  EXPECT_TRUE(info->contains(QRegularExpression("Pages:\\s+3\\b"))) << info->toStdString();
  EXPECT_TRUE(info->contains(QRegularExpression("Title:\\s+김수연 1987-03-14 감명지")));
  // One font, embedded, in its two weights.
  const QString fonts = popplerOut("pdffonts", pdf).value_or(QString());
  const QStringList rows = fonts.split('\n', Qt::SkipEmptyParts).mid(2);
  ASSERT_FALSE(rows.isEmpty()) << fonts.toStdString();
  for (const QString &row : rows) {
    EXPECT_TRUE(row.startsWith("DaonSheetSans-")) << row.toStdString();
    EXPECT_TRUE(row.contains(QRegularExpression("\\byes\\s+(yes|no)\\s+yes\\b")))
        << row.toStdString(); // embedded, with its map back to text
  }
  const QString one = pageText(pdf, 1).value_or(QString()), two = pageText(pdf, 2).value_or(""),
                three = pageText(pdf, 3).value_or("");
  for (const char *block :
       {"다온 명리상담실", "051-000-0000", "김수연 님", "감명지", "원국", "지장간", "12운성",
        "신살", "출생 정보와 보정", "보정 출생 지역 부산(+6) +6분", "적용한 설정", "연해자평식",
        "적용안함", "표준시", "평균(기본)", "대운", "2023년", "세운 (올해 앞뒤 10년)"})
    EXPECT_TRUE(one.contains(QString::fromUtf8(block))) << block;
  for (const char *block :
       {"납음", "12신살(연지)", "공망", "합충형파해", "오행", "지장간 비중", "태원", "명궁", "신궁",
        "소운", "사령", "격국", "용신 힌트(억부)", "용신 힌트(조후)", "삼재", "지금의 대운 丁未",
        "올해 세운 丙午", "12월"})
    EXPECT_TRUE(two.contains(QString::fromUtf8(block))) << block;
  EXPECT_TRUE(three.contains(QString::fromUtf8("상담 메모")));
  EXPECT_TRUE(one.contains(QRegularExpression("1\\s*/\\s*3")));
  EXPECT_TRUE(two.contains(QRegularExpression("2\\s*/\\s*3")));
  // Copied or extracted, the branches and stems are the ideographs, never the radicals that look
  // like them.
  for (const char *real : {"子", "巳", "辰", "乙", "己", "辛", "酉"})
    EXPECT_TRUE((one + two).contains(QString::fromUtf8(real))) << real;
  for (const char *radical : {"⼦", "⺒", "⾠", "⼄", "⼰", "⾟", "⾣"})
    EXPECT_FALSE((one + two).contains(QString::fromUtf8(radical))) << radical;
}

// Latin, digits and punctuation copy as written too: the face's own substitutions ('locl' for
// digits after a letter, 'liga' for fi) would put glyphs no code point names on the page.
TEST(Sheet, LatinDigitsAndPunctuationCopyAsWritten) {
  ChartRequest r;
  r.Name = "Jane Griffin";
  r.Birth = "199007150630";
  r.Zone = "America/Los_Angeles";
  r.Longitude = -118.24;
  const ValidRequest valid = validateRequest(r);
  const Tpalja chart = makePalja(valid);
  const QByteArray pdf = sheetPdf(SheetInput{valid.request(),
                                             chart,
                                             {},
                                             {},
                                             {},
                                             {"Office (fi) 1-2", "+82-10-0000-0000"},
                                             QDate(2026, 6, 1)});
  const std::optional<QString> one = pageText(pdf, 1);
  if (!one) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  for (const char *what : {"Jane Griffin 님 감명지", "Office (fi) 1-2", "+82-10-0000-0000",
                           "보정 서머타임 (PDT) -60분", "(UTC-08:00)", "America/Los_Angeles"})
    EXPECT_TRUE(one->contains(QString::fromUtf8(what))) << what << "\n" << one->toStdString();
}

// The font the sheet embeds: the KR face, renamed, whose map no longer gives an ideograph's glyph
// to the radical that looks like it; a radical drawn with a glyph of its own keeps it.
TEST(Sheet, TheFontMapsEachGlyphOnce) {
  QFile file(QStringLiteral(DAON_SHEET_FONT_REGULAR));
  if (!file.open(QIODevice::ReadOnly)) GTEST_SKIP() << "fonts-noto-cjk is not installed";
  const QByteArray ttc = file.readAll();
  EXPECT_FALSE(sheetFace(ttc, "NoSuchFace", "X", "Regular"));
  EXPECT_FALSE(sheetFace(QByteArray("ttcf\0\0\0\0\0\0\0\x05", 12), "NotoSansCJKkr-Regular", "X",
                         "Regular")); // cut short: no face, no crash
  const std::optional<QByteArray> face =
      sheetFace(ttc, "NotoSansCJKkr-Regular", "Daon Sheet Sans", "Regular");
  ASSERT_TRUE(face);
  for (const char32_t ideograph : {U'子', U'巳', U'辰', U'乙', U'己', U'辛', U'酉', U'가'})
    EXPECT_NE(glyphOfCodePoint(*face, ideograph), 0u) << static_cast<int>(ideograph);
  for (const char32_t radical : {U'⼦', U'⺒', U'⾠', U'⼄', U'⼰', U'⾟', U'⾣'})
    EXPECT_EQ(glyphOfCodePoint(*face, radical), 0u) << static_cast<int>(radical);
}

TEST(Sheet, FileNameAndTitle) {
  const Chart c = chartOf("김수연", "198703141030", 0);
  EXPECT_EQ(sheetFileName(c.request, c.chart), "김수연_1987-03-14_감명지.pdf");
  EXPECT_EQ(sheetTitle(c.request, c.chart), "김수연 1987-03-14 감명지");
  const struct {
    const char *name, *file;
  } cases[] = {{"", "1987-03-14_감명지.pdf"},
               {"../../etc/x", "_.._etc_x_1987-03-14_감명지.pdf"},
               {"홍 길동", "홍_길동_1987-03-14_감명지.pdf"},
               {"a:b*c?", "a_b_c__1987-03-14_감명지.pdf"}};
  for (const auto &k : cases) {
    ChartRequest r = c.request;
    r.Name = k.name;
    const QString name = sheetFileName(r, c.chart);
    EXPECT_EQ(name, QString::fromUtf8(k.file)) << k.name;
    EXPECT_EQ(QFileInfo(name).fileName(), name) << k.name; // never a folder of its own
  }
  ChartRequest unnamed = c.request;
  unnamed.Name.clear();
  EXPECT_EQ(sheetTitle(unnamed, c.chart), "1987-03-14 감명지");
}

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// A birth without its hour on the sheet: the hour column says so and holds nothing, 명궁 and
// 신궁 (which count from the hour) are left out, and no star or 격국 reads a pillar there is not.
TEST(Sheet, ABirthWithoutItsHour) {
  Chart c = chartOf("김수연", "19870314", 0);
  ASSERT_FALSE(c.chart.hourKnown());
  const QByteArray pdf =
      sheetPdf(SheetInput{c.request, c.chart, {}, {}, {}, {}, QDate(2026, 6, 1)});
  const std::optional<QString> one = pageText(pdf, 1);
  if (!one) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  const QString two = pageText(pdf, 2).value_or(QString());
  EXPECT_TRUE(one->contains(QString::fromUtf8("시주 (시간 모름)"))) << one->toStdString();
  EXPECT_TRUE(two.contains(QString::fromUtf8("시주 (시간 모름)"))) << two.toStdString();
  EXPECT_TRUE(two.contains(QString::fromUtf8("명궁·신궁: 시간 모름"))) << two.toStdString();
  for (const CommonStarHit &h : commonStarsOf(c.chart))
    EXPECT_NE(h.at, Position::Hour) << commonStarName(h.star);
}

// The consultations asked for stand on the notes page, newest first, above its ruled lines.
TEST(Sheet, TheConsultationsOnTheNotesPage) {
  Chart c = chartOf("김수연", "198703141030", 0);
  SheetInput in{c.request, c.chart, {}, {}, {}, {}, QDate(2026, 6, 1)};
  in.consultations = {{"2026-05-02", "이직 상담: 하반기 권함"}, {"2025-11-20", "첫 상담"}};
  const QByteArray pdf = sheetPdf(in);
  const std::optional<QString> three = pageText(pdf, 3);
  if (!three) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  const qsizetype newest = three->indexOf(QString::fromUtf8("이직 상담: 하반기 권함"));
  const qsizetype oldest = three->indexOf(QString::fromUtf8("첫 상담"));
  EXPECT_GE(newest, 0) << three->toStdString();
  EXPECT_GT(oldest, newest);
  EXPECT_LT(three->indexOf(QString::fromUtf8("상담 기록")), newest);
  EXPECT_GT(three->indexOf(QString::fromUtf8("상담 메모")), oldest);
}
