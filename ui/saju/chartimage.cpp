#include "ui/saju/chartimage.hpp"

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>
#include <cmath>
#include <memory>

#include "ui/saju/chartgrid.hpp"

namespace daon {
namespace {

std::unique_ptr<ChartGrid> drawnGrid(const ChartRequest &request, Tpalja &chart, int decade,
                                     int year) {
  // Never shown: a window of its own would count as the application's last one when it goes.
  auto grid = std::make_unique<ChartGrid>(nullptr);
  grid->ensurePolished();
  grid->drawChart(request, chart);
  if (decade >= 0 && decade <= 9) {
    chart.selectDaeun(decade);
    grid->drawDecadeSelection(chart, decade);
    if (year >= 0 && year <= 9) {
      chart.selectSeun(year);
      grid->drawYearSelection(chart, year);
    }
  }
  return grid;
}

} // namespace

QByteArray chartSvg(const ChartRequest &request, Tpalja &chart, int decade, int year) {
  const auto grid = drawnGrid(request, chart, decade, year);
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

QImage chartImage(const ChartRequest &request, Tpalja &chart, int decade, int year, double scale) {
  return gridImage(*drawnGrid(request, chart, decade, year), scale, Qt::white);
}

} // namespace daon
