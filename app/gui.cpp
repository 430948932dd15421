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

  std::unique_ptr<RecordStore> dm;
  QString dbError;
  try {
    dm = std::make_unique<RecordStore>(dataDir);
  } catch (const std::exception &e) {
    dbError = QString::fromUtf8(e.what());
    seam.message(nullptr, dbError); // the program goes on with an empty list
  }
  TMainForm main(seam, dm.get(), dataDir);
  if (!dm) main.setDatabaseError(dbError);
  TFrmSaju saju(
      seam, [&main] { return main.readInput(); }, dm.get(), dataDir);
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
