#include "app/gui.hpp"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>
#include <memory>

#include "app/aboutform.hpp"
#include "app/mainform.hpp"
#include "records/recordstore.hpp"
#include "service/service.hpp"
#include "ui/saju/sajuform.hpp"

namespace daon {

bool loadQtKorean(QTranslator &translator) {
  return translator.load(QLocale(QLocale::Korean, QLocale::SouthKorea), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

int runGui(int argc, char **argv, const char *dataDirArg) {
  QApplication app(argc, argv);
  // No display name: the platform would append it to every window title.
  QApplication::setApplicationName(QStringLiteral("daon"));
  QTranslator qtKorean;
  if (loadQtKorean(qtKorean)) QApplication::installTranslator(&qtKorean);
  UiSeam seam;
  const QString dataDir =
      resolveDataDir(dataDirArg ? QString::fromLocal8Bit(dataDirArg) : QString());

  Service service(dataDir);
  // The program goes on with an empty list. A damaged database is said by the main window, with
  // the newest good backup offered.
  if (!service.store() && !service.damaged()) seam.message(nullptr, service.storeError());
  TMainForm main(seam, service);
  // Saves once a database is open: at the start, or after a damaged one was restored (until then
  // the service says why it cannot).
  const TFrmSaju::Saver save = [&service, &main](const ChartRequest &r, TFrmSaju::SaveDone done) {
    service.save(
        r, main.memo(), main.tags(),
        [done = std::move(done)](qint64, const QString &error) { done(error); }, main.contact());
  };
  TFrmSaju saju(
      seam, [&main] { return main.readInput(); }, save, dataDir);
  main.setChartWindow(&saju);
  auto openGuide = [&] {
    QSettings s(main.settingsPath(), QSettings::IniFormat);
    seam.open(&main, s.value(kGuideUrlKey, defaultGuideUrl()).toString());
  };
  TfrmUpdate update(openGuide, &main);
  TfrmAbout about(openGuide, &main);
  main.setAboutWindow(&about);
  main.show();
  return app.exec();
}

} // namespace daon
