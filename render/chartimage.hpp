// The chart drawn without a window, for the command line and the web pages: SVG (crisp at any
// zoom), an image at a scale, or a one-page PDF. Needs a QGuiApplication (the offscreen platform
// will do) for its fonts.
#pragma once

#include <QByteArray>
#include <QImage>

#include "render/chartscene.hpp"

namespace daon {

// The scene a file shows: the whole chart with its notes, the current year for the age line.
// The readings panel follows `readings`.
ChartScene fileScene(const ChartRequest &request, const Tpalja &chart, const SelectedLuck &luck,
                     const ChartNotes &notes = {}, const ReadingOptions &readings = {});

QByteArray chartSvg(const ChartRequest &request, const Tpalja &chart, const SelectedLuck &luck,
                    const ChartNotes &notes = {}, const ReadingOptions &readings = {});
// scale: pixels per unit; the image is the scene's size times the scale.
QImage chartImage(const ChartRequest &request, const Tpalja &chart, const SelectedLuck &luck,
                  double scale, const ChartNotes &notes = {}, const ReadingOptions &readings = {});
QByteArray chartPdf(const ChartRequest &request, const Tpalja &chart, const SelectedLuck &luck,
                    const ChartNotes &notes = {}, const ReadingOptions &readings = {});

// The chart for paper: one A4 page (portrait) with the chart and its birth band on the left, the
// readings and the balance on the right, and a footer line. paintPrintPage lays a scene out on any
// page (a printer's, in its own units).
QByteArray chartPrintPdf(const ChartScene &scene, const QString &footer);
void paintPrintPage(QPainter &p, const QRectF &page, const ChartScene &scene,
                    const QString &footer);

// A scene as SVG.
QByteArray sceneSvg(const ChartScene &scene);
// A scene painted into an image at a scale over a background.
QImage sceneImage(const ChartScene &scene, double scale, const QColor &background);

} // namespace daon
