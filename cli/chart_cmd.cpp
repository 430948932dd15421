#include "cli/chart_cmd.hpp"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSettings>

#include "cli/options.hpp"
#include "cli/qtapp.hpp"
#include "files/safefile.hpp"
#include "files/skychoice.hpp"
#include "records/recordstore.hpp"
#include "render/chartimage.hpp"
#include "render/sheet.hpp"

namespace daon {
namespace {

using cli::parseInt;
using cli::UsageError;

struct ChartOptions {
  ChartRequest request;
  int decade = -1;
  int year = -1;
  RunChoices run;
  std::string placeQuery;
  std::string out;
  double scale = 1;
  ReadingOptions readings;
  bool screenLayout = false; // --layout screen: the PDF as the chart window draws it
};

const cli::OptionTable<ChartOptions> &chartOptions() {
  static const cli::OptionTable<ChartOptions> table = [] {
    cli::OptionTable<ChartOptions> t = cli::requestOptions<ChartOptions>();
    for (auto &o : cli::placeOptions<ChartOptions>()) t.push_back(o);
    for (auto &o : cli::luckOptions<ChartOptions>()) t.push_back(o);
    for (auto &o : cli::runChoiceOptions<ChartOptions>()) t.push_back(o);
    for (auto &o : cli::readingChoiceOptions<ChartOptions>()) t.push_back(o);
    const cli::OptionTable<ChartOptions> own = {
        {"--out", "FILE", "FILE",
         "FILE.svg (vector, crisp at any zoom), FILE.png, or FILE.pdf (the 감명지 to print:\n"
         "two A4 pages, the header from the data folder's 설정 → 인쇄)",
         [](ChartOptions &o, std::string_view v, std::string_view) { o.out = v; }},
        {"--layout", "sheet|screen", "L",
         "with a PDF: sheet (default), the 감명지 on two A4 pages laid out for paper; screen, the\n"
         "chart window's drawing on one A4 page",
         [](ChartOptions &o, std::string_view v, std::string_view) {
           if (v != "sheet" && v != "screen") throw UsageError("--layout must be sheet or screen");
           o.screenLayout = v == "screen";
         }},
        {"--scale", "S", "S", "with a PNG, pixels per unit (default 1: 324 x 752; 0.5..8)",
         [](ChartOptions &o, std::string_view v, std::string_view) {
           try {
             size_t used = 0;
             o.scale = std::stod(std::string(v), &used);
             if (used != v.size()) throw std::invalid_argument("");
           } catch (const std::exception &) {
             throw UsageError("--scale must be a number, got '" + std::string(v) + "'");
           }
           if (!(o.scale >= 0.5 && o.scale <= 8)) throw UsageError("--scale must be 0.5..8");
         }},
    };
    t.insert(t.end(), own.begin(), own.end());
    return t;
  }();
  return table;
}

// The counsellor's name and contact for the sheet's header, as 설정 → 인쇄 keeps them in the data
// folder's daon.ini (nothing when there is none).
SheetHeader sheetHeaderOf(const QString &dataDir) {
  const QString ini = QDir(resolveDataDir(dataDir)).filePath(QStringLiteral("daon.ini"));
  if (!QFileInfo::exists(ini)) return {};
  const QSettings s(ini, QSettings::IniFormat);
  return {s.value(QLatin1String(kPrintOfficeKey)).toString(),
          s.value(QLatin1String(kPrintContactKey)).toString()};
}

bool endsWith(const std::string &s, const char *suffix) {
  const std::string x = suffix;
  return s.size() >= x.size() && s.compare(s.size() - x.size(), x.size(), x) == 0;
}

} // namespace

const std::string kChartUsage =
    "daon chart --birth YYYYMMDDHHMM [--name N] " +
    cli::optionUsage(chartOptions(), cli::kRequestCodeOptions, cli::kRequestCodeCount) +
    " [--place NAME | --zone ZONE [--longitude DEG]] [--basis B] [--decade K [--year K]]"
    " " +
    cli::runChoiceUsage() + " --out FILE.svg|FILE.png|FILE.pdf [--layout sheet|screen] "
    "[--scale S]";

const std::string kChartHelp =
    "Draws the chart as the chart window draws it, without a window, and writes it to FILE\n"
    "(the format from its extension).\n" +
    cli::optionHelp(chartOptions()) +
    "A rejected request prints its message on stderr and exits 1; bad options exit 2.";

int cmdChart(cli::Args args, cli::Context &ctx) {
  ChartOptions o;
  const cli::Parsed p = cli::parseOptions(chartOptions(), args, o, false);
  if (!p.has("--birth")) throw UsageError("--birth is required");
  if (o.out.empty()) throw UsageError("--out FILE.svg, FILE.png or FILE.pdf is required");
  if (o.year >= 0 && o.decade < 0) throw UsageError("--year needs --decade");
  const bool svg = endsWith(o.out, ".svg"), pdf = endsWith(o.out, ".pdf");
  if (!svg && !pdf && !endsWith(o.out, ".png"))
    throw UsageError("--out must end in .svg, .png or .pdf");
  if (p.has("--layout") && !pdf) throw UsageError("--layout is for a .pdf");
  cli::resolvePlace(o, ctx);
  ctx.chosen.lunar = o.run.lunar;
  const Sky &sky = ctx.sky(o.run.sky);
  const ValidRequest valid = validateRequest(o.request, sky); // a rejection exits 1
  o.request = valid.request();
  const cli::GuiApp gui;
  const Tpalja chart = makePalja(valid);
  const SelectedLuck luck = selectLuck(chart, {o.decade, o.year}, o.readings.luckStart);
  const Sky &other = ctx.sky(o.run.sky == SkyKind::Mean ? SkyKind::Precise : SkyKind::Mean);
  const ChartNotes notes = chartNotes(chart, sky, &other, kDefaultUncertainty);
  const QString path = QString::fromStdString(o.out);
  QByteArray bytes;
  if (svg) {
    bytes = chartSvg(o.request, chart, luck, notes, o.readings);
  } else if (pdf && !o.screenLayout) {
    bytes = sheetPdf(SheetInput{o.request, chart, luck, notes, o.readings,
                                sheetHeaderOf(QString::fromStdString(ctx.dataDir)),
                                QDate::currentDate()});
  } else if (pdf) {
    bytes = chartPrintPdf(fileScene(o.request, chart, luck, notes, o.readings),
                          QStringLiteral("다온 · %1 인쇄")
                              .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
  } else {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(chartImage(o.request, chart, luck, o.scale, notes, o.readings)))
      throw std::runtime_error((path + ": " + writer.errorString()).toStdString());
  }
  writeFileSafely(path, bytes); // a chart names a person: the owner's only
  ctx.out << "chart written to " << o.out << '\n';
  return 0;
}

} // namespace daon
