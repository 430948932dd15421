#include "ui/saju/chartimage.hpp"

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>
#include <cmath>
#include <memory>

#include "ui/saju/chartgrid.hpp"

namespace daon {
namespace {

std::unique_ptr<ChartGrid> drawnGrid(const ChartRequest &request, const Tpalja &chart,
                                     const SelectedLuck &luck) {
  // Never shown: a window of its own would count as the application's last one when it goes.
  auto grid = std::make_unique<ChartGrid>(nullptr);
  grid->ensurePolished();
  grid->drawChart(request, chart);
  if (luck.years) {
    grid->drawDecadeSelection(chart, *luck.years);
    if (luck.months) grid->drawYearSelection(*luck.years, *luck.months);
  }
  return grid;
}

} // namespace

QByteArray chartSvg(const ChartRequest &request, const Tpalja &chart, const SelectedLuck &luck) {
  const auto grid = drawnGrid(request, chart, luck);
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setSize(QSize(ChartGrid::kWidth, ChartGrid::kHeight));
  svg.setViewBox(QRect(0, 0, ChartGrid::kWidth, ChartGrid::kHeight));
  svg.setTitle(QStringLiteral("명식"));
  {
    QPainter p(&svg);
    grid->render(&p, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  }
  return out;
}

QImage gridImage(QWidget &grid, double scale, const QColor &background) {
  QImage image(static_cast<int>(std::lround(grid.width() * scale)),
               static_cast<int>(std::lround(grid.height() * scale)),
               QImage::Format_ARGB32_Premultiplied);
  image.fill(background);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.scale(scale, scale);
  grid.render(&p, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  return image;
}

QImage chartImage(const ChartRequest &request, const Tpalja &chart, const SelectedLuck &luck,
                  double scale) {
  return gridImage(*drawnGrid(request, chart, luck), scale, Qt::white);
}

} // namespace daon
