// The chart window's drawing without a window, for the command line and the web pages: the same
// grid, drawn for a request and a chosen decade and year, as SVG (crisp at any zoom) or as an
// image. Needs a QApplication (the offscreen platform will do).
#pragma once

#include <QByteArray>
#include <QImage>

#include "ganji/palja.hpp"
#include "ganji/request.hpp"

namespace daon {

// decade -1: none chosen; year -1: none (a year needs a decade). Selects them on the chart.
QByteArray chartSvg(const ChartRequest &request, Tpalja &chart, int decade, int year);
QImage chartImage(const ChartRequest &request, Tpalja &chart, int decade, int year, double scale);
// A drawn grid painted into an image at a scale (pixels per unit) over a background.
QImage gridImage(class QWidget &grid, double scale, const class QColor &background);

} // namespace daon
