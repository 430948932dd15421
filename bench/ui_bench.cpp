// Desktop timings without a display: build/bench/ui_bench
// Start-up to the main window shown; "확인" to the fully drawn chart; the list page with 100,000
// saved rows (open, scroll, sort); an import of 100,000 rows with the windows' longest wait; and
// the windows' longest wait (the gap between two ticks of a 10 ms timer) while each long piece of
// work runs at 100,000 saved charts: the start, an import, a phone's push, the chart window's
// save and the "경계 명식만" filter.
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "app/aboutform.hpp"
#include "app/listpage.hpp"
#include "app/mainform.hpp"
#include "app/pages.hpp"
#include "app/recordsmodel.hpp"
#include "service/service.hpp"
#include "records/recordfile.hpp"
#include "records/recordstore.hpp"
#include "records/recordsworker.hpp"
#include "files/safefile.hpp"
#include "ui/saju/sajuform.hpp"

using namespace daon;

namespace {

class SilentSeam : public UiSeam {
public:
  QString openAnswer;
  void message(QWidget *, const QString &) override {}
  bool confirm(QWidget *, const QString &) override { return true; }
  QString openFileName(QWidget *, const QString &) override { return openAnswer; }
  void open(QWidget *, const QString &) override {}
};

// A row of the generated books: varied names, births and codes, some with memos and tags.
RecordRow generatedRow(int i, const QString &prefix) {
  return {prefix + QString::number((i * 7919) % 100000),
          QString::asprintf("%04d%02d%02d%02d%02d", 1900 + (i * 37) % 120, 1 + (i * 7) % 12,
                            1 + (i * 11) % 28, (i * 5) % 24, (i * 13) % 60),
          0,
          QString::number(i % 2),
          "1",
          "0",
          "0",
          i % 15,
          "2026-01-01 00:00:00",
          std::nullopt,
          i % 10 == 0 ? QStringLiteral("상담 %1").arg(i) : QString(),
          i % 7 == 0 ? QStringList{QStringLiteral("단골")} : QStringList{}};
}

// The chart window's "저장": through the service, as the program's own window saves.
TFrmSaju::Saver chartSaver(Service &service) {
  return [&service](const ChartRequest &r, TFrmSaju::SaveDone done) {
    service.save(r, {}, {},
                 [done = std::move(done)](qint64, const QString &error) { done(error); });
  };
}

// The longest gap between two ticks of a 10 ms timer on the windows' thread while `work` starts
// and until `done` holds (the events processed meanwhile as the program's loop would).
double longestWait(QApplication &app, const std::function<void()> &work,
                   const std::function<bool()> &done, double *elapsed = nullptr) {
  QElapsedTimer gap, total;
  double worst = 0;
  QTimer tick;
  tick.setInterval(10);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    worst = std::max(worst, gap.nsecsElapsed() / 1e6);
    gap.restart();
  });
  gap.start();
  total.start();
  tick.start();
  work();
  const double first = gap.nsecsElapsed() / 1e6; // a start that does everything at once
  if (std::getenv("DAON_BENCH_DETAIL")) std::printf("  (the action itself: %.0f ms)\n", first);
  worst = std::max(worst, first);
  while (!done()) app.processEvents(QEventLoop::AllEvents, 5);
  if (elapsed) *elapsed = total.nsecsElapsed() / 1e6;
  for (int i = 0; i < 3; ++i) app.processEvents(QEventLoop::AllEvents, 20);
  return std::max(worst, gap.nsecsElapsed() / 1e6);
}

// Each long piece of work at 100,000 saved charts, with the windows' longest wait.
void stalls(QApplication &app) {
  QTemporaryDir dir;
  {
    RecordRows rows;
    for (int i = 0; i < 100000; ++i) rows.push_back(generatedRow(i, QStringLiteral("이름")));
    RecordStore store(dir.path());
    store.merge(rows);
    store.ensureIndex();
  }
  SilentSeam seam;
  std::unique_ptr<Service> service;
  std::unique_ptr<TMainForm> main;
  std::unique_ptr<TFrmSaju> saju;
  QTableView *grid = nullptr;
  const auto listed = [&] { return grid ? grid->model()->rowCount() : -1; };
  double ms = 0;
  const double start = longestWait(
      app,
      [&] {
        service = std::make_unique<Service>(dir.path());
        main = std::make_unique<TMainForm>(seam, *service, ServerConfig{0, "127.0.0.1", 0});
        saju = std::make_unique<TFrmSaju>(
            seam, [&] { return main->readInput(); }, chartSaver(*service), dir.path());
        main->setChartWindow(saju.get());
        main->show();
        grid = main->findChild<QTableView *>(QStringLiteral("JvDBGrid1"));
      },
      [&] { return listed() == 100000; }, &ms);
  std::printf("the windows' longest wait at 100,000 saved charts (a 10 ms timer):\n"
              "  start until the list shows them: %.0f ms (%.0f ms in all)\n",
              start, ms);

  RecordRows file;
  for (int i = 0; i < 10000; ++i) file.push_back(generatedRow(i, QStringLiteral("새")));
  seam.openAnswer = dir.filePath("more.daon");
  writeFileSafely(seam.openAnswer, writeRecordDocument(file));
  const double import = longestWait(
      app, [&] { main->findChild<QPushButton *>(QStringLiteral("BtnLoadData"))->click(); },
      [&] { return listed() == 110000; }, &ms);
  std::printf("  \"불러오기\" of 10,000 rows until listed: %.0f ms (%.0f ms in all)\n", import, ms);

  // A phone's push: its document merged on a worker, then the windows told of the new rows.
  RecordRows pushed;
  for (int i = 0; i < 10000; ++i) pushed.push_back(generatedRow(i, QStringLiteral("폰")));
  RecordsWorker phone(dir.path());
  const double push = longestWait(
      app,
      [&] {
        phone.run(
            [&](RecordStore &store) {
              const MergeResult merged = store.merge(pushed);
              RecordsWorker::indexQuietly(store); // as the link's worker does
              return merged;
            },
            [&](const RecordsWorker::Outcome &) { emit service->recordsChanged(); });
      },
      [&] { return listed() == 120000; }, &ms);
  std::printf("  a phone's push of 10,000 rows until listed: %.0f ms (%.0f ms in all)\n", push, ms);

  main->findChild<QLineEdit *>(QStringLiteral("Edtbirth"))->setText("199001011200");
  main->findChild<QPushButton *>(QStringLiteral("Button1"))->click();
  const double save = longestWait(
      app, [&] { saju->findChild<QPushButton *>(QStringLiteral("BtnSave"))->click(); },
      [&] { return listed() == 120001; }, &ms);
  std::printf("  the chart window's \"저장\" until listed: %.0f ms (%.0f ms in all)\n", save, ms);

  auto *hanging = main->findChild<QCheckBox *>(QStringLiteral("CBHanging"));
  const double filter = longestWait(
      app, [&] { hanging->setChecked(true); }, [&] { return listed() > 0 && listed() < 120001; },
      &ms);
  std::printf("  \"경계 명식만\" over 120,001 rows until shown (%d): %.0f ms (%.0f ms in all)\n",
              listed(), filter, ms);
  saju.reset();
  main.reset();
  service.reset();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
  QElapsedTimer startup;
  startup.start();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  SilentSeam seam;
  Service service(dir.path());
  RecordStore *dm = service.store();
  TMainForm main(seam, service, ServerConfig{0, "127.0.0.1", 0});
  TFrmSaju saju(
      seam, [&] { return main.readInput(); }, chartSaver(service), dir.path());
  main.setChartWindow(&saju);
  TfrmUpdate update([] {}, &main);
  TfrmAbout about([] {}, &main);
  main.show();
  main.grab(); // painted
  // The real controls, by their object names, as a user's clicks reach them.
  auto *birth = main.findChild<QLineEdit *>(QStringLiteral("Edtbirth"));
  auto *confirm = main.findChild<QPushButton *>(QStringLiteral("Button1"));
  auto *grid = main.findChild<QTableView *>(QStringLiteral("JvDBGrid1"));
  auto *find = main.findChild<QLineEdit *>(QStringLiteral("JvDBFindEdit1"));
  QHeaderView *titles = grid->horizontalHeader();
  std::printf("start-up to the main window shown: %.1f ms\n", startup.nsecsElapsed() / 1e6);

  std::vector<double> times;
  const char *births[] = {"199001011200", "150005171420", "202302011530", "198405152330"};
  for (int i = 0; i < 40; ++i) {
    birth->setText(births[i % 4]);
    QElapsedTimer t;
    t.start();
    confirm->click();
    saju.grab(); // every cell painted
    times.push_back(t.nsecsElapsed() / 1e6);
  }
  std::printf(
      "\"확인\" to the fully drawn chart: median %.1f ms, worst %.1f ms (births 1990, 1500, "
      "lunar 2023, 1984)\n",
      median(times), *std::max_element(times.begin(), times.end()));

  RecordRows rows;
  for (int i = 0; i < 100000; ++i) rows.push_back(generatedRow(i, QStringLiteral("이름")));
  dm->merge(rows);
  QElapsedTimer t;
  t.start();
  dm->ensureIndex();
  std::printf("search index of 100,000 charts (once, after an upgrade or an import): %.0f ms\n",
              t.nsecsElapsed() / 1e6);
  t.restart();
  main.reloadList(); // read on the worker; shown when it is read
  auto *list = main.findChild<TListPage *>();
  while (list->busy()) app.processEvents(QEventLoop::AllEvents, 5);
  grid->grab();
  std::printf("list page with %d rows: open %.0f ms", grid->model()->rowCount(),
              t.nsecsElapsed() / 1e6);
  t.restart();
  grid->scrollToBottom();
  grid->grab();
  grid->verticalScrollBar()->setValue(50000);
  grid->grab();
  std::printf(", scroll %.0f ms", t.nsecsElapsed() / 1e6);
  for (int column : {1, 2, 0}) {
    t.restart();
    emit titles->sectionClicked(column); // what a click on the title sends
    grid->grab();
    std::printf(", sort by %s %.0f ms",
                column == 0   ? "NAME"
                : column == 1 ? "BIRTH"
                              : "YANGUM",
                t.nsecsElapsed() / 1e6);
  }
  t.restart();
  find->setText(QStringLiteral("이름9999"));
  std::printf(", find %.0f ms\n", t.nsecsElapsed() / 1e6);
  // The search, a keystroke at a time: each text as typed, the list filtered and drawn.
  auto *search = main.findChild<QLineEdit *>(QStringLiteral("EdtSearch"));
  std::vector<double> keys;
  double worst = 0;
  QString worstText;
  for (const QString &typed :
       {QStringLiteral("이"), QStringLiteral("이름"), QStringLiteral("이름9"),
        QStringLiteral("이름99"), QStringLiteral("1"), QStringLiteral("19"), QStringLiteral("198"),
        QStringLiteral("1980"), QStringLiteral("1980-1"), QStringLiteral("1980-10"),
        QStringLiteral("甲子"), QStringLiteral("일주:甲子"), QStringLiteral("#단골"),
        QStringLiteral("상담 7"), QStringLiteral("대운전환:2027"), QString()}) {
    t.restart();
    search->setText(typed);
    grid->grab();
    const double ms = t.nsecsElapsed() / 1e6;
    keys.push_back(ms);
    if (ms > worst) worst = ms, worstText = typed;
  }
  std::printf("search as typed over 100,000 charts: median %.1f ms a keystroke, worst %.1f ms "
              "('%s')\n",
              median(keys), worst, qPrintable(worstText));

  // "불러오기" of 100,000 new rows: the file is read and merged, and its search index computed,
  // on the service's worker while a 10 ms timer times the windows' event loop.
  RecordRows more;
  for (int i = 0; i < 100000; ++i)
    more.push_back({QStringLiteral("새%1").arg(i), QStringLiteral("198506151230"), 0, "0", "1", "0",
                    "0", i % 15, "2026-01-01 00:00:00"});
  seam.openAnswer = dir.filePath("more.daon");
  writeFileSafely(seam.openAnswer, writeRecordDocument(more));
  auto *data = main.findChild<TDataPage *>();
  QElapsedTimer total, gap;
  double worstWhileImporting = 0, worstAfter = 0;
  QTimer tick;
  tick.setInterval(10);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    (data->importing() ? worstWhileImporting : worstAfter) =
        std::max(data->importing() ? worstWhileImporting : worstAfter, gap.nsecsElapsed() / 1e6);
    gap.restart();
  });
  total.start();
  gap.start();
  tick.start();
  main.findChild<QPushButton *>(QStringLiteral("BtnLoadData"))->click();
  while (data->importing() || list->busy()) app.processEvents(QEventLoop::AllEvents, 5);
  const double importMs = total.nsecsElapsed() / 1e6;
  for (int i = 0; i < 3; ++i) app.processEvents(QEventLoop::AllEvents, 20);
  tick.stop();
  std::printf(
      "\"불러오기\" of 100,000 new rows: %.0f ms to the list reloaded (%d rows); the windows' "
      "longest wait: %.0f ms while the worker read, merged and indexed, %.0f ms for the "
      "list's reload\n",
      importMs, grid->model()->rowCount(), worstWhileImporting, worstAfter);
  stalls(app);
  return 0;
}
