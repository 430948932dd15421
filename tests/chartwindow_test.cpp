// The chart window on a real X server's screen (Xvfb at a laptop's 1366×768 and at 1920×1080):
// it opens beside the main window and wholly on its screen, every text of the chart at 11 pixels
// or more (a window too small for that scrolls), and it comes back at the size it was left at.
// DAON_SHOTS=DIR keeps a screenshot of each screen to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/listpage.hpp"
#include "app/mainform.hpp"
#include "records/recordstore.hpp"
#include "service/service.hpp"
#include "ui/saju/sajuform.hpp"
#include "ui/saju/uiseam.hpp"

using namespace daon;

namespace {

// Every question a window asks is answered "yes" and nothing is shown.
class QuietSeam : public UiSeam {
public:
  void message(QWidget *, const QString &) override {}
  bool confirm(QWidget *, const QString &) override { return true; }
  QString saveFileName(QWidget *, const QString &, const QString &) override { return {}; }
  QString openFileName(QWidget *, const QString &) override { return {}; }
  void open(QWidget *, const QString &) override {}
};

class OnScreen : public testing::Test {
protected:
  QTemporaryDir dir;
  QuietSeam seam;
  std::unique_ptr<Service> service;
  std::unique_ptr<TMainForm> main;
  std::unique_ptr<TFrmSaju> saju;

  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "runs on an X server";
    start();
  }
  void TearDown() override { stop(); }
  void start() {
    service = std::make_unique<Service>(dir.path());
    main = std::make_unique<TMainForm>(seam, *service, ServerConfig{0, "127.0.0.1", 0});
    saju = std::make_unique<TFrmSaju>(
        seam, [this] { return main->readInput(); }, TFrmSaju::Saver{}, dir.path());
    main->setChartWindow(saju.get());
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
  }
  void stop() {
    if (main) main->saveSettings();
    saju.reset();
    main.reset();
    service.reset();
  }
  void chart(const char *birth) {
    main->findChild<QLineEdit *>("EdiName")->setText(QStringLiteral("김수연"));
    main->findChild<QLineEdit *>("Edtbirth")->setText(QString::fromLatin1(birth));
    QTest::mouseClick(main->findChild<QPushButton *>("Button1"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(saju.get()));
    QTest::qWait(50);
  }
  QRect screenRect() const { return main->screen()->availableGeometry(); }
  void shot(const QString &name) const {
    const QString folder = qEnvironmentVariable("DAON_SHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    const QSize s = main->screen()->size();
    main->screen()->grabWindow(0).save(
        QStringLiteral("%1/%2-%3x%4.png").arg(folder, name).arg(s.width()).arg(s.height()));
  }
};

} // namespace

TEST_F(OnScreen, TheChartWindowIsWhollyOnTheScreenWithLegibleText) {
  // The main window at the right edge, as a user may leave it: the chart cannot go right of it.
  main->move(screenRect().right() - main->frameGeometry().width() + 1, screenRect().top());
  for (int round = 0; round < 3; ++round) { // every 확인 opens it at the same, visible place
    chart("198703140530");
    EXPECT_TRUE(screenRect().contains(saju->frameGeometry()))
        << "round " << round << ": " << saju->frameGeometry().x() << ","
        << saju->frameGeometry().y() << " " << saju->frameGeometry().width() << "x"
        << saju->frameGeometry().height();
    EXPECT_GE(saju->grid()->zoom() * 9, 11.0 - 1e-9);
  }
  shot("chart-window");

  // A 700×700 window keeps the text at 11 pixels: the chart scrolls instead of shrinking.
  saju->resize(700, 700);
  QTest::qWait(20);
  EXPECT_GE(saju->grid()->zoom() * 9, 11.0 - 1e-9);
  auto *scroll = saju->findChild<QScrollArea *>("ChartScroll");
  ASSERT_NE(scroll, nullptr);
  EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
  EXPECT_LE(saju->grid()->width(), scroll->viewport()->width() + 1); // no sideways scrolling
  shot("chart-window-700");

  // It comes back at that size the next time the program starts.
  stop();
  start();
  chart("198703140530");
  EXPECT_EQ(saju->size(), QSize(700, 700));
  EXPECT_TRUE(screenRect().contains(saju->frameGeometry()));
}

TEST_F(OnScreen, TheListAndTheFormShowTheirTextsWhole) {
  auto *place = main->findChild<QLineEdit *>("EdtPlace");
  ASSERT_NE(place, nullptr);
  const int room = place->width() - 12; // the box's own margins
  EXPECT_LE(place->fontMetrics().horizontalAdvance(place->placeholderText()), room);

  ChartRequest someone;
  someone.Name = "김수연";
  someone.Birth = "198703140530";
  service->store()->insertRequest(someone);
  main->reloadList();
  auto *pages = main->findChild<QTabWidget *>("PageControl1");
  auto *list = main->findChild<TListPage *>();
  ASSERT_NE(list, nullptr);
  pages->setCurrentWidget(list);
  auto *turn = list->findChild<QAbstractButton *>("CBLuckTurn");
  if (!turn) GTEST_SKIP() << "no 대운 전환 box";
  turn->setChecked(true);
  QTest::qWaitFor([list] { return !list->busy(); }, 10000);
  auto *grid = main->findChild<QTableView *>("JvDBGrid1");
  ASSERT_EQ(grid->model()->columnCount(), 4);
  const QHeaderView *head = grid->horizontalHeader();
  EXPECT_LE(head->sectionViewportPosition(3) + head->sectionSize(3), grid->viewport()->width());
  EXPECT_GE(head->sectionSize(3), head->fontMetrics().horizontalAdvance("대운 전환"));
  QTest::qWait(100);
  shot("list-luck-turn");
}

int main(int argc, char **argv) {
  QApplication app(argc, argv); // on the X server DISPLAY names
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
