// The flows a user performs in the two windows, without a display (QT_QPA_PLATFORM=offscreen).
#include <gtest/gtest.h>

#include <filesystem>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QNetworkInterface>
#include <QPageSize>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "app/aboutform.hpp"
#include "app/calendarform.hpp"
#include "app/gui.hpp"
#include "app/historyform.hpp"
#include "app/listpage.hpp"
#include "app/mainform.hpp"
#include "app/matchform.hpp"
#include "app/pages.hpp"
#include "app/recordsmodel.hpp"
#include "app/settingsform.hpp"
#include "files/safefile.hpp"
#include "ganji/lookups.hpp"
#include "link/phonelink.hpp"
#include "records/pairingkey.hpp"
#include "records/recordfile.hpp"
#include "records/recordstore.hpp"
#include "records/recordsworker.hpp"
#include "service/service.hpp"
#include "tests/damaged_page.hpp"
#include "tests/hostile_documents.hpp"
#include "tests/http_client.hpp"
#include "tests/raw_sql.hpp"
#include "ui/saju/sajuform.hpp"
#include "web/webserver.hpp"

using namespace daon;

namespace {

// Answers every box and dialog in the user's place and remembers what was asked.
class ScriptedSeam : public UiSeam {
public:
  QStringList messages, confirms, opened;
  bool confirmAnswer = true;
  QString saveAnswer, openAnswer, proposed;
  void message(QWidget *, const QString &text) override { messages << text; }
  bool confirm(QWidget *, const QString &text) override {
    confirms << text;
    return confirmAnswer;
  }
  QString saveFileName(QWidget *, const QString &p, const QString &) override {
    proposed = p;
    return saveAnswer;
  }
  QString openFileName(QWidget *, const QString &) override { return openAnswer; }
  void open(QWidget *, const QString &path) override { opened << path; }
};

class Desktop : public testing::Test {
protected:
  QTemporaryDir dir;
  ScriptedSeam seam;
  std::unique_ptr<Service> service;
  RecordStore *dm = nullptr; // the service's
  std::unique_ptr<TMainForm> main;
  std::unique_ptr<TFrmSaju> saju;

  void SetUp() override { start(); }
  void TearDown() override { stop(); }
  void stop() {
    saju.reset();
    main.reset();
    dm = nullptr;
    service.reset();
  }
  // As the program starts: the service, then the windows that use it.
  void start() {
    service = std::make_unique<Service>(dir.path());
    dm = service->store();
    main = std::make_unique<TMainForm>(seam, *service, ServerConfig{0, "127.0.0.1", 0});
    saju = std::make_unique<TFrmSaju>(
        seam, [this] { return main->readInput(); }, saver(), dir.path());
    main->setChartWindow(saju.get());
    main->show();
  }
  TFrmSaju::Saver saver() {
    return [this](const ChartRequest &r, TFrmSaju::SaveDone done) {
      service->save(r, {}, {},
                    [done = std::move(done)](qint64, const QString &error) { done(error); });
    };
  }
  void type(const QString &name, const QString &birth, int sex = 1) {
    control<QLineEdit>(main.get(), "EdiName")->setText(name);
    control<QLineEdit>(main.get(), "Edtbirth")->setText(birth);
    control<QComboBox>(main.get(), "CBSex")->setCurrentIndex(sex);
  }
  // The real controls, found as a user's tools find them: by their object names.
  template <class T> T *control(QWidget *window, const char *name) const {
    auto *w = window->findChild<T *>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // Waits until the work a user's action started off the windows' thread is over and shown: a
  // save, the list read again after it (or after an import, a push, a deletion), "경계 명식만".
  void settle() const {
    auto *page = main ? main->findChild<TListPage *>() : nullptr;
    const auto over = [&] { return (!saju || !saju->saving()) && (!page || !page->busy()); };
    if (!over()) EXPECT_TRUE(QTest::qWaitFor(over, 20000));
  }
  void reloadList() {
    main->reloadList();
    settle();
  }
  void click(QWidget *window, const char *button) {
    QTest::mouseClick(control<QAbstractButton>(window, button), Qt::LeftButton);
    settle();
  }
  void showChart() { click(main.get(), "Button1"); } // 확인 on the input page
  // "불러오기" with `file` chosen. The file is read and merged on the service's worker while the
  // windows go on: this waits for its answer (the message and the reloaded list).
  void load(const QString &file) {
    seam.openAnswer = file;
    click(main.get(), "BtnLoadData");
    auto *page = main->findChild<TDataPage *>();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([page] { return !page->importing(); }, 20000));
  }
  QTabWidget *pages() const { return control<QTabWidget>(main.get(), "PageControl1"); }
  QTableView *list() const {
    settle();
    return control<QTableView>(main.get(), "JvDBGrid1");
  }
  QLineEdit *findBox() const { return control<QLineEdit>(main.get(), "JvDBFindEdit1"); }
  // The list as it stands once what was under way is shown.
  const RecordsModel &model() const { return *static_cast<RecordsModel *>(list()->model()); }
  const ChartScene &scene() const { return saju->grid()->scene(); }
  // Clicks the middle of a cell of the chart as drawn (at the window's zoom).
  void clickCell(const SceneCell &cell) {
    QTest::mouseClick(saju->grid(), Qt::LeftButton, {},
                      saju->grid()->toWidget(cell.rect.center()).toPoint());
  }
  void clickTitle(int column) {
    QHeaderView *h = list()->horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(column) + 5, h->height() / 2));
  }
  QString currentName() const {
    const QModelIndex i = list()->currentIndex();
    return i.isValid() ? model().row(i.row()).NAME : QString();
  }
  void sql(const QString &statement) { rawSql(dm->databasePath(), {statement}); }
  QString natal(NatalRow row, int column) const { return scene().natalCell(row, column).text; }
  QString stems() const {
    return natal(NatalRow::Stem, 2) + natal(NatalRow::Stem, 3) + natal(NatalRow::Stem, 4) +
           natal(NatalRow::Stem, 5);
  }
};

} // namespace

TEST_F(Desktop, EnterShowsTheChartRightOfTheMainWindow) {
  type("홍길동", "199001011200");
  QTest::keyClick(control<QLineEdit>(main.get(), "Edtbirth"), Qt::Key_Return, Qt::ShiftModifier);
  ASSERT_TRUE(saju->isVisible());
  // Right of the main window, or pushed left as far as its screen needs to show all of it.
  const QRect screen = main->screen()->availableGeometry();
  EXPECT_EQ(saju->pos().x(), std::min(main->frameGeometry().right() + 1,
                                      screen.right() + 1 - saju->frameGeometry().width()));
  EXPECT_TRUE(screen.contains(saju->frameGeometry()));
  EXPECT_EQ(stems(), "甲丙丙己");
  EXPECT_EQ(natal(NatalRow::Branch, 2) + natal(NatalRow::Branch, 3) + natal(NatalRow::Branch, 4) +
                natal(NatalRow::Branch, 5),
            "午寅子巳");
  EXPECT_EQ(natal(NatalRow::StemTenGod, 3), "본원");
  EXPECT_EQ(natal(NatalRow::HiddenStems, 4), "壬 癸");
  EXPECT_EQ(natal(NatalRow::Stage, 3), "장생");
  EXPECT_EQ(scene().natalCell(NatalRow::Stem, 2).style, "mr1Label");
  EXPECT_TRUE(scene().natalCell(NatalRow::Stem, 2).bold); // 甲 is yang
  EXPECT_EQ(scene().natalCell(NatalRow::Stem, 2).pixelSize, 32);
  EXPECT_FALSE(scene().natalCell(NatalRow::Stem, 5).bold); // 己 is yin
  EXPECT_EQ(scene().natalCell(NatalRow::Stem, 5).pixelSize, 28);
  // 甲: combination 土 (circle 3); 午: clash with 子 (water star 15), then 3火 (triangle 7).
  EXPECT_EQ(scene().natalSymbols(NatalRow::StemSymbols, 2).symbols, std::vector<int>{3});
  EXPECT_EQ(scene().natalSymbols(NatalRow::BranchSymbols, 2).symbols, (std::vector<int>{15, 7}));
  EXPECT_EQ(scene().stars(2).lines.join('\n'), "도화\n양인");
  EXPECT_EQ(scene().nameLine(), "홍길동(남)");
  const int age = QDate::currentDate().year() + 1 - 1990;
  EXPECT_EQ(scene().ageLine(), QStringLiteral("세는나이 %1세, 신강(67)").arg(age));
  EXPECT_EQ(scene().solarLine(), "1990년 01월 01일(양)");
  EXPECT_EQ(scene().lunarLine(), "1989년 12월 05일(음.평)");
  EXPECT_EQ(scene().luckCell(LuckBlock::Decades, LuckRow::Number, 0).text, "8");
  EXPECT_EQ(scene().luckCell(LuckBlock::Decades, LuckRow::Stem, 0).text, "乙");
  // Opened on today's decade (see TodaysDecadeAndYearAreOpenedOnFirstView): only it is chosen.
  const int today = currentLuckOf(*saju->chart(), QDate::currentDate().year()).decade;
  for (int k = 0; k < 10; ++k)
    EXPECT_EQ(scene().luckCell(LuckBlock::Decades, LuckRow::Number, k).style,
              k == today ? "mrPlainSLabel2" : "mrPlainSLabel");
  EXPECT_TRUE(seam.messages.isEmpty());

  // Suffixes of the age line for 야자시 and 명리정종식.
  control<QComboBox>(main.get(), "CBYaja")->setCurrentIndex(1);
  control<QComboBox>(main.get(), "CBJungjong")->setCurrentIndex(1);
  QTest::keyClick(control<QComboBox>(main.get(), "CBDosi"), Qt::Key_Enter);
  EXPECT_TRUE(scene().ageLine().endsWith(", 야, 정"));
}

TEST_F(Desktop, RejectedInputShowsItsMessageOnceAndKeepsTheChart) {
  type("홍길동", "199001011200");
  showChart();
  const QString before = stems();
  type("오류", "198004310000");
  QTest::keyClick(control<QLineEdit>(main.get(), "EdiName"), Qt::Key_Return);
  ASSERT_EQ(seam.messages.size(), 1);
  EXPECT_EQ(seam.messages[0],
            "잘못 입력하셨습니다. 198010100700 과 같이 생년월일시를 정확히 입력해 주세요.");
  EXPECT_EQ(stems(), before);
  EXPECT_EQ(scene().nameLine(), "홍길동(남)");
  EXPECT_EQ(saju->request.Birth, "198004310000"); // the fields keep the rejected input
}

TEST_F(Desktop, DecadeYearDecadeFollowsTheStateTable) {
  type("홍길동", "199001011200");
  showChart();
  clickCell(scene().luckCell(LuckBlock::Decades, LuckRow::Stem, 3));
  EXPECT_EQ(scene().luckCell(LuckBlock::Decades, LuckRow::Number, 3).style, "mrPlainSLabel2");
  EXPECT_TRUE(scene().natalCell(NatalRow::Stem, 1).visible);
  EXPECT_EQ(natal(NatalRow::Stem, 1) + natal(NatalRow::Branch, 1), "壬申");
  EXPECT_TRUE(scene().luckCell(LuckBlock::Years, LuckRow::Number, 0).visible);
  EXPECT_FALSE(scene().monthCell(MonthRow::Stem, 0).visible);
  EXPECT_FALSE(scene().natalCell(NatalRow::Stem, 0).visible);
  const std::vector<int> decadeSymbols = scene().natalSymbols(NatalRow::StemSymbols, 1).symbols;

  clickCell(scene().luckCell(LuckBlock::Years, LuckRow::Branch, 5));
  EXPECT_EQ(scene().luckCell(LuckBlock::Years, LuckRow::Number, 5).style, "mrPlainSLabel2");
  EXPECT_EQ(scene().luckCell(LuckBlock::Decades, LuckRow::Number, 3).style, "mrPlainSLabel2");
  EXPECT_EQ(natal(NatalRow::Stem, 0) + natal(NatalRow::Branch, 0), "壬子");
  EXPECT_TRUE(scene().stars(0).lines.join('\n').contains("삼형"));
  EXPECT_TRUE(scene().monthCell(MonthRow::Stem, 0).visible);
  EXPECT_EQ(scene().monthCell(MonthRow::Stem, 0).text + scene().monthCell(MonthRow::Branch, 0).text,
            "辛丑");
  EXPECT_EQ(scene().monthCell(MonthRow::Name, 0).text, "1월");

  clickCell(
      scene().luckCell(LuckBlock::Decades, LuckRow::Branch, 7)); // the branch cell selects too
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(scene().luckCell(LuckBlock::Years, LuckRow::Number, k).style, "mrPlainSLabel");
    EXPECT_EQ(scene().luckCell(LuckBlock::Decades, LuckRow::Number, k).style,
              k == 7 ? "mrPlainSLabel2" : "mrPlainSLabel");
  }
  EXPECT_FALSE(scene().natalCell(NatalRow::Stem, 0).visible);
  EXPECT_FALSE(scene().monthCell(MonthRow::Stem, 0).visible);
  EXPECT_TRUE(scene().stars(0).lines.join('\n').isEmpty());
  const Tpalja &c = *saju->chart();
  EXPECT_EQ(scene().luckCell(LuckBlock::Years, LuckRow::Number, 0).text.toInt(),
            c.aDaeunNo()[7] + 1990 - 1);
  EXPECT_EQ(saju->luck().selection.decade, 7);

  // The same decade twice: the same display, no doubled symbols.
  clickCell(scene().luckCell(LuckBlock::Decades, LuckRow::Stem, 3));
  clickCell(scene().luckCell(LuckBlock::Decades, LuckRow::Stem, 3));
  EXPECT_EQ(scene().natalSymbols(NatalRow::StemSymbols, 1).symbols, decadeSymbols);
}

// A new chart opens on the decade and the year that hold today (their years and months shown),
// as a click on them would; 설정's 대운 시작 moves every decade's start year, the years under it
// and the decade that holds today together.
TEST_F(Desktop, TodaysDecadeAndYearAreOpenedOnFirstView) {
  type("홍길동", "199001011200");
  showChart();
  const Tpalja c = *saju->chart(); // a copy: the next 확인 builds a new chart
  const int year = QDate::currentDate().year();
  const CurrentLuck now = currentLuckOf(c, year);
  ASSERT_GE(now.decade, 0);
  EXPECT_EQ(saju->luck().selection.decade, now.decade);
  EXPECT_EQ(saju->luck().selection.year, now.year);
  EXPECT_EQ(scene().luckCell(LuckBlock::Decades, LuckRow::Number, now.decade).style,
            "mrPlainSLabel2");
  EXPECT_EQ(scene().luckCell(LuckBlock::Years, LuckRow::Number, now.year).style, "mrPlainSLabel2");
  EXPECT_EQ(scene().luckCell(LuckBlock::Years, LuckRow::Number, now.year).text.toInt(), year);
  EXPECT_TRUE(scene().monthCell(MonthRow::Stem, 0).visible);
  EXPECT_TRUE(scene().natalCell(NatalRow::Stem, 0).visible);
  EXPECT_EQ(scene().currentDecade(), now.decade);
  EXPECT_EQ(scene().currentYearCell(), now.year);
  // Each decade cell shows its start year under its 대운수: 8 → 1997 (세는나이 8 in 1997).
  for (int k = 0; k < 10; ++k)
    EXPECT_EQ(scene().decadeStartCell(k).text.toInt(), 1990 + c.aDaeunNo()[k] - 1) << k;

  // 설정 → 대운 시작: the exact start (1998-04-29) moves them a year on, every surface at once.
  click(main.get(), "BtnSettings");
  TFrmSettings *settings = main->settingsWindow();
  ASSERT_TRUE(settings->isVisible());
  settings->luckStartBox()->setCurrentIndex(1);
  emit settings->luckStartBox()->activated(1);
  EXPECT_EQ(service->sky().readings().luckStart, LuckStartRule::Exact);
  EXPECT_EQ(
      QSettings(main->settingsPath(), QSettings::IniFormat).value("Readings/LuckStart").toString(),
      "exact");
  const int exactFirst = c.luckStart().date.year;
  EXPECT_EQ(exactFirst, 1998);
  for (int k = 0; k < 10; ++k)
    EXPECT_EQ(scene().decadeStartCell(k).text.toInt(), exactFirst + 10 * k) << k;
  EXPECT_EQ(scene().luckCell(LuckBlock::Years, LuckRow::Number, 0).text.toInt(),
            exactFirst + 10 * saju->luck().selection.decade);
  EXPECT_EQ(scene().currentDecade(), currentLuckOf(c, year, LuckStartRule::Exact).decade);
  // The year chosen stays this year, in whichever decade now holds it.
  const CurrentLuck exactNow = currentLuckOf(c, year, LuckStartRule::Exact);
  EXPECT_EQ(saju->luck().selection.decade, exactNow.decade);
  EXPECT_EQ(saju->luck().selection.year, exactNow.year);
  EXPECT_EQ(saju->luck().years->aSeunNo[static_cast<size_t>(exactNow.year)], year);
  // A new chart under it opens today's decade by the exact start.
  showChart();
  EXPECT_EQ(saju->luck().selection.decade, currentLuckOf(c, year, LuckStartRule::Exact).decade);
}

// 시간 모름 beside the birth box: the date alone is charted with three pillars, saved at noon
// with the fact beside it, and a reopened row shows the box ticked and the date alone.
TEST_F(Desktop, ABirthWithoutItsHourIsChartedSavedAndReopened) {
  type("삼주", "198703140930");
  control<QCheckBox>(main.get(), "CBHourUnknown")->setChecked(true);
  const ChartRequest r = main->readInput();
  EXPECT_EQ(r.Birth, "19870314");
  EXPECT_FALSE(r.HourKnown);
  showChart();
  EXPECT_TRUE(scene().solarLine().contains("시간 모름")) << scene().solarLine().toStdString();
  click(saju.get(), "BtnSave");
  settle();
  ASSERT_EQ(dm->rowCount(), 1);
  const RecordRow saved = dm->rows()[0];
  EXPECT_EQ(saved.BIRTH, "198703141200");
  EXPECT_FALSE(dm->record(saved.SEQ)->hourKnown);
  EXPECT_EQ(model().data(model().index(0, 1), Qt::DisplayRole).toString(),
            "1987년 03월 14일 시간 모름 ");

  click(main.get(), "BtnNew");
  EXPECT_FALSE(control<QCheckBox>(main.get(), "CBHourUnknown")->isChecked());
  pages()->setCurrentIndex(1);
  list()->selectRow(0);
  click(main.get(), "Button3");
  EXPECT_TRUE(control<QCheckBox>(main.get(), "CBHourUnknown")->isChecked());
  EXPECT_EQ(control<QLineEdit>(main.get(), "Edtbirth")->text(), "19870314");
}

TEST_F(Desktop, SaveFindAndReopen) {
  type("홍길동", "202302011530", 0);
  control<QComboBox>(main.get(), "CBYangum")->setCurrentIndex(2);
  control<QComboBox>(main.get(), "CBDosi")->setCurrentIndex(11);
  showChart();
  EXPECT_EQ(scene().lunarLine(), "2023년 02월 01일(음.윤)");
  click(saju.get(), "BtnSave");
  EXPECT_EQ(seam.messages, QStringList{"저장하였습니다."});
  type("김철수", "199001011200");
  control<QComboBox>(main.get(), "CBYangum")->setCurrentIndex(0);
  showChart();
  click(saju.get(), "BtnSave");
  ASSERT_EQ(model().rowCount(), 2); // the list shows the saves at once

  pages()->setCurrentIndex(1);
  findBox()->setText("홍");
  EXPECT_EQ(list()->currentIndex().row(), 1);
  findBox()->setText("없는이름");
  EXPECT_EQ(list()->currentIndex().row(), 1); // no such name: the row stays
  findBox()->setText("홍");
  control<QLineEdit>(main.get(), "EdiName")->setText("다른 사람");
  click(main.get(), "Button3");
  EXPECT_EQ(control<QLineEdit>(main.get(), "EdiName")->text(), "홍길동");
  EXPECT_EQ(control<QLineEdit>(main.get(), "Edtbirth")->text(), "202302011530");
  EXPECT_EQ(control<QComboBox>(main.get(), "CBYangum")->currentIndex(), 2);
  EXPECT_EQ(control<QComboBox>(main.get(), "CBDosi")->currentIndex(), 11);
  EXPECT_EQ(pages()->currentIndex(), 0);
  EXPECT_TRUE(saju->isVisible());
  EXPECT_EQ(scene().nameLine(), "홍길동(여)");

  // Sorting by a title: that title bold; the previous one back to regular.
  clickTitle(1);
  EXPECT_EQ(model().boldColumn(), 1);
  EXPECT_EQ(model().row(0).NAME, "김철수");
  clickTitle(0);
  EXPECT_EQ(model().boldColumn(), 0);
  EXPECT_FALSE(model().headerData(1, Qt::Horizontal, Qt::FontRole).isValid());

  // Delete: anything but Yes cancels.
  list()->selectRow(0);
  seam.confirmAnswer = false;
  click(main.get(), "Button2");
  EXPECT_EQ(model().rowCount(), 2);
  seam.confirmAnswer = true;
  click(main.get(), "Button2");
  EXPECT_EQ(model().rowCount(), 1);
  EXPECT_EQ(seam.confirms.back(), "정말로 삭제하시겠습니까?");
}

// "가져오기" on the list page: a CSV's preview with its refused rows first, nothing added unless
// accepted; "내보내기" writes the book as an Excel sheet.
TEST_F(Desktop, ListPageImportsACsvAfterItsPreviewAndExportsASheet) {
  const QString csv = dir.filePath("clients.csv");
  {
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xEF\xBB\xBFname,birth,sex\n갑,1980-10-21 07:00,남\n을,10/11/1980 07:00,여\n"
            "병,19900101 1200,여\n");
  }
  pages()->setCurrentIndex(1);
  seam.openAnswer = csv;
  seam.confirmAnswer = false;
  click(main.get(), "BtnImportSheet");
  ASSERT_FALSE(seam.confirms.isEmpty());
  EXPECT_TRUE(seam.confirms.back().contains("추가할 명식 2개"))
      << seam.confirms.back().toStdString();
  EXPECT_TRUE(seam.confirms.back().contains("3행(이름 '을')"))
      << seam.confirms.back().toStdString();
  EXPECT_EQ(model().rowCount(), 0);

  seam.confirmAnswer = true;
  click(main.get(), "BtnImportSheet");
  EXPECT_EQ(model().rowCount(), 2);
  EXPECT_TRUE(seam.messages.back().contains("2개의 명식을 추가하였습니다"))
      << seam.messages.back().toStdString();

  seam.saveAnswer = dir.filePath("book.xlsx");
  click(main.get(), "BtnExportSheet");
  EXPECT_TRUE(seam.proposed.endsWith(".xlsx"));
  EXPECT_TRUE(seam.messages.back().contains("2개의 명식을 저장하였습니다"))
      << seam.messages.back().toStdString();
  QFile book(seam.saveAnswer);
  ASSERT_TRUE(book.open(QIODevice::ReadOnly));
  EXPECT_TRUE(book.read(2) == "PK"); // a zip, as every .xlsx
}

TEST_F(Desktop, DataPageExportImportDeleteAll) {
  type("하나", "199001011200");
  showChart();
  click(saju.get(), "BtnSave");
  seam.saveAnswer = dir.filePath("backup.daon");
  seam.messages.clear();
  click(main.get(), "BtnSaveData");
  EXPECT_TRUE(seam.proposed.endsWith(".daon"));
  ASSERT_TRUE(QFile::exists(seam.saveAnswer));
  EXPECT_EQ(seam.messages, QStringList{"1개의 명식을 저장하였습니다.\n" + seam.saveAnswer});

  seam.confirmAnswer = false;
  click(main.get(), "BtnAllDataDelete");
  EXPECT_EQ(model().rowCount(), 1);
  seam.confirmAnswer = true;
  click(main.get(), "BtnAllDataDelete");
  EXPECT_EQ(seam.confirms.back(), "전체 데이터를 정말로 삭제하시겠습니까?");
  EXPECT_EQ(model().rowCount(), 0);

  load(seam.saveAnswer);
  EXPECT_EQ(model().rowCount(), 1);
  EXPECT_EQ(seam.messages.back(), "1개의 명식을 추가하였습니다. 이미 있는 0개는 건너뛰었습니다.");
  // Another 하나 with another birth is another person: added, and said so.
  QFile twin(dir.filePath("twin.daon"));
  ASSERT_TRUE(twin.open(QIODevice::WriteOnly));
  twin.write("<daon-records><table><rows>"
             "<row NAME=\"하나\" BIRTH=\"199001011200\" YANGUM=\"0\" SEX=\"1\" YAJA=\"0\" "
             "JUNGJONG=\"0\" DOSI=\"0\"/>"
             "<row NAME=\"하나\" BIRTH=\"198502021200\" YANGUM=\"0\" SEX=\"1\" YAJA=\"0\" "
             "JUNGJONG=\"0\" DOSI=\"0\"/>"
             "<row NAME=\"탭&#9;이름\" BIRTH=\"198502021200\" YANGUM=\"0\" SEX=\"1\" YAJA=\"0\" "
             "JUNGJONG=\"0\" DOSI=\"0\"/></rows></table></daon-records>");
  twin.close();
  load(twin.fileName());
  EXPECT_EQ(model().rowCount(), 2);
  EXPECT_TRUE(seam.messages.back().startsWith(
      "1개의 명식을 추가하였습니다. 이미 있는 1개는 건너뛰었습니다.\n저장할 수 없는 1개는 "
      "추가하지 않았습니다:\n3번째 행"))
      << seam.messages.back().toStdString();
  seam.messages.clear();
  QFile bad(dir.filePath("bad.daon"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("not xml");
  bad.close();
  load(bad.fileName());
  ASSERT_EQ(seam.messages.size(), 1);
  EXPECT_TRUE(seam.messages[0].startsWith(bad.fileName()));
  load(dir.filePath("missing.daon"));
  EXPECT_EQ(seam.messages.back(), "파일이 존재하지 않습니다.");
  EXPECT_EQ(model().rowCount(), 2);
}

// "인쇄" sits over the readings panel and prints the 감명지: two A4 pages headed by 설정 → 인쇄's
// name and contact. Its file destination (here a PDF file, as the print dialog's) is written
// for the owner only, like every file that holds a birth.
TEST_F(Desktop, TheChartPrintsTheSheet) {
  // 설정 → 인쇄: the header, kept in daon.ini.
  click(main.get(), "BtnSettings");
  TFrmSettings *settings = main->settingsWindow();
  ASSERT_TRUE(settings->isVisible());
  control<QLineEdit>(settings, "EdiPrintOffice")->setText("다온 명리상담실");
  control<QLineEdit>(settings, "EdiPrintContact")->setText("051-000-0000");
  click(settings, "BtnSettingsSave");
  EXPECT_EQ(seam.messages.back(), "설정을 저장하였습니다.");
  const QSettings ini(main->settingsPath(), QSettings::IniFormat);
  EXPECT_EQ(ini.value(kPrintOfficeKey).toString(), "다온 명리상담실");
  EXPECT_EQ(ini.value(kPrintContactKey).toString(), "051-000-0000");

  type("홍길동", "199001011200");
  showChart();
  auto *print = control<QPushButton>(saju.get(), "BtnPrint");
  EXPECT_EQ(print->text(), "인쇄");
  EXPECT_GE(print->geometry().left(), scene().readingsPanel().left() * saju->grid()->zoom());
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setPageSize(QPageSize(QPageSize::A4));
  const QString file = dir.filePath("printed.pdf");
  printer.setOutputFileName(file);
  saju->printTo(printer);
  EXPECT_EQ(std::filesystem::status(file.toStdString()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  QProcess info;
  info.start("pdfinfo", {file});
  if (!info.waitForStarted()) GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
  info.waitForFinished();
  const QString text = QString::fromUtf8(info.readAllStandardOutput());
  EXPECT_TRUE(text.contains("(A4)")) << text.toStdString();
  EXPECT_TRUE(text.contains(QRegularExpression("Pages:\\s+3\\b"))) << text.toStdString();
  EXPECT_TRUE(text.contains("홍길동 1990-01-01 감명지")) << text.toStdString();
  QProcess words;
  words.start("pdftotext", {file, "-"});
  words.waitForFinished();
  const QString extracted = QString::fromUtf8(words.readAllStandardOutput());
  for (const char *what : {"홍길동 님", "다온 명리상담실", "051-000-0000", "노중화", "상담 메모"})
    EXPECT_TRUE(extracted.contains(QString::fromUtf8(what))) << what;
}

TEST_F(Desktop, F1WritesTheReportInTheDataFolder) {
  type("홍길동", "199001011200");
  showChart();
  QTest::keyClick(control<QLineEdit>(main.get(), "EdiName"), Qt::Key_F1, Qt::ControlModifier);
  ASSERT_EQ(seam.opened.size(), 1);
  const QString path = seam.opened[0];
  EXPECT_EQ(seam.messages, QStringList{"명식을 텍스트 파일로 저장하였습니다.\n" + path});
  EXPECT_EQ(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther), 0);
  EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(dir.path()).absolutePath());
  EXPECT_TRUE(QFileInfo(path).fileName().startsWith("홍길동199001011200_"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The readable summary, a line each with CR LF.
  const QByteArray text = f.readAll();
  EXPECT_TRUE(text.startsWith("사주 명식 요약: 홍길동 (남성)\r\n\r\n[출생]\r\n"))
      << text.left(80).toStdString();
  EXPECT_TRUE(text.contains("\r\n[대운]\r\n대운은 역행하며 대운수는 8입니다."));
  EXPECT_FALSE(text.contains("\n\n"));

  // Shift+F1 in the chart window: the compact report, with the years of the decade shown.
  QTest::keyClick(saju.get(), Qt::Key_F1, Qt::ShiftModifier);
  ASSERT_EQ(seam.opened.size(), 2);
  QFile compact(seam.opened[1]);
  ASSERT_TRUE(compact.open(QIODevice::ReadOnly));
  const QByteArray lines = compact.readAll();
  EXPECT_TRUE(lines.startsWith(
      "1990년 01월 01일 12시 00분 출생, 양력 \r\n남성,연해자평식, 야자시 미적용\r\n"));
  EXPECT_EQ(lines.count("\r\n"), 38); // today's decade is open: its years follow
  seam.opened.clear();

  // F1 in the chart window; a name with path characters stays in the data folder.
  type("../../evil/x", "199001011200");
  showChart();
  QTest::keyClick(saju.get(), Qt::Key_F1);
  ASSERT_EQ(seam.opened.size(), 1);
  EXPECT_EQ(QFileInfo(seam.opened[0]).absolutePath(), QDir(dir.path()).absolutePath());
  EXPECT_TRUE(QFile::exists(seam.opened[0]));
}

// When the desktop's opener cannot start the report's program, the user is told in its words.
TEST(DesktopOpener, AnOpenerThatFailsIsSaid) {
  QTemporaryDir bin;
  QFile opener(bin.filePath("xdg-open"));
  ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
  opener.write("#!/bin/sh\necho \"/usr/bin/xdg-open: 882: x-terminal-emulator: not found\" >&2\n"
               "exit 3\n");
  opener.close();
  opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", QFile::encodeName(bin.path()) + ":" + path);
  class Recording : public UiSeam {
  public:
    QStringList messages;
    void message(QWidget *, const QString &text) override { messages << text; }
  } seam;
  seam.open(nullptr, "/tmp/보고서.txt");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (seam.messages.isEmpty() && std::chrono::steady_clock::now() < end)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  qputenv("PATH", path);
  ASSERT_EQ(seam.messages.size(), 1);
  EXPECT_TRUE(
      seam.messages[0].startsWith("/tmp/보고서.txt을(를) 열 프로그램을 실행하지 못했습니다."));
  EXPECT_TRUE(seam.messages[0].contains("x-terminal-emulator: not found"));
}

// The standard dialogs speak Korean: Qt's own translations are found and loaded.
TEST(DesktopLanguage, TheStandardDialogsAreKorean) {
  QTranslator korean;
  ASSERT_TRUE(loadQtKorean(korean)) << "qt6-translations-l10n is installed by tools/setup.sh";
  QCoreApplication::installTranslator(&korean);
  const QString yes = QCoreApplication::translate("QPlatformTheme", "&Yes");
  const QString all = QCoreApplication::translate("QFileDialog", "All Files (*)");
  QCoreApplication::removeTranslator(&korean);
  EXPECT_NE(yes, "&Yes");
  EXPECT_NE(all, "All Files (*)");
  EXPECT_TRUE(yes.contains(QChar(0xC608))) << yes.toStdString(); // 예
}

// What a person or a file wrote is shown as the characters it holds, never laid out as markup:
// rich text would load `<img src=/dev/zero>` (the program ended with std::bad_alloc when such a
// saved name was opened for editing) or draw a picture from the disk. Each hostile text goes
// through every widget that shows such text, each of them laid out and painted.
TEST_F(Desktop, WhatAPersonOrAFileWroteIsPlainTextEverywhere) {
  QString nested;
  for (int i = 0; i < 20; ++i) nested += "<table><tr><td>";
  const QString hostile[] = {
      "<img src=/dev/zero>", "<img src=/etc/x.png>", "<b>x</b>", "<a href=/x>링크</a>", "&amp;",
      nested.left(20)};
  // A label, laid out and painted: plain text, or text Qt would never take for markup.
  auto shownPlain = [](QLabel *label, const QString &text) {
    label->adjustSize();
    label->grab();
    return label->text().contains(text) &&
           (label->textFormat() == Qt::PlainText ||
            (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text())));
  };
  // The program's own message and question boxes (not the test's answers), shown for real.
  auto boxShows = [&](const QString &text, bool question) {
    bool plain = false;
    QTimer::singleShot(0, [&] {
      auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      if (!box) return;
      auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
      plain = label && shownPlain(label, text);
      box->grab();
      box->done(QMessageBox::No);
    });
    UiSeam real;
    if (question)
      real.confirm(main.get(), text);
    else
      real.message(main.get(), text);
    return plain;
  };
  for (const QString &name : hostile) {
    const std::string what = name.toStdString();
    type(name, "199001011200");
    showChart();
    // The chart is painted as text: markup stays what it is.
    EXPECT_TRUE(scene().nameLine().startsWith(name)) << what;
    saju->grid()->grab();
    click(saju.get(), "BtnSave");
    // Opened again from the list for editing: "저장된 명식을 고치는 중" with the name.
    pages()->setCurrentIndex(1);
    const int row = model().findPrefix(name);
    ASSERT_GE(row, 0) << what;
    list()->selectRow(row);
    EXPECT_EQ(model().data(model().index(row, 0), Qt::DisplayRole).toString(), name) << what;
    list()->viewport()->grab();
    click(main.get(), "Button3");
    auto *editing = control<QLabel>(main.get(), "LblEditing");
    EXPECT_TRUE(editing->text().startsWith("저장된 명식을 고치는 중: " + name)) << what;
    EXPECT_TRUE(shownPlain(editing, name)) << what;
    main->grab();
    // A browser's name on the phone page.
    service->key()->openSession(name);
    pages()->setCurrentIndex(3);
    auto *sessions = control<QListWidget>(main.get(), "LstSessions");
    bool listed = false;
    for (int i = 0; i < sessions->count(); ++i)
      listed = listed || sessions->item(i)->text().startsWith(name + " — ");
    EXPECT_TRUE(listed) << what;
    sessions->grab();
    // The boxes: a file named by its writer, a refused row naming the person.
    EXPECT_TRUE(boxShows(dir.filePath(name) + ": 레코드 파일이 아닙니다", false)) << what;
    EXPECT_TRUE(boxShows("2번째 행(성명 '" + name + "'): 성별 값이 잘못되었습니다.", true)) << what;
  }
  // The printed page holds the names as text.
  type(hostile[2], "199001011200");
  showChart();
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("printed.pdf"));
  saju->printTo(printer);
  QProcess words;
  words.start("pdftotext", {dir.filePath("printed.pdf"), "-"});
  if (!words.waitForStarted()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  words.waitForFinished();
  EXPECT_TRUE(QString::fromUtf8(words.readAllStandardOutput()).contains("<b>x</b>"));
}

TEST_F(Desktop, CaptureAtScaleOneAndAHalf) {
  type("홍길동", "199001011200");
  showChart();
  saju->setScreenScaleOverride(1.5);
  seam.saveAnswer = dir.filePath("chart.png");
  click(main.get(), "BtnCapture");
  EXPECT_EQ(seam.proposed, "홍길동(남).bmp");
  const QImage image(seam.saveAnswer);
  const QSize drawn = (scene().size() * 1.5).toSize();
  EXPECT_EQ(image.size(), drawn);
  const QImage bmp = saju->makeBitmap();
  EXPECT_EQ(bmp.size(), drawn);
  // Hidden chart window: "캡쳐" does nothing.
  saju->hide();
  seam.proposed.clear();
  click(main.get(), "BtnCapture");
  EXPECT_TRUE(seam.proposed.isEmpty());
}

TEST_F(Desktop, SettingsFreshStartAndRestart) {
  EXPECT_EQ(control<QLineEdit>(main.get(), "EdiName")->text(), "현재명식");
  for (QComboBox *c :
       {control<QComboBox>(main.get(), "CBYangum"), control<QComboBox>(main.get(), "CBSex"),
        control<QComboBox>(main.get(), "CBYaja"), control<QComboBox>(main.get(), "CBJungjong"),
        control<QComboBox>(main.get(), "CBDosi")})
    EXPECT_EQ(c->currentIndex(), 0);
  EXPECT_EQ(control<QLineEdit>(main.get(), "Edtbirth")->text().size(), 12);
  control<QComboBox>(main.get(), "CBDosi")->setCurrentIndex(5);
  control<QLineEdit>(main.get(), "EdiName")->setText("이몽룡");
  control<QLineEdit>(main.get(), "Edtbirth")->setText("190001010000");
  main->saveSettings();
  stop();
  start();
  EXPECT_EQ(control<QComboBox>(main.get(), "CBDosi")->currentIndex(), 5);
  EXPECT_EQ(control<QLineEdit>(main.get(), "EdiName")->text(), "이몽룡");
  EXPECT_NE(control<QLineEdit>(main.get(), "Edtbirth")->text(),
            "190001010000"); // the birth box is not stored
}

// The basis a new chart starts with is the one chosen in the box, kept the moment it is chosen; a
// saved chart shown on its own basis leaves that choice as it was, now and at the next start.
TEST_F(Desktop, TheChosenBasisOutlivesAChartShownOnAnother) {
  auto *basis = control<QComboBox>(main.get(), "CBBasis");
  basis->setCurrentIndex(1);
  emit basis->activated(1); // 지방평균시, as a click picks it
  ASSERT_EQ(service->sky().basis(), TimeBasis::MeanSolar);
  ChartRequest r;
  r.Name = "진태양";
  r.Birth = "202402041200";
  r.Place = "서울특별시";
  r.Zone = "Asia/Seoul";
  r.Longitude = 126.978;
  r.Latitude = 37.566;
  r.Basis = TimeBasis::TrueSolar;
  service->store()->insertRequest(r);
  main->reloadList();
  pages()->setCurrentIndex(1);
  list()->selectRow(0);
  control<QPushButton>(main.get(), "Button3")->click(); // 확인: the saved chart, on 진태양시
  ASSERT_EQ(basis->currentIndex(), 2);
  main->saveSettings();
  stop();
  start();
  EXPECT_EQ(service->sky().basis(), TimeBasis::MeanSolar);
  EXPECT_EQ(control<QComboBox>(main.get(), "CBBasis")->currentIndex(), 1);
}

TEST_F(Desktop, PhoneLinkRunsWithTheWindowAndAPortTakenIsReportedOnce) {
  ASSERT_NE(main->server(), nullptr);
  type("폰에서", "199001011200");
  showChart();
  click(saju.get(), "BtnSave");
  EXPECT_EQ(main->server()->isListening(), true);

  QTcpServer blocker;
  ASSERT_TRUE(blocker.listen(QHostAddress::LocalHost, 0));
  ScriptedSeam other;
  Service secondService(dir.path());
  TMainForm second(other, secondService, ServerConfig{blocker.serverPort(), "127.0.0.1", 0});
  EXPECT_EQ(second.server(), nullptr);
  EXPECT_EQ(other.messages.size(), 1);
}

// An import can be stopped with 취소: its merge rolls back whole, so nothing of the file is added.
// Another program holds the write lock so that the import is certainly still waiting when 취소 is
// pressed; when the lock goes, the merge begins, sees the cancel and adds nothing.
TEST_F(Desktop, AnImportCanBeCancelledAndAddsNothing) {
  RecordRows rows;
  for (int i = 0; i < 300; ++i)
    rows.push_back({QStringLiteral("취소%1").arg(i), "199001011200", 0, "0", "1", "0", "0", 0, ""});
  const QString file = dir.filePath("cancel.daon");
  writeFileSafely(file, writeRecordDocument(rows));
  const int before = static_cast<int>(dm->rows().size());
  QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "holder");
  other.setDatabaseName(dm->databasePath());
  ASSERT_TRUE(other.open());
  {
    QSqlQuery lock(other);
    ASSERT_TRUE(lock.exec("BEGIN IMMEDIATE"));
    seam.openAnswer = file;
    QTest::mouseClick(control<QAbstractButton>(main.get(), "BtnLoadData"), Qt::LeftButton);
    auto *data = main->findChild<TDataPage *>();
    ASSERT_TRUE(data->importing());
    auto *cancel = control<QAbstractButton>(main.get(), "BtnCancelImport");
    ASSERT_FALSE(cancel->isHidden());
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(cancel->isEnabled()) << "pressed once";
    lock.exec("ROLLBACK");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !data->importing(); }, 30000));
    EXPECT_TRUE(cancel->isHidden());
  }
  other.close();
  other = QSqlDatabase();
  QSqlDatabase::removeDatabase("holder");
  ASSERT_FALSE(seam.messages.empty());
  EXPECT_EQ(seam.messages.back(), "불러오기를 취소하였습니다. 아무것도 추가하지 않았습니다.");
  EXPECT_EQ(static_cast<int>(dm->rows().size()), before);
  // The next import is not cancelled by the last one's 취소.
  QTest::mouseClick(control<QAbstractButton>(main.get(), "BtnLoadData"), Qt::LeftButton);
  auto *data = main->findChild<TDataPage *>();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !data->importing(); }, 30000));
  EXPECT_EQ(seam.messages.back(), "300개의 명식을 추가하였습니다. 이미 있는 0개는 건너뛰었습니다.");
  EXPECT_EQ(static_cast<int>(dm->rows().size()), before + 300);
}

// A phone's push and a record file's import are read and merged on workers with connections of
// their own: the windows chart and the web pages answer meanwhile. Here another program holds the
// database's write lock, so that the push and the import are certainly still waiting when the
// page is answered and the chart drawn; once it lets go, both finish and the list shows them.
// Then each hostile document is pushed while a page is asked for: both are answered.
TEST_F(Desktop, PushesAndImportsNeverHoldUpTheWindowsOrTheWebPages) {
  PhoneLinkServer *link = service->link();
  WebServer *web = service->web();
  ASSERT_NE(link, nullptr);
  ASSERT_NE(web, nullptr);
  const QString key = service->key()->key();
  const QByteArray page = "GET /api/records HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                          "Authorization: Bearer " +
                          key.toLatin1() + "\r\n\r\n";
  // Client work on a thread of its own while the windows' thread goes on.
  struct Client {
    std::atomic<bool> done{false};
    std::thread thread;
    explicit Client(std::function<void()> work)
        : thread([this, work = std::move(work)] {
            work();
            done = true;
          }) {}
    ~Client() { thread.join(); }
    bool finished() {
      return QTest::qWaitFor([this] { return done.load(); }, 30000);
    }
  };
  auto rows = [](const char *prefix, int n) {
    RecordRows out;
    for (int i = 0; i < n; ++i)
      out.push_back({QStringLiteral("%1%2").arg(prefix).arg(i), "199001011200", 0, "0", "1", "0",
                     "0", 0, ""});
    return out;
  };
  const QString file = dir.filePath("in.daon");
  writeFileSafely(file, writeRecordDocument(rows("파일", 30)));

  QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
  other.setDatabaseName(dm->databasePath());
  ASSERT_TRUE(other.open());
  {
    QSqlQuery lock(other);
    ASSERT_TRUE(lock.exec("BEGIN IMMEDIATE"));
    PushReply pushed;
    Client phone([&] {
      pushed = pushRecords("127.0.0.1", link->port(), key, writeRecordDocument(rows("폰", 500)));
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return link->pushesUnderWay() == 1; }, 10000));
    seam.openAnswer = file;
    // Clicked without waiting: the import waits for the lock.
    QTest::mouseClick(control<QAbstractButton>(main.get(), "BtnLoadData"), Qt::LeftButton);
    auto *data = main->findChild<TDataPage *>();
    ASSERT_TRUE(data->importing());
    auto *bar = control<QProgressBar>(main.get(), "BarImport");
    EXPECT_FALSE(bar->isHidden()) << "the import is seen to go on";

    HttpReply answer;
    {
      Client browser([&] { answer = httpRequest(web->port(), page); });
      ASSERT_TRUE(browser.finished());
    }
    EXPECT_EQ(answer.status, 200);
    type("그동안", "199001011200");
    showChart();
    EXPECT_TRUE(scene().nameLine().startsWith("그동안"));
    EXPECT_EQ(link->pushesUnderWay(), 1) << "the push was still waiting";
    EXPECT_TRUE(data->importing()) << "the import was still waiting";

    lock.exec("ROLLBACK");
    ASSERT_TRUE(phone.finished());
    EXPECT_TRUE(pushed.ok) << pushed.error.toStdString();
    EXPECT_EQ(pushed.merged.added, 500);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !data->importing(); }, 30000));
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(seam.messages.back(),
              "30개의 명식을 추가하였습니다. 이미 있는 0개는 건너뛰었습니다.");
    EXPECT_TRUE(QTest::qWaitFor([&] { return model().rowCount() == 530; }, 10000))
        << "the list shows both";
  }
  other.close();
  other = QSqlDatabase();
  QSqlDatabase::removeDatabase("other");

  for (const HostileDocument &h : hostileDocuments()) {
    PushReply pushed;
    HttpReply answer;
    {
      Client phone([&] { pushed = pushRecords("127.0.0.1", link->port(), key, h.bytes); });
      Client browser([&] { answer = httpRequest(web->port(), page); });
      ASSERT_TRUE(phone.finished() && browser.finished()) << h.what;
    }
    EXPECT_EQ(answer.status, 200) << h.what;
    if (h.refusedWhole) {
      EXPECT_FALSE(pushed.ok) << h.what;
      EXPECT_TRUE(pushed.error.contains("레코드 파일이 아닙니다")) << pushed.error.toStdString();
    } else {
      EXPECT_TRUE(pushed.ok) << h.what;
      EXPECT_EQ(pushed.merged.refused, 1) << h.what;
    }
  }
  EXPECT_EQ(dm->rowCount(), 530);
}

TEST_F(Desktop, ActivationReturnsToTheInputPage) {
  type("홍길동", "199001011200");
  showChart();
  pages()->setCurrentIndex(1);
  QApplication::setActiveWindow(saju.get());
  QApplication::processEvents();
  QApplication::setActiveWindow(main.get());
  QApplication::processEvents();
  if (!main->isActiveWindow()) GTEST_SKIP() << "this platform does not activate windows";
  EXPECT_EQ(pages()->currentIndex(), 0);
  EXPECT_TRUE(control<QLineEdit>(main.get(), "EdiName")->hasFocus());
}

// A place of birth typed with completion and a solar basis: the chart says where and on which
// clock; the saved chart keeps both, and the list brings them back.
TEST_F(Desktop, APlaceAndABasisAreChartedSavedAndReopened) {
  type("진태양", "202402041200");
  auto *place = control<QLineEdit>(main.get(), "EdtPlace");
  QTest::keyClicks(place, "Seo"); // the completion lists the places, the largest first
  ASSERT_NE(place->completer(), nullptr);
  const auto *model = place->completer()->model();
  ASSERT_GT(model->rowCount(), 0);
  EXPECT_TRUE(model->index(0, 0).data().toString().startsWith("서울특별시"))
      << model->index(0, 0).data().toString().toStdString();
  // Picked in the popup as a user picks it: the box then holds the place's name alone.
  QAbstractItemView *popup = place->completer()->popup();
  ASSERT_TRUE(popup->isVisible());
  popup->setCurrentIndex(model->index(0, 0));
  QTest::keyClick(popup, Qt::Key_Return);
  EXPECT_EQ(place->text(), "서울특별시");
  control<QComboBox>(main.get(), "CBBasis")->setCurrentIndex(2); // 진태양시
  showChart();
  ASSERT_TRUE(seam.messages.isEmpty()) << seam.messages.join(' ').toStdString();
  EXPECT_EQ(scene().birthInfo().last(), "출생지 서울특별시 (Asia/Seoul) · 진태양시 11:14");
  EXPECT_TRUE(scene().birthInfo().contains("보정 균시차 -14분"));
  click(saju.get(), "BtnSave");

  // Another chart without a place, then the saved one again from the list.
  place->clear();
  control<QComboBox>(main.get(), "CBBasis")->setCurrentIndex(0);
  type("기본", "199001011200");
  showChart();
  EXPECT_FALSE(scene().birthInfo().last().startsWith("출생지"));
  pages()->setCurrentIndex(1);
  int row = -1;
  for (int i = 0; i < this->model().rowCount(); ++i)
    if (this->model().row(i).NAME == "진태양") row = i;
  ASSERT_GE(row, 0);
  list()->selectRow(row);
  control<QPushButton>(main.get(), "Button3")->click(); // 확인
  EXPECT_EQ(place->text(), "서울특별시");
  EXPECT_EQ(control<QComboBox>(main.get(), "CBBasis")->currentIndex(), 2);
  EXPECT_EQ(scene().birthInfo().last(), "출생지 서울특별시 (Asia/Seoul) · 진태양시 11:14");

  // A village the list lacks: its longitude and zone typed in the box.
  seam.messages.clear();
  place->setText("127.49 Asia/Seoul");
  showChart();
  ASSERT_TRUE(seam.messages.isEmpty()) << seam.messages.join(' ').toStdString();
  EXPECT_EQ(scene().birthInfo().last(), "출생지 경도 127.49 (Asia/Seoul) · 진태양시 11:16");

  // A place that is not on the list is said, not dropped.
  seam.messages.clear();
  place->setText("Zzyzx");
  showChart();
  ASSERT_EQ(seam.messages.size(), 1);
  EXPECT_EQ(seam.messages[0], "'Zzyzx'(으)로 시작하는 곳이 없습니다.");
}

// "같은 시각 두 번": 1987-10-11 02:30 happened twice (summer time ended at 03:00). The form's
// choice reaches the chart with a place and without one (the correction table knows that hour
// too), is saved with the chart, comes back from the list, and 새 명식 returns to the earlier.
TEST_F(Desktop, TheReadingOfADoubledHourIsChartedSavedAndReopened) {
  const auto utc = [](int day, int hour) {
    return QDateTime(QDate(1987, 10, day), QTime(hour, 30), Qt::UTC).toSecsSinceEpoch();
  };
  auto *place = control<QLineEdit>(main.get(), "EdtPlace");
  auto *fold = control<QComboBox>(main.get(), "CBFold");
  EXPECT_EQ(fold->currentText(), "앞의 시각(기본)");
  const struct {
    const char *name;
    const char *place;
    int fold;
    qint64 instant;
  } cases[] = {
      {"앞서울", "서울특별시", 0, utc(10, 16)},
      {"뒤서울", "서울특별시", 1, utc(10, 17)},
      {"뒤기본", "", 1, utc(10, 17)},
  };
  for (const auto &c : cases) {
    seam.messages.clear();
    type(c.name, "198710110230");
    place->setText(c.place);
    fold->setCurrentIndex(c.fold);
    showChart();
    ASSERT_TRUE(seam.messages.isEmpty()) << seam.messages.join(' ').toStdString();
    ASSERT_NE(saju->chart(), nullptr);
    EXPECT_EQ(saju->chart()->instant(), c.instant) << c.name;
    EXPECT_EQ(saju->chart()->fold(), c.fold ? Fold::Later : Fold::Earlier) << c.name;
    click(saju.get(), "BtnSave");
  }
  control<QPushButton>(main.get(), "BtnNew")->click();
  EXPECT_EQ(fold->currentIndex(), 0);
  EXPECT_TRUE(place->text().isEmpty());

  // Each saved chart brings its reading back, and draws the same chart again.
  for (const auto &c : cases) {
    pages()->setCurrentIndex(1);
    int row = -1;
    for (int i = 0; i < this->model().rowCount(); ++i)
      if (this->model().row(i).NAME == c.name) row = i;
    ASSERT_GE(row, 0) << c.name;
    list()->selectRow(row);
    control<QPushButton>(main.get(), "Button3")->click(); // 확인
    EXPECT_EQ(fold->currentIndex(), c.fold) << c.name;
    EXPECT_EQ(place->text(), c.place) << c.name;
    ASSERT_NE(saju->chart(), nullptr);
    EXPECT_EQ(saju->chart()->instant(), c.instant) << c.name;
  }
}

// "음력 기준" in the form is the program's one setting of the lunar months (the calendar window's):
// 1990 lunar 9-02 is 10-20 officially and 10-19 by the month table; the choice made in the form
// reads the typed birth, shows in the form when made elsewhere, and outlasts the program.
TEST_F(Desktop, TheFormsLunarMonthsAreTheProgramsSetting) {
  auto *box = control<QComboBox>(main.get(), "CBLunarMonths");
  EXPECT_EQ(box->currentText(), "월표(기본)");
  type("음력", "199009021200");
  control<QComboBox>(main.get(), "CBYangum")->setCurrentIndex(1); // 음력 평달
  showChart();
  EXPECT_TRUE(saju->request.SBirth.starts_with("19901019")) << saju->request.SBirth;
  box->setCurrentIndex(1);
  emit box->activated(1); // as a pick in the list
  EXPECT_EQ(service->sky().chosenLunarMonths(), LunarMonths::Official);
  showChart();
  EXPECT_TRUE(saju->request.SBirth.starts_with("19901020")) << saju->request.SBirth;
  service->sky().setLunarMonths(LunarMonths::Table); // as the calendar window chooses
  EXPECT_EQ(box->currentIndex(), 0);
  service->sky().setLunarMonths(LunarMonths::Official);
  stop();
  start();
  EXPECT_EQ(control<QComboBox>(main.get(), "CBLunarMonths")->currentIndex(), 1);
}

// "경계 명식만": the saved charts with a pillar that changes within the birth time's uncertainty.
TEST_F(Desktop, TheListCanShowTheChartsThatHangOnMinutes) {
  sql("insert into MyungSik (NAME,BIRTH,YANGUM,SEX,YAJA,JUNGJONG,DOSI) values "
      "('경계','199001011200','0','1','0','0',0), ('한가운데','199001011230','0','1','0','0',0), "
      "('음력','198912050000','1','1','0','0',0), ('잘못','1990','0','1','0','0',0)");
  reloadList();
  EXPECT_EQ(model().rowCount(), 4);
  auto *only = control<QCheckBox>(main.get(), "CBHanging");
  only->setChecked(true);
  // 11:30 corrected (the hour turned 30 minutes before); the lunar date is 1990-01-01 00:00
  // (23:30 corrected: the hour turned at 23:00). Noon corrected is an hour from both; a row that
  // cannot be charted is not listed.
  QStringList names;
  for (int i = 0; i < model().rowCount(); ++i) names << model().row(i).NAME;
  EXPECT_EQ(names, (QStringList{"경계", "음력"}));
  control<QSpinBox>(main.get(), "SEUncertainty")->setValue(0); // the list follows at once
  EXPECT_EQ(model().rowCount(), 0);
  control<QSpinBox>(main.get(), "SEUncertainty")->setValue(60);
  EXPECT_EQ(model().rowCount(), 3);
  only->setChecked(false);
  EXPECT_EQ(model().rowCount(), 4);
}

// The book is read, "경계 명식만" computed and a chart saved off the windows' thread: the window
// answers at once with a progress bar, and shows each result in one step when it is ready.
TEST_F(Desktop, LongWorkRunsBesideTheWindowsAndItsResultComesInOneStep) {
  sql("insert into MyungSik (NAME,BIRTH,YANGUM,SEX,YAJA,JUNGJONG,DOSI) values "
      "('경계','199001011200','0','1','0','0',0), ('한가운데','199001011230','0','1','0','0',0), "
      "('음력','198912050000','1','1','0','0',0)");
  stop();
  start();
  auto *page = main->findChild<TListPage *>();
  auto *bar = control<QProgressBar>(main.get(), "BarWorking");
  auto *cancel = control<QPushButton>(main.get(), "BtnCancelWork");
  // The window is up before the book is read.
  EXPECT_TRUE(page->busy());
  EXPECT_FALSE(bar->isHidden());
  EXPECT_TRUE(cancel->isHidden()); // reading the book is not stopped halfway
  EXPECT_EQ(page->model().rowCount(), 0);
  QSignalSpy settled(page, &TListPage::settled);
  ASSERT_TRUE(settled.wait(20000));
  EXPECT_EQ(page->model().rowCount(), 3);
  EXPECT_TRUE(bar->isHidden());
  EXPECT_EQ(page->countText(), "3건");

  // A reload asked for while one is under way follows it: nothing added meanwhile is missed.
  main->reloadList();
  sql("insert into MyungSik (NAME,BIRTH,YANGUM,SEX,YAJA,JUNGJONG,DOSI) values "
      "('나중','199001011200','0','1','0','0',0)");
  main->reloadList();
  EXPECT_EQ(model().rowCount(), 4);

  // "경계 명식만": the rows it keeps replace the list at once; "취소" drops the filter, and what
  // the computation would have given never arrives late.
  auto *only = control<QCheckBox>(main.get(), "CBHanging");
  only->setChecked(true);
  EXPECT_TRUE(page->busy());
  EXPECT_FALSE(cancel->isHidden());
  EXPECT_EQ(page->model().rowCount(), 4) << "the list stays as it was meanwhile";
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_FALSE(only->isChecked());
  EXPECT_FALSE(page->busy());
  EXPECT_TRUE(bar->isHidden());
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();
  EXPECT_EQ(page->model().rowCount(), 4);
  only->setChecked(true);
  EXPECT_EQ(model().rowCount(), 3); // 경계, 음력, 나중
  only->setChecked(false);
  EXPECT_EQ(model().rowCount(), 4);

  // "저장": said when the worker has stored it; a second click meanwhile saves nothing more.
  type("저장", "199001011200");
  showChart();
  seam.messages.clear();
  QSignalSpy saved(saju.get(), &TFrmSaju::saveFinished);
  auto *save = control<QPushButton>(saju.get(), "BtnSave");
  QTest::mouseClick(save, Qt::LeftButton);
  EXPECT_TRUE(saju->saving());
  QTest::mouseClick(save, Qt::LeftButton);
  EXPECT_TRUE(seam.messages.isEmpty());
  ASSERT_TRUE(saved.wait(20000));
  EXPECT_EQ(seam.messages, QStringList{"저장하였습니다."});
  EXPECT_EQ(model().rowCount(), 5);
  EXPECT_EQ(dm->rowCount(), 5);
}

TEST_F(Desktop, TheListAlwaysHasACurrentRow) {
  for (const char *name : {"나중", "가운데", "처음"}) {
    type(name, "199001011200");
    showChart();
    click(saju.get(), "BtnSave"); // a save reloads the list
    EXPECT_EQ(list()->currentIndex().row(), 0) << name;
  }
  pages()->setCurrentIndex(1);
  EXPECT_EQ(currentName(), "가운데"); // after a reload the first row is current
  list()->selectRow(2);
  EXPECT_EQ(currentName(), "처음");
  clickTitle(2); // the real title: the same record stays current
  EXPECT_EQ(model().boldColumn(), 2);
  EXPECT_EQ(currentName(), "처음");
  clickTitle(0);
  EXPECT_EQ(currentName(), "처음");

  seam.messages.clear();
  control<QPushButton>(main.get(), "Button2")->click(); // 삭제
  EXPECT_EQ(seam.confirms.back(), "정말로 삭제하시겠습니까?");
  EXPECT_EQ(model().rowCount(), 2);
  EXPECT_FALSE(currentName().isEmpty());
  const QString next = currentName();
  control<QPushButton>(main.get(), "Button3")->click(); // 확인
  EXPECT_EQ(control<QLineEdit>(main.get(), "EdiName")->text(), next);
  EXPECT_TRUE(saju->isVisible());

  // An import reloads: the first row is current again.
  seam.saveAnswer = dir.filePath("two.daon");
  control<QPushButton>(main.get(), "BtnSaveData")->click();
  seam.confirmAnswer = true;
  control<QPushButton>(main.get(), "BtnAllDataDelete")->click();
  EXPECT_FALSE(list()->currentIndex().isValid());
  load(seam.saveAnswer);
  EXPECT_EQ(list()->currentIndex().row(), 0);
  EXPECT_EQ(seam.messages,
            (QStringList{"2개의 명식을 저장하였습니다.\n" + seam.saveAnswer,
                         "2개의 명식을 추가하였습니다. 이미 있는 0개는 건너뛰었습니다."}));
}

// The client book in the windows: a saved chart opened from the list is edited in place (its
// SEQ stays, its memo and tags with it); "새 명식" clears every field; the search filters as it
// is typed and says how many it found; a title clicked twice turns the order round with an
// arrow; "올해 대운이 바뀌는 명식" adds the day; "궁합" reads two chosen charts.
TEST_F(Desktop, TheClientBook) {
  ChartRequest kim;
  kim.Name = "김춘자";
  kim.Birth = "198010210700";
  const qint64 kimSeq = dm->insertRequest(kim, "첫 상담", {"단골"});
  ChartRequest lee;
  lee.Name = "이민호";
  lee.Birth = "199001011200";
  lee.Sex = 1;
  lee.Dosi = 3;
  const qint64 leeSeq = dm->insertRequest(lee);
  reloadList();
  pages()->setCurrentIndex(1);

  // Search: as typed, with the count.
  auto *search = control<QLineEdit>(main.get(), "EdtSearch");
  auto *count = control<QLabel>(main.get(), "LblCount");
  EXPECT_EQ(count->text(), "2건");
  search->setText("#단골"); // each keystroke changes the text: the list follows
  EXPECT_EQ(model().rowCount(), 1);
  EXPECT_EQ(model().row(0).SEQ, kimSeq);
  EXPECT_EQ(count->text(), "1건");
  search->setText("甲午"); // 이민호's hour pillar
  ASSERT_EQ(model().rowCount(), 1);
  EXPECT_EQ(model().row(0).SEQ, leeSeq);
  search->setText("zz");
  EXPECT_EQ(model().rowCount(), 0);
  EXPECT_EQ(count->text(), "일치하는 명식이 없습니다");
  search->clear();
  EXPECT_EQ(model().rowCount(), 2);

  // A title clicked twice: the other way round, with the arrow.
  clickTitle(1);
  EXPECT_EQ(model().row(0).NAME, "김춘자");
  clickTitle(1);
  EXPECT_EQ(model().row(0).NAME, "이민호");
  EXPECT_TRUE(list()->horizontalHeader()->isSortIndicatorShown());
  EXPECT_EQ(list()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

  // Whose luck turns in a year: 김춘자's decades open 1983, 1993 … by 대운수 4, as her chart
  // frames them; exactly they start 1985-01-25, 1995-01-25 …
  main->findChild<TListPage *>()->setLuckTurnYear(2023);
  control<QCheckBox>(main.get(), "CBLuckTurn")->setChecked(true);
  ASSERT_EQ(model().rowCount(), 1);
  EXPECT_EQ(model().columnCount(), 4);
  EXPECT_EQ(model().data(model().index(0, 3), Qt::DisplayRole).toString(), "2023년");
  ReadingOptions exact = service->sky().readings();
  exact.luckStart = LuckStartRule::Exact;
  service->sky().setReadings(exact); // 설정 → 대운 시작: the list follows at once
  EXPECT_EQ(model().rowCount(), 0);
  main->findChild<TListPage *>()->setLuckTurnYear(2025);
  control<QCheckBox>(main.get(), "CBLuckTurn")->setChecked(false);
  control<QCheckBox>(main.get(), "CBLuckTurn")->setChecked(true);
  ASSERT_EQ(model().rowCount(), 1);
  EXPECT_EQ(model().data(model().index(0, 3), Qt::DisplayRole).toString(), "2025-01-25");
  exact.luckStart = LuckStartRule::Age;
  service->sky().setReadings(exact);
  control<QCheckBox>(main.get(), "CBLuckTurn")->setChecked(false);
  EXPECT_EQ(model().columnCount(), 3);

  // Open 김춘자 from the list: the form edits her.
  for (int i = 0; i < model().rowCount(); ++i)
    if (model().row(i).SEQ == kimSeq) list()->selectRow(i);
  click(main.get(), "Button3");
  EXPECT_EQ(control<QLabel>(main.get(), "LblEditing")->text(),
            QStringLiteral("저장된 명식을 고치는 중: 김춘자 (SEQ %1)").arg(kimSeq));
  EXPECT_EQ(control<QPlainTextEdit>(main.get(), "EdtMemo")->toPlainText(), "첫 상담");
  EXPECT_EQ(control<QLineEdit>(main.get(), "EdtTags")->text(), "단골");
  control<QLineEdit>(main.get(), "Edtbirth")->setText("198010210730");
  control<QPlainTextEdit>(main.get(), "EdtMemo")->setPlainText("첫 상담\n두 번째 상담");
  control<QLineEdit>(main.get(), "EdtTags")->setText("단골, 재방문");
  click(main.get(), "BtnUpdate");
  EXPECT_EQ(seam.messages.back(), "고쳐 저장하였습니다.");
  EXPECT_EQ(dm->rowCount(), 2) << "edited in place, not saved again";
  const RecordRow edited = *dm->record(kimSeq);
  EXPECT_EQ(edited.BIRTH, "198010210730");
  EXPECT_EQ(edited.memo, "첫 상담\n두 번째 상담");
  EXPECT_EQ(edited.tags, (QStringList{"단골", "재방문"}));

  // 새 명식: nothing of the previous person stays.
  click(main.get(), "BtnNew");
  EXPECT_TRUE(control<QLineEdit>(main.get(), "EdiName")->text().isEmpty());
  EXPECT_TRUE(control<QLineEdit>(main.get(), "Edtbirth")->text().isEmpty());
  EXPECT_EQ(control<QComboBox>(main.get(), "CBSex")->currentIndex(), 0);
  EXPECT_EQ(control<QComboBox>(main.get(), "CBDosi")->currentIndex(), 0);
  EXPECT_TRUE(control<QPlainTextEdit>(main.get(), "EdtMemo")->toPlainText().isEmpty());
  EXPECT_FALSE(control<QPushButton>(main.get(), "BtnUpdate")->isEnabled());
  EXPECT_EQ(control<QLabel>(main.get(), "LblEditing")->text(), "새 명식");

  // 궁합 of the two saved charts.
  pages()->setCurrentIndex(1);
  list()->selectAll();
  click(main.get(), "BtnMatch");
  ASSERT_NE(main->matchWindow(), nullptr);
  EXPECT_TRUE(main->matchWindow()->isVisible());
  // The grouped reading: the two charts' pillars named, the groups, the summary.
  const QString matchText = main->matchWindow()->text();
  for (const char *part :
       {"      시  일  월  연      시  일  월  연", "일간 (천간합·충)",
        "배우자궁 (일지 합·충·형·원진)", "띠 (연지)", "지금의 대운", "요약: 조화 "})
    EXPECT_TRUE(matchText.contains(QString::fromUtf8(part))) << part << matchText.toStdString();
  EXPECT_GT(main->matchWindow()->reading().count, 0u);
}

// The form's 전화 and 이메일 show a saved client's and are saved with "고쳐 저장" (refused, with
// the reason, when they may not be kept); the memo box shows six lines; "상담 기록" lists the
// client's consultations newest first and adds one, which the next edit keeps.
TEST_F(Desktop, ContactsAndConsultationsOfASavedClient) {
  ChartRequest kim;
  kim.Name = "김춘자";
  kim.Birth = "198010210700";
  const qint64 seq = dm->insertRequest(kim, "첫 상담", {}, Contact{"010-1234-5678", "kim@b.kr"});
  dm->addConsultation(seq, QDate(2026, 3, 1), "첫 방문");
  auto *memo = control<QPlainTextEdit>(main.get(), "EdtMemo");
  EXPECT_GE(memo->viewport()->height(), memo->fontMetrics().lineSpacing() * 6);
  auto *phone = control<QLineEdit>(main.get(), "EdtPhone");
  auto *email = control<QLineEdit>(main.get(), "EdtEmail");
  EXPECT_FALSE(control<QPushButton>(main.get(), "BtnHistory")->isEnabled());

  reloadList();
  pages()->setCurrentIndex(1);
  list()->selectRow(0);
  click(main.get(), "Button3");
  EXPECT_EQ(phone->text(), "010-1234-5678");
  EXPECT_EQ(email->text(), "kim@b.kr");
  ASSERT_TRUE(control<QPushButton>(main.get(), "BtnHistory")->isEnabled());
  click(main.get(), "BtnHistory");
  TFrmHistory *history = main->historyWindow();
  ASSERT_NE(history, nullptr);
  EXPECT_TRUE(history->isVisible());
  auto *entries = control<QListWidget>(history, "LstHistory");
  ASSERT_EQ(entries->count(), 1);
  EXPECT_EQ(entries->item(0)->text(), "2026-03-01\n첫 방문");
  control<QDateEdit>(history, "DEConsultation")->setDate(QDate(2026, 12, 1));
  control<QPlainTextEdit>(history, "EdtConsultation")->setPlainText("이직 문의\n봄에 다시");
  click(history, "BtnAddConsultation");
  ASSERT_EQ(entries->count(), 2);
  EXPECT_EQ(entries->item(0)->text(), "2026-12-01\n이직 문의\n봄에 다시");
  EXPECT_TRUE(control<QPlainTextEdit>(history, "EdtConsultation")->toPlainText().isEmpty());
  // An empty entry is refused with a word, and nothing is added.
  seam.messages.clear();
  click(history, "BtnAddConsultation");
  EXPECT_EQ(seam.messages.value(0), "상담 내용을 입력해 주세요.");
  EXPECT_EQ(dm->history(seq).size(), 2u);

  // An e-mail that may not be kept is refused and nothing is written; a good one is saved, and
  // the consultations stay.
  email->setText("kim at b.kr");
  seam.messages.clear();
  click(main.get(), "BtnUpdate");
  ASSERT_EQ(seam.messages.size(), 1);
  EXPECT_TRUE(seam.messages[0].contains("이메일")) << seam.messages[0].toStdString();
  EXPECT_EQ(dm->record(seq)->email, "kim@b.kr");
  phone->setText(" 02-123-4567 ");
  email->clear();
  click(main.get(), "BtnUpdate");
  EXPECT_EQ(seam.messages.back(), "고쳐 저장하였습니다.");
  const RecordRow saved = *dm->record(seq);
  EXPECT_EQ(saved.phone, "02-123-4567");
  EXPECT_EQ(saved.email, "");
  EXPECT_EQ(saved.history, (std::vector<Consultation>{{"2026-12-01", "이직 문의\n봄에 다시"},
                                                      {"2026-03-01", "첫 방문"}}));
  // 인쇄 asks whether the sheet lists them; yes puts them on its notes page, newest first.
  seam.confirms.clear();
  seam.confirmAnswer = false;
  EXPECT_TRUE(saju->chosenConsultations().empty());
  ASSERT_EQ(seam.confirms.size(), 1);
  EXPECT_TRUE(seam.confirms[0].contains("2건")) << seam.confirms[0].toStdString();
  seam.confirmAnswer = true;
  const std::vector<SheetConsultation> chosen = saju->chosenConsultations();
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_EQ(chosen[0].day, "2026-12-01");
  EXPECT_EQ(chosen[1].text, "첫 방문");

  // 새 명식: no one's contact, and no consultations to open.
  click(main.get(), "BtnNew");
  EXPECT_TRUE(phone->text().isEmpty());
  EXPECT_TRUE(email->text().isEmpty());
  EXPECT_FALSE(control<QPushButton>(main.get(), "BtnHistory")->isEnabled());
}

// A memo saved from the phone after the desktop filled its form: "고쳐 저장" from that form is
// refused (nothing written), the window says the chart was changed elsewhere and offers to load
// it; loaded, the form shows what is stored and the next save goes through.
TEST_F(Desktop, ASaveFromAnOlderRevisionIsRefusedAndTheChartReloaded) {
  ChartRequest kim;
  kim.Name = "김춘자";
  kim.Birth = "198010210700";
  const qint64 seq = dm->insertRequest(kim, "첫 상담", {});
  reloadList();
  pages()->setCurrentIndex(1);
  list()->selectRow(0);
  click(main.get(), "Button3");
  auto *memo = control<QPlainTextEdit>(main.get(), "EdtMemo");
  ASSERT_EQ(memo->toPlainText(), "첫 상담");
  // The phone saves first (through the store, as the web's PUT does).
  dm->updateRequest(seq, kim, "휴대폰 메모", {});
  for (const bool reload : {false, true}) {
    SCOPED_TRACE(reload ? "loaded" : "kept");
    memo->setPlainText("책상 메모");
    seam.confirms.clear();
    seam.messages.clear();
    seam.confirmAnswer = reload;
    click(main.get(), "BtnUpdate");
    ASSERT_EQ(seam.confirms.size(), 1);
    EXPECT_EQ(seam.confirms[0], QString::fromUtf8(kChangedElsewhere));
    EXPECT_TRUE(seam.messages.isEmpty()) << "no word of a save";
    EXPECT_EQ(dm->record(seq)->memo, "휴대폰 메모");
    EXPECT_EQ(memo->toPlainText(), reload ? "휴대폰 메모" : "책상 메모");
  }
  memo->setPlainText("둘을 합친 메모");
  seam.confirms.clear();
  click(main.get(), "BtnUpdate");
  EXPECT_TRUE(seam.confirms.isEmpty());
  EXPECT_EQ(seam.messages.back(), "고쳐 저장하였습니다.");
  EXPECT_EQ(dm->record(seq)->memo, "둘을 합친 메모");
  EXPECT_EQ(dm->revision(seq), 2);
  // Saved again from the same form: its tag follows its own saves.
  click(main.get(), "BtnUpdate");
  EXPECT_EQ(seam.messages.back(), "고쳐 저장하였습니다.");
}

TEST_F(Desktop, StoredCodesOutsideTheirListsSayWhy) {
  const struct {
    const char *column, *value, *shown;
  } cases[] = {{"SEX", "'7'", "저장된 SEX 값 '7'은(는) 쓸 수 없는 값입니다 (0..1)."},
               {"YAJA", "'-1'", "저장된 YAJA 값 '-1'은(는) 쓸 수 없는 값입니다 (0..1)."},
               {"JUNGJONG", "'2'", "저장된 JUNGJONG 값 '2'은(는) 쓸 수 없는 값입니다 (0..1)."},
               {"YANGUM", "'3'", "저장된 YANGUM 값 '3'은(는) 쓸 수 없는 값입니다 (0..2)."},
               {"DOSI", "15", "저장된 DOSI 값 '15'은(는) 쓸 수 없는 값입니다 (0..14)."}};
  for (const auto &c : cases) {
    sql("delete from MyungSik");
    sql(QStringLiteral("insert into MyungSik (NAME,BIRTH,YANGUM,SEX,YAJA,JUNGJONG,DOSI) values "
                       "('행','199001011200','0','1','0','0',1)"));
    sql(QStringLiteral("update MyungSik set %1 = %2").arg(c.column, c.value));
    reloadList();
    seam.messages.clear();
    saju->hide();
    control<QPushButton>(main.get(), "Button3")->click();
    EXPECT_EQ(seam.messages, QStringList{c.shown}) << c.column;
    EXPECT_FALSE(saju->isVisible()) << c.column;
  }
}

// The phone page lists the paired browsers when it is looked at and ends one session at a time.
TEST_F(Desktop, ThePhonePageListsAndRevokesPairedBrowsers) {
  ASSERT_NE(service->key(), nullptr);
  const QByteArray session = service->key()->openSession("Mobile Safari");
  pages()->setCurrentIndex(3);
  auto *list = control<QListWidget>(main.get(), "LstSessions");
  ASSERT_EQ(list->count(), 1);
  EXPECT_TRUE(list->item(0)->text().startsWith("Mobile Safari — 마지막 사용 "))
      << list->item(0)->text().toStdString();
  list->setCurrentRow(0);
  click(main.get(), "BtnRevoke");
  EXPECT_FALSE(service->key()->validSession(session));
  EXPECT_EQ(list->item(0)->text(), "없음");
}

// 설정 → 백업: "지금 백업" lists a backup with its date, size and clients; a database found damaged
// at the next start is said in Korean with the newest good backup offered, and once restored the
// list and the phone link work again.
TEST_F(Desktop, TheBackupPageMakesListsAndRestores) {
  RecordRows rows;
  for (int i = 0; i < 3000; ++i)
    rows.push_back({QStringLiteral("백업%1").arg(i), "199001011200", 0, "0", "1", "0", "0", 0,
                    "2026-01-01 00:00:00"});
  dm->merge(rows);
  auto *page = main->findChild<TSettingsPage *>();
  ASSERT_NE(page, nullptr);
  const auto idle = [&] { return QTest::qWaitFor([&] { return !page->busy(); }, 20000); };
  click(main.get(), "BtnSettings"); // 설정: its 백업 section reads the backups
  ASSERT_TRUE(idle());
  EXPECT_EQ(control<QLabel>(main.get(), "LblBackupFolder")->text(), dir.filePath("backup"));
  auto *table = control<QTableWidget>(main.get(), "TblBackups");
  EXPECT_EQ(table->rowCount(), 0);
  QTest::mouseClick(control<QPushButton>(main.get(), "BtnBackupNow"), Qt::LeftButton);
  ASSERT_TRUE(idle());
  ASSERT_TRUE(QTest::qWaitFor([&] { return table->rowCount() == 1; }, 20000));
  EXPECT_EQ(table->item(0, 2)->text(), "3,000");
  EXPECT_TRUE(
      control<QLabel>(main.get(), "LblBackupStatus")->text().startsWith("백업을 만들었습니다"));

  stop();
  damageAPage(dir.filePath("DAON.s3db"));
  seam.confirms.clear();
  seam.messages.clear();
  seam.confirmAnswer = true;
  start();
  EXPECT_EQ(service->store(), nullptr);
  EXPECT_TRUE(service->damaged());
  ASSERT_TRUE(QTest::qWaitFor([&] { return service->store() != nullptr; }, 20000));
  ASSERT_EQ(seam.confirms.size(), 1);
  EXPECT_TRUE(seam.confirms[0].startsWith("데이터베이스가 손상되어 열지 않았습니다."))
      << seam.confirms[0].toStdString();
  EXPECT_TRUE(seam.confirms[0].contains("가장 최근의 온전한 백업("))
      << seam.confirms[0].toStdString();
  EXPECT_TRUE(seam.confirms[0].contains("명식 3000개"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !seam.messages.isEmpty(); }, 20000));
  EXPECT_TRUE(seam.messages.last().startsWith("복원하였습니다"))
      << seam.messages.last().toStdString();
  dm = service->store();
  EXPECT_EQ(dm->rowCount(), 3000);
  EXPECT_TRUE(control<QLabel>(main.get(), "linkStatus")->isHidden());
  EXPECT_NE(service->link(), nullptr);
  EXPECT_EQ(list()->model()->rowCount(), 3000);
}

// The program backs the book up by itself: after the day's first change (not after every one) and,
// with what changed since, as it closes.
TEST_F(Desktop, TheDaysFirstChangeAndTheCloseAreBackedUp) {
  const QString folder = dir.filePath("backup");
  const auto saveOne = [&](const char *name) {
    ChartRequest r;
    r.Name = name;
    r.Birth = "199001011200";
    r.Sex = 1;
    bool done = false;
    service->save(r, {}, {}, [&](qint64, const QString &error) {
      EXPECT_TRUE(error.isNull()) << error.toStdString();
      done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
  };
  saveOne("첫변경");
  ASSERT_TRUE(QTest::qWaitFor([&] { return listBackups(folder).size() == 1; }, 20000));
  const BackupInfo first = listBackups(folder)[0];
  EXPECT_EQ(first.rows, 1);
  saveOne("둘째변경");
  settle();
  service->worker()->post([](RecordStore &) {}, [](const QString &) {});
  ASSERT_TRUE(QTest::qWaitFor([&] { return service->worker()->pending() == 0; }, 20000));
  ASSERT_EQ(listBackups(folder).size(), 1u);
  EXPECT_EQ(listBackups(folder)[0].path, first.path);
  stop();
  const std::vector<BackupInfo> closed = listBackups(folder);
  ASSERT_EQ(closed.size(), 1u); // the day's newest
  EXPECT_EQ(closed[0].rows, 2);
}

TEST_F(Desktop, NoDatabaseSaysWhy) {
  ScriptedSeam other;
  // A data folder whose database file is something else: SQLite refuses it.
  QTemporaryDir broken;
  QFile notADatabase(QDir(broken.path()).filePath("DAON.s3db"));
  ASSERT_TRUE(notADatabase.open(QIODevice::WriteOnly));
  notADatabase.write(QByteArray(4096, 'x'));
  notADatabase.close();
  Service none(broken.path());
  ASSERT_EQ(none.store(), nullptr);
  TMainForm lone(other, none, ServerConfig{0, "127.0.0.1", 0});
  for (const char *button : {"BtnSaveData", "BtnLoadData", "BtnAllDataDelete", "Button2"}) {
    other.messages.clear();
    control<QPushButton>(&lone, button)->click();
    ASSERT_EQ(other.messages.size(), 1) << button;
    EXPECT_TRUE(other.messages[0].startsWith("데이터베이스가 열려 있지 않습니다.")) << button;
    EXPECT_TRUE(other.messages[0].contains("file is not a database"))
        << other.messages[0].toStdString();
  }
  const auto *status = control<QLabel>(&lone, "linkStatus");
  EXPECT_FALSE(status->isHidden());
  EXPECT_TRUE(status->text().contains("file is not a database"));
}

TEST_F(Desktop, ADatabaseFailureIsShownOnceAndTheProgramGoesOn) {
  // The table damaged for every connection, the worker's own too (a dropped table would be made
  // again by the next connection opened).
  sql("drop table MyungSik");
  sql("create view MyungSik as select 1 as SEQ");
  type("저장", "199001011200");
  showChart();
  seam.messages.clear();
  click(saju.get(), "BtnSave");
  ASSERT_EQ(seam.messages.size(), 1);
  EXPECT_TRUE(seam.messages[0].startsWith("저장할 수 없습니다")) << seam.messages[0].toStdString();
  seam.messages.clear();
  reloadList();
  EXPECT_EQ(seam.messages.size(), 1);
  seam.saveAnswer = dir.filePath("x.daon");
  seam.messages.clear();
  control<QPushButton>(main.get(), "BtnSaveData")->click();
  EXPECT_EQ(seam.messages.size(), 1);
  EXPECT_FALSE(QFile::exists(seam.saveAnswer));
}

TEST_F(Desktop, APastedNameLosesWhatARecordFileCannotCarry) {
  QApplication::clipboard()->setText(QString("홍") + QChar(0x01) + "길\t동");
  control<QLineEdit>(main.get(), "EdiName")->clear();
  control<QLineEdit>(main.get(), "EdiName")->setFocus();
  control<QLineEdit>(main.get(), "EdiName")->paste();
  EXPECT_EQ(control<QLineEdit>(main.get(), "EdiName")->text(), "홍길동");
  EXPECT_EQ(seam.messages, QStringList{"성명에 쓸 수 없는 문자(제어 문자)를 뺐습니다."});
  QTest::keyClicks(control<QLineEdit>(main.get(), "EdiName"), "a"); // ordinary typing says nothing
  EXPECT_EQ(seam.messages.size(), 1);
}

TEST_F(Desktop, TheChartGrowsWithItsWindow) {
  type("홍길동", "199001011200");
  showChart();
  auto *expander = control<QToolButton>(saju.get(), "Expander1");
  EXPECT_EQ(expander->text(), "신살");
  EXPECT_EQ(expander->arrowType(), Qt::DownArrow);
  expander->click();
  EXPECT_EQ(expander->arrowType(), Qt::RightArrow);
  EXPECT_FALSE(saju->grid()->starsOpen());
  expander->click();
  EXPECT_TRUE(saju->grid()->starsOpen());

  // The window opens at the chart's size at the zoom where its smallest text is 11 pixels (here a
  // line of warnings under the header), the readings panel beside the chart.
  const QSize natural = scene().size().toSize();
  const QSize legible(static_cast<int>(std::ceil(natural.width() * 11.0 / 9 - 1e-6)),
                      static_cast<int>(std::ceil(natural.height() * 11.0 / 9 - 1e-6)));
  EXPECT_EQ(natural.width(), 648);
  EXPECT_EQ(scene().readingsPanel().left(), 324);
  EXPECT_EQ(saju->size(), legible);
  EXPECT_NEAR(saju->grid()->zoom(), 11.0 / 9, 1e-9);
  EXPECT_EQ(scene().warnings(), QStringList{"시주: 30분 전 癸巳"});
  EXPECT_EQ(scene().natalCell(NatalRow::Titles, kHourColumn).style, "mrHangingLabel");
  EXPECT_EQ(scene().natalCell(NatalRow::Titles, kDayColumn).style, "mrPlainLabel");
  // Twice the size: the drawing doubles with its proportions, and a click still finds its cell.
  saju->resize(natural * 2);
  EXPECT_DOUBLE_EQ(saju->grid()->zoom(), 2.0);
  clickCell(scene().luckCell(LuckBlock::Decades, LuckRow::Stem, 3));
  EXPECT_EQ(scene().luckCell(LuckBlock::Decades, LuckRow::Number, 3).style, "mrPlainSLabel2");
  auto *save = control<QPushButton>(saju.get(), "BtnSave");
  EXPECT_EQ(save->geometry(), QRect(480, 16, 144, 44));
  // A wider window keeps the proportions: the height decides.
  saju->resize(3000, natural.height() * 2);
  EXPECT_DOUBLE_EQ(saju->grid()->zoom(), 2.0);

  // Smaller than legible, the chart keeps its zoom and scrolls; too narrow for the panel beside
  // it, the readings go under the chart.
  saju->resize(natural);
  EXPECT_NEAR(saju->grid()->zoom(), 11.0 / 9, 1e-9);
  EXPECT_EQ(scene().readingsPanel().left(), 0);
  EXPECT_GT(scene().readingsPanel().top(),
            scene().luckCell(LuckBlock::Decades, LuckRow::Stem, 0).rect.top());
  EXPECT_EQ(scene().size().width(), 324);

  // Ctrl+= and Ctrl+- step the zoom (never below legible, within the screen); Ctrl+0 goes back to
  // the legible size.
  QTest::keyClick(saju.get(), Qt::Key_0, Qt::ControlModifier);
  EXPECT_NEAR(saju->grid()->zoom(), 11.0 / 9, 1e-9);
  const QSize back = saju->size();
  QTest::keyClick(saju.get(), Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_EQ(saju->size(), back);
  QTest::keyClick(saju.get(), Qt::Key_Equal, Qt::ControlModifier);
  EXPECT_GT(saju->grid()->zoom(), 11.0 / 9 + 0.01);
  EXPECT_TRUE(saju->screen()->availableGeometry().contains(saju->frameGeometry()));
  QTest::keyClick(saju.get(), Qt::Key_0, Qt::ControlModifier);
  EXPECT_EQ(saju->size(), back);
  EXPECT_EQ(scene().readingsPanel().left(), 324);

  // Another uncertainty marks other pillars at once: none within 10 minutes.
  control<QSpinBox>(main.get(), "SEUncertainty")->setValue(10);
  EXPECT_TRUE(scene().warnings().isEmpty());
  EXPECT_EQ(scene().natalCell(NatalRow::Titles, kHourColumn).style, "mrPlainLabel");
  EXPECT_EQ(main->skyChoice().uncertainty(), 10);
}

TEST_F(Desktop, CaptureAndExportFailuresGiveTheReason) {
  type("홍길동", "199001011200");
  showChart();
  seam.saveAnswer = dir.filePath("no/such/folder/chart.png");
  click(main.get(), "BtnCapture");
  ASSERT_EQ(seam.messages.size(), 1);
  EXPECT_TRUE(seam.messages[0].startsWith(seam.saveAnswer + ": "));
  EXPECT_GT(seam.messages[0].size(), seam.saveAnswer.size() + 2); // the platform's reason

  // A relative data folder: the report still opens by its absolute path.
  const QString cwd = QDir::currentPath();
  QDir::setCurrent(dir.path());
  TFrmSaju relative(
      seam, [this] { return main->readInput(); }, saver(), "rel");
  QDir().mkpath("rel");
  const QString written = relative.writeTextReport();
  QDir::setCurrent(cwd);
  ASSERT_FALSE(written.isEmpty());
  EXPECT_TRUE(QFileInfo(written).isAbsolute());
  EXPECT_EQ(seam.opened.back(), written);
  EXPECT_TRUE(QFile::exists(written));
}

TEST_F(Desktop, CalendarWindowPagesChoosesTheSkyAndFillsTheBirthBox) {
  click(main.get(), "BtnCalendar");
  TFrmCalendar *cal = main->calendarWindow();
  ASSERT_TRUE(cal->isVisible());
  EXPECT_EQ(cal->windowTitle(), "만세력");
  control<QSpinBox>(cal, "EdtYear")->setValue(2024);
  control<QComboBox>(cal, "CBMonth")->setCurrentIndex(1);
  click(cal, "BtnGo");
  EXPECT_TRUE(cal->heading().startsWith("2024년 2월  癸卯년 乙丑월 → 甲辰년 丙寅월"))
      << cal->heading().toStdString();
  // 2024-02-01 is a Thursday: the fifth cell of the first week.
  EXPECT_FALSE(cal->dayCell(0, 3)->hasDate());
  EXPECT_EQ(cal->dayCell(0, 4)->day().date, (Date{2024, 2, 1}));
  CalendarDay *ipchun = nullptr;
  for (int w = 0; w < 6; ++w)
    for (int d = 0; d < 7; ++d)
      if (cal->dayCell(w, d)->hasDate() && cal->dayCell(w, d)->day().date == Date{2024, 2, 4})
        ipchun = cal->dayCell(w, d);
  ASSERT_NE(ipchun, nullptr);
  EXPECT_EQ(ipchun->termText(), "입춘 17:00");
  EXPECT_EQ(ipchun->day().lunar, (LunarDate{2023, 12, 25, false}));

  // The precise sky: the real 입춘 moment, the chart's header says so, and daon.ini keeps it.
  control<QComboBox>(cal, "CBSky")->setCurrentIndex(1);
  EXPECT_EQ(main->skyChoice().kind(), SkyKind::Precise);
  EXPECT_EQ(ipchun->termText(), "입춘 17:27");
  main->saveSettings();
  EXPECT_EQ(QSettings(main->settingsPath(), QSettings::IniFormat).value("Calendar/Sky").toString(),
            "precise");

  click(cal, "BtnNextMonth");
  EXPECT_EQ(cal->month(), 3);
  click(cal, "BtnPrevYear");
  EXPECT_EQ(cal->year(), 2023);
  click(cal, "BtnToday");
  int todays = 0;
  for (int w = 0; w < 6; ++w)
    for (int d = 0; d < 7; ++d) todays += cal->dayCell(w, d)->isToday();
  EXPECT_EQ(todays, 1);

  // A day clicked goes into the birth box as a solar date, the typed time kept.
  control<QSpinBox>(cal, "EdtYear")->setValue(2024);
  control<QComboBox>(cal, "CBMonth")->setCurrentIndex(1);
  click(cal, "BtnGo");
  control<QLineEdit>(main.get(), "Edtbirth")->setText("199001011729");
  control<QComboBox>(main.get(), "CBYangum")->setCurrentIndex(1);
  pages()->setCurrentIndex(2);
  QTest::mouseClick(ipchun, Qt::LeftButton);
  EXPECT_EQ(control<QLineEdit>(main.get(), "Edtbirth")->text(), "202402041729");
  EXPECT_EQ(control<QComboBox>(main.get(), "CBYangum")->currentIndex(), 0);
  EXPECT_EQ(pages()->currentIndex(), 0);
  // 17:29 on the clock is two minutes after the real 입춘 (17:27): the new year under the precise
  // sky. The mean model judges the corrected 16:59 (the 135° meridian) against its 17:00.
  auto yearPillar = [this] {
    return natal(NatalRow::Stem, kYearColumn) + natal(NatalRow::Branch, kYearColumn);
  };
  showChart();
  EXPECT_EQ(scene().skyNote(), "절입 기준: 천문(정밀)");
  EXPECT_EQ(yearPillar(), "甲辰");
  EXPECT_TRUE(seam.messages.isEmpty()) << seam.messages.join('|').toStdString();
  control<QComboBox>(cal, "CBSky")->setCurrentIndex(0);
  showChart();
  EXPECT_EQ(scene().skyNote(), "");
  EXPECT_EQ(yearPillar(), "癸卯");
  control<QComboBox>(cal, "CBSky")->setCurrentIndex(1);
  // A year the precise sky does not cover is refused with its range.
  control<QLineEdit>(main.get(), "Edtbirth")->setText("150001011200");
  showChart();
  ASSERT_EQ(seam.messages.size(), 1);
  EXPECT_TRUE(seam.messages[0].contains("1600년부터 2400년까지"));
}

TEST_F(Desktop, PhonePageShowsThePairingAddressAndMakesANewKey) {
  ASSERT_NE(main->webServer(), nullptr);
  const QString before = control<QLabel>(main.get(), "webAddress")->text();
  EXPECT_EQ(before, main->webServer()->pairingUrl("127.0.0.1"));
  EXPECT_TRUE(before.contains("/?key="));
  EXPECT_FALSE(control<QLabel>(main.get(), "webQr")->pixmap().isNull());
  click(main.get(), "BtnNewKey");
  const QString after = control<QLabel>(main.get(), "webAddress")->text();
  EXPECT_NE(after, before);
  EXPECT_EQ(after, main->webServer()->pairingUrl("127.0.0.1"));
}

// Served on the LAN, the pairing address is https and names the certificate's fingerprint, and
// the QR code carries it after '#' (the browser keeps that part to itself).
TEST_F(Desktop, ThePairingAddressOnTheNetworkNamesTheCertificate) {
  QString lan;
  for (const QHostAddress &a : QNetworkInterface::allAddresses())
    if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) lan = a.toString();
  if (lan.isEmpty()) GTEST_SKIP() << "this computer has no network address";
  ScriptedSeam other;
  QTemporaryDir folder;
  Service served(folder.path());
  TMainForm window(other, served, ServerConfig{0, lan, 0});
  ASSERT_NE(served.web(), nullptr);
  const QString fingerprint = served.web()->fingerprint();
  ASSERT_EQ(fingerprint.size(), 32 * 3 - 1); // AB:CD:… of SHA-256
  const QString shown = control<QLabel>(&window, "webAddress")->text();
  EXPECT_TRUE(
      shown.startsWith(QStringLiteral("https://%1:%2/?key=").arg(lan).arg(served.web()->tlsPort())))
      << shown.toStdString();
  // The fingerprint in two lines of sixteen pairs under its caption.
  EXPECT_TRUE(shown.endsWith("\n인증서 지문(SHA-256):\n" + fingerprint.left(47) + "\n" +
                             fingerprint.mid(48)))
      << shown.toStdString();
  EXPECT_FALSE(control<QLabel>(&window, "webQr")->pixmap().isNull());
}

TEST(Windows, AboutAndUpdateCaptions) {
  TfrmAbout about([] {}, nullptr);
  TfrmUpdate update([] {}, nullptr);
  EXPECT_EQ(about.windowTitle(), "프로그램 안내");
  EXPECT_EQ(update.windowTitle(), "업데이트 안내");
  // No display name: the platform would append it to every title.
  EXPECT_TRUE(QGuiApplication::applicationDisplayName() == QGuiApplication::applicationName());
}

// The symbols come from the relations as the engine codes them: stars of the clash partners'
// elements first, then per combination its shape in the colour of the element it makes.
TEST(ChartSymbols, RelationsMapToTheirPictures) {
  auto branch = [](const char *b, std::initializer_list<const char *> others) {
    Tji x(b);
    for (const char *o : others) x.chkJiHap(Tji(o));
    return x;
  };
  Tgan gap("甲");
  gap.chkGanHap(Tgan("己")); // 甲己 make earth
  gap.chkGanHap(Tgan("庚")); // 甲庚 clash
  Tgan jeong("丁");
  Tji hae("亥");
  jeong.chkAmHap(hae, 3); // 丁亥: hidden on both
  const struct {
    const char *what;
    GanjiChar g;
    std::vector<int> symbols;
  } cases[] = {
      {"甲 with 己 and 庚", gap, {14, 3}},        // a metal star, an earth circle
      {"丁 hidden with 亥", jeong, {0}},          // the grey circle
      {"亥 hidden with 丁", hae, {0}},            //
      {"寅 with 午", branch("寅", {"午"}), {7}},  // three branches: a fire triangle
      {"巳 with 酉", branch("巳", {"酉"}), {9}},  // metal is the compatibility ideograph
      {"亥 with 子", branch("亥", {"子"}), {20}}, // directional: a water square
      {"子 with 午 and 丑", branch("子", {"午", "丑"}), {12, 20, 3}}, // clash stars first
      {"no relation", branch("子", {"子"}), {}},
  };
  for (const auto &c : cases) EXPECT_EQ(relationSymbols(c.g), c.symbols) << c.what;
}

int main(int argc, char **argv) {
  // An offscreen screen of a desktop's size (the plugin's own is 800×600).
  QTemporaryDir screens;
  const QString config = screens.filePath("screens.json");
  QFile f(config);
  if (f.open(QIODevice::WriteOnly))
    f.write(R"({"screens": [{"name": "desk", "x": 0, "y": 0, "width": 1920, "height": 1080,
                "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
  f.close();
  qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
