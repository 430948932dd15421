// The chart window's drawing without a window, for the command line and the web pages: the same
// grid, drawn for a request and a chosen decade and year, as SVG (crisp at any zoom) or as an
// image. Needs a QApplication (the offscreen platform will do).
#pragma once

#include <QByteArray>
#include <QImage>

#include "ganji/palja.hpp"
#include "ganji/request.hpp"

namespace daon {

// The chart with the luck chosen in `luck` (selectLuck).
QByteArray chartSvg(const ChartRequest &request, const Tpalja &chart, const SelectedLuck &luck);
QImage chartImage(const ChartRequest &request, const Tpalja &chart, const SelectedLuck &luck,
                  double scale);
// A drawn grid painted into an image at a scale (pixels per unit) over a background.
QImage gridImage(class QWidget &grid, double scale, const class QColor &background);

} // namespace daon
