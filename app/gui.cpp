#include "app/gui.hpp"

#include <QApplication>
#include <QSettings>
#include <memory>

#include "app/aboutform.hpp"
#include "app/mainform.hpp"
#include "records/tdm.hpp"
#include "ui/saju/sajuform.hpp"

namespace daon {

int runGui(int argc, char **argv, const char *dataDirArg) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("daon"));
  QApplication::setApplicationDisplayName(QStringLiteral("다온"));
  UiSeam seam;
  const QString dataDir =
      resolveDataDir(dataDirArg ? QString::fromLocal8Bit(dataDirArg) : QString());

  std::unique_ptr<TDM> dm;
  try {
    dm = std::make_unique<TDM>(dataDir);
  } catch (const RecordsError &e) {
    seam.message(nullptr, e.message()); // the program goes on with an empty list
  }
  TMainForm main(seam, dm.get(), dataDir);
  TFrmSaju saju(
      seam, [&main] { return main.readInput(); }, dm.get(), dataDir);
  main.setChartWindow(&saju);
  auto openGuide = [&] {
    QSettings s(main.settingsPath(), QSettings::IniFormat);
    seam.open(s.value(kGuideUrlKey, defaultGuideUrl()).toString());
  };
  TfrmUpdate update(openGuide, &main);
  TfrmAbout about(openGuide, &main);
  main.setAboutWindow(&about);
  main.show();
  return app.exec();
}

} // namespace daon
