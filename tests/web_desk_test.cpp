// The web pages in a desktop browser (1280×800) and on paper: the book beside the chart, the
// keys, the form and the month on one screen, and the browser's print of a chart as A4.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

#include "ganji/request.hpp"
#include "records/pairingkey.hpp"
#include "records/recordstore.hpp"
#include "tests/browser.hpp"
#include "web/webserver.hpp"

using namespace daon;

namespace {

class Desk : public testing::Test {
protected:
  QTemporaryDir dir;
  std::unique_ptr<RecordStore> dm;
  std::unique_ptr<PairingKey> key;
  std::unique_ptr<WebServer> server;
  std::unique_ptr<Browser> browser;
  QString base;

  void SetUp() override {
    if (QStandardPaths::findExecutable("chromium").isEmpty())
      GTEST_SKIP() << "chromium is not installed";
    dm = std::make_unique<RecordStore>(dir.path());
    key = std::make_unique<PairingKey>(dir.path());
    server = std::make_unique<WebServer>(dm.get(), *key, WebLimits{});
    ASSERT_TRUE(server->start(0, QHostAddress::LocalHost)) << server->errorString().toStdString();
    for (const auto &[name, birth] :
         {std::pair{"가나다", "198703140530"}, std::pair{"나라마", "195207012340"},
          std::pair{"다바사", "199005050800"}}) {
      ChartRequest r;
      r.Name = name;
      r.Birth = birth;
      r.Sex = 1;
      dm->insertRequest(r);
    }
    browser = std::make_unique<Browser>(dir.filePath("cdp"));
    ASSERT_TRUE(browser->ready());
    base = QStringLiteral("http://127.0.0.1:%1/?key=%2&next=")
               .arg(server->port())
               .arg(server->key().key());
  }
  QString open(const QString &path, int width, int height) {
    return browser->open(base + QUrl::toPercentEncoding(path), width, height);
  }
  void press(const QString &tab, const char *name) {
    browser->eval(tab, QStringLiteral("(document.activeElement || document.body).dispatchEvent("
                                      "new KeyboardEvent('keydown', {key: '%1', bubbles: true}))")
                           .arg(QLatin1String(name)));
  }
  // Nothing of the page is below the window.
  bool fits(const QString &tab) {
    return browser->eval(tab, "document.scrollingElement.scrollHeight <= innerHeight + 1").toBool();
  }
};

QString run(const QString &program, const QStringList &args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// At a desktop's width the book stands beside the chart: the arrows move in the list and show
// each chart beside it, Enter opens the chart on a page of its own; at a phone's width the list
// is the whole page, as before.
TEST_F(Desk, TheBookBesideTheChartMovedByTheKeys) {
  const QString list = open("/", 1280, 800);
  ASSERT_TRUE(browser->waitFor(list, "document.querySelectorAll('#records li').length === 3"));
  ASSERT_TRUE(browser->eval(list, "!!document.getElementById('pane')").toBool());
  EXPECT_TRUE(browser->eval(list, "document.getElementById('pane').hidden").toBool());
  EXPECT_TRUE(fits(list));

  press(list, "ArrowDown");
  ASSERT_TRUE(browser->waitFor(list,
                               "(() => { const d = document.getElementById('pane').contentDocument;"
                               "return d && d.querySelectorAll('#natal .tile').length >= 8; })()"));
  EXPECT_EQ(browser->eval(list, "document.querySelector('#records li.selected .name').textContent")
                .toString(),
            "가나다");
  // Side by side, the pane's chart without a header of its own.
  EXPECT_TRUE(browser
                  ->eval(list, "document.getElementById('pane').getBoundingClientRect().left >= "
                               "document.getElementById('records').getBoundingClientRect().right")
                  .toBool());
  EXPECT_EQ(browser
                ->eval(list, "getComputedStyle(document.getElementById('pane').contentDocument"
                             ".querySelector('header')).display")
                .toString(),
            "none");

  press(list, "ArrowDown");
  press(list, "ArrowDown");
  press(list, "ArrowDown"); // past the last row it stays there
  ASSERT_TRUE(browser->waitFor(
      list, "document.querySelector('#records li.selected .name').textContent === '다바사'"));
  ASSERT_TRUE(browser->waitFor(
      list, "(() => { const d = document.getElementById('pane').contentDocument;"
            "return d && d.getElementById('title').textContent === '다바사'; })()"));
  press(list, "ArrowUp");
  ASSERT_TRUE(browser->waitFor(
      list, "document.querySelector('#records li.selected .name').textContent === '나라마'"));
  // A new search keeps the chosen one marked.
  browser->eval(list, "const f = document.getElementById('find'); f.value = '나';"
                      "f.dispatchEvent(new Event('input'))");
  ASSERT_TRUE(browser->waitFor(list, "document.querySelectorAll('#records li').length === 2"));
  EXPECT_TRUE(browser->waitFor(list, "!!document.querySelector('#records li.selected')"));
  press(list, "Enter");
  ASSERT_TRUE(browser->waitFor(list, "location.pathname === '/chart'"));

  const QString phone = open("/", 390, 844);
  ASSERT_TRUE(browser->waitFor(phone, "document.querySelectorAll('#records li').length === 3"));
  EXPECT_FALSE(browser->eval(phone, "!!document.getElementById('pane')").toBool());
  EXPECT_LE(browser->eval(phone, "document.getElementById('records').getBoundingClientRect().width")
                .toDouble(),
            390);
}

// The book comes a page of 100 at a time: "더 보기" is there only while there are more, and
// brings the next page.
TEST_F(Desk, MoreOfTheBookOnlyWhileThereIsMore) {
  const char *more =
      "(() => { const b = [...document.querySelectorAll('button')]"
      ".find((b) => b.textContent === '더 보기'); return !!b && !!b.offsetParent; })()";
  const QString few = open("/", 390, 844);
  ASSERT_TRUE(browser->waitFor(few, "document.querySelectorAll('#records li').length === 3"));
  EXPECT_FALSE(browser->eval(few, more).toBool());
  for (int i = 0; i < 100; ++i) {
    ChartRequest r;
    r.Name = QStringLiteral("손님%1").arg(i, 3, 10, QChar('0')).toStdString();
    r.Birth = "199001011200";
    dm->insertRequest(r);
  }
  for (const int width : {390, 1280}) {
    const QString many = open("/", width, 844);
    ASSERT_TRUE(browser->waitFor(many, "document.querySelectorAll('#records li').length === 100"));
    EXPECT_TRUE(browser->eval(many, "document.getElementById('status').textContent").toString() ==
                "103개 중 100개");
    ASSERT_TRUE(browser->eval(many, more).toBool()) << width;
    browser->eval(many, "[...document.querySelectorAll('button')]"
                        ".find((b) => b.textContent === '더 보기').click()");
    ASSERT_TRUE(browser->waitFor(many, "document.querySelectorAll('#records li').length === 103"));
    EXPECT_FALSE(browser->eval(many, more).toBool()) << width;
  }
}

// The input form and the month are on one desktop screen; Enter in the form shows the chart.
TEST_F(Desk, TheFormAndTheMonthOnOneScreen) {
  const QString add = open("/add", 1280, 800);
  // The boxes are there before the deferred scripts have run; Enter is the desk script's.
  ASSERT_TRUE(browser->waitFor(
      add, "document.readyState === 'complete' && !!document.querySelector('[name=birth]')"));
  EXPECT_TRUE(browser->waitFor(add, "document.scrollingElement.scrollHeight <= innerHeight + 1"));
  browser->eval(add, "const b = document.querySelector('[name=birth]'); b.value = '198703140530';"
                     "document.querySelector('[name=name]').value = '김수연'; b.focus()");
  press(add, "Enter");
  ASSERT_TRUE(browser->waitFor(add, "document.querySelectorAll('#preview .tile').length >= 8"));

  const QString month = open("/calendar", 1280, 800);
  ASSERT_TRUE(browser->waitFor(month, "document.querySelectorAll('#grid td a').length >= 28"));
  EXPECT_TRUE(browser->waitFor(month, "document.scrollingElement.scrollHeight <= innerHeight + 1"));
}

// The browser's print of a chart is an A4 sheet of the chart alone: no buttons, no header, its
// stems and branches as text.
TEST_F(Desk, APrintedChartIsACleanA4Sheet) {
  if (QStandardPaths::findExecutable("pdfinfo").isEmpty())
    GTEST_SKIP() << "poppler-utils is not installed";
  const QString chart = open("/chart?seq=1", 1280, 800);
  ASSERT_TRUE(browser->waitFor(chart, "document.querySelectorAll('#natal .tile').length >= 8"));
  const QByteArray pdf = browser->printToPdf(chart);
  ASSERT_TRUE(pdf.startsWith("%PDF"));
  const QString file = dir.filePath("print.pdf");
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(pdf);
  out.close();
  const QString info = run("pdfinfo", {file});
  // DAON_SHOTS=DIR keeps the sheet to look at.
  if (qEnvironmentVariableIsSet("DAON_SHOTS"))
    QFile::copy(file, qEnvironmentVariable("DAON_SHOTS") + "/web-print.pdf");
  EXPECT_TRUE(info.contains(QRegularExpression("Page size:.*\\(A4\\)"))) << info.toStdString();
  const int pages = QRegularExpression("Pages:\\s+(\\d+)").match(info).captured(1).toInt();
  EXPECT_GE(pages, 1);
  EXPECT_LE(pages, 2) << info.toStdString();
  const QString text = run("pdftotext", {"-layout", file, "-"});
  EXPECT_TRUE(text.contains("가나다")) << text.toStdString();
  EXPECT_TRUE(text.contains("대운")) << text.toStdString();
  for (const char *gone : {"← 리스트", "그림(PNG)", "인쇄용 PDF"})
    EXPECT_FALSE(text.contains(QString::fromUtf8(gone))) << gone;
}
