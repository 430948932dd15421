#include "render/chartimage.hpp"

#include <QBuffer>
#include <QDate>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <cmath>
#include <functional>

namespace daon {

namespace {

// A PDF of one page without margins whose units are points (72 per inch).
QByteArray onePagePdf(const QPageSize &page, const std::function<void(QPainter &)> &paint) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter pdf(&buffer);
  pdf.setTitle(QStringLiteral("명식"));
  pdf.setCreator(QStringLiteral("다온"));
  pdf.setPageSize(page);
  pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
  pdf.setResolution(72);
  {
    QPainter p(&pdf); // the document is written out when the painter ends
    paint(p);
  }
  return out;
}

} // namespace

ChartScene fileScene(const ChartRequest &request, const Tpalja &chart, const SelectedLuck &luck,
                     const ChartNotes &notes, const ReadingOptions &readings) {
  return ChartScene(request, chart, luck,
                    SceneOptions{QDate::currentDate().year(), false, true, notes, readings});
}

QByteArray chartSvg(const ChartRequest &request, const Tpalja &chart, const SelectedLuck &luck,
                    const ChartNotes &notes, const ReadingOptions &readings) {
  return sceneSvg(fileScene(request, chart, luck, notes, readings));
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
                  double scale, const ChartNotes &notes, const ReadingOptions &readings) {
  return sceneImage(fileScene(request, chart, luck, notes, readings), scale, Qt::white);
}

void paintPrintPage(QPainter &p, const QRectF &page, const ChartScene &scene,
                    const QString &footer) {
  // Units of the page: a twelfth of an inch would be too coarse for a printer; everything is laid
  // out in points of an A4 sheet and scaled to the page.
  const QSizeF a4(595, 842);
  const double unit = std::min(page.width() / a4.width(), page.height() / a4.height());
  p.save();
  p.translate(page.topLeft());
  p.scale(unit, unit);
  const double margin = 30, gap = 14, footerHeight = 16;
  const double top = margin, bottom = a4.height() - margin - footerHeight;
  // The chart (header, birth band, pillars, stars, luck) on the left, as large as the page's
  // height allows; the readings take the rest of the width.
  const QRectF chartPart(0, 0, ChartScene::kWidth, scene.readingsPanel().top());
  const double s1 = std::min(300 / chartPart.width(), (bottom - top) / chartPart.height());
  const double rightLeft = margin + chartPart.width() * s1 + gap;
  const double rightWidth = a4.width() - margin - rightLeft;
  p.save();
  p.translate(margin, top);
  p.scale(s1, s1);
  p.setClipRect(chartPart);
  scene.paint(p);
  p.restore();
  // The readings and the balance on the right.
  const QRectF panel = scene.readingsPanel();
  const double s2 = std::min(rightWidth / panel.width(), (bottom - top) / panel.height());
  p.save();
  p.translate(rightLeft, top);
  p.scale(s2, s2);
  p.translate(-panel.left(), -panel.top());
  p.setClipRect(panel);
  scene.paint(p);
  p.restore();
  QFont f = p.font();
  f.setPixelSize(8);
  p.setFont(f);
  p.setPen(QColor(0x60, 0x60, 0x60));
  p.drawText(QRectF(margin, bottom + 4, a4.width() - 2 * margin, footerHeight),
             Qt::AlignLeft | Qt::AlignVCenter, footer);
  p.restore();
}

QByteArray chartPrintPdf(const ChartScene &scene, const QString &footer) {
  return onePagePdf(QPageSize(QPageSize::A4), [&](QPainter &p) {
    paintPrintPage(p, QRectF(QPointF(0, 0), QSizeF(595, 842)), scene, footer);
  });
}

QByteArray chartPdf(const ChartRequest &request, const Tpalja &chart, const SelectedLuck &luck,
                    const ChartNotes &notes, const ReadingOptions &readings) {
  const ChartScene scene = fileScene(request, chart, luck, notes, readings);
  // One page the size of the chart, in points: the scene's units at 72 per inch.
  return onePagePdf(QPageSize(scene.size(), QPageSize::Point),
                    [&](QPainter &p) { scene.paint(p); });
}

} // namespace daon
