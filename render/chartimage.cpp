#include "render/chartimage.hpp"

#include <QBuffer>
#include <QDate>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <cmath>

namespace daon {

ChartScene fileScene(const ChartRequest &request, const Tpalja &chart, const SelectedLuck &luck,
                     const ChartNotes &notes) {
  return ChartScene(request, chart, luck,
                    SceneOptions{QDate::currentDate().year(), false, true, notes});
}

QByteArray chartSvg(const ChartRequest &request, const Tpalja &chart, const SelectedLuck &luck,
                    const ChartNotes &notes) {
  return sceneSvg(fileScene(request, chart, luck, notes));
}

QByteArray sceneSvg(const ChartScene &scene) {
  const QSize size = scene.size().toSize();
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setSize(size);
  svg.setViewBox(QRect(QPoint(0, 0), size));
  svg.setTitle(QStringLiteral("명식"));
  {
    QPainter p(&svg);
    scene.paint(p);
  }
  return out;
}

QImage sceneImage(const ChartScene &scene, double scale, const QColor &background) {
  const QSizeF s = scene.size() * scale;
  QImage image(static_cast<int>(std::lround(s.width())), static_cast<int>(std::lround(s.height())),
               QImage::Format_ARGB32_Premultiplied);
  image.fill(background);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.scale(scale, scale);
  scene.paint(p);
  return image;
}

QImage chartImage(const ChartRequest &request, const Tpalja &chart, const SelectedLuck &luck,
                  double scale, const ChartNotes &notes) {
  return sceneImage(fileScene(request, chart, luck, notes), scale, Qt::white);
}

QByteArray chartPdf(const ChartRequest &request, const Tpalja &chart, const SelectedLuck &luck,
                    const ChartNotes &notes) {
  const ChartScene scene = fileScene(request, chart, luck, notes);
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter pdf(&buffer);
  pdf.setTitle(QStringLiteral("명식"));
  pdf.setCreator(QStringLiteral("다온"));
  // One page the size of the chart, in points: the scene's units at 72 per inch.
  pdf.setPageSize(QPageSize(scene.size(), QPageSize::Point));
  pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
  pdf.setResolution(72);
  {
    QPainter p(&pdf);
    scene.paint(p);
  }
  return out;
}

} // namespace daon
