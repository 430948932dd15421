// The chart drawn without a window, for the command line and the web pages: SVG (crisp at any
// zoom), an image at a scale, or a one-page PDF. Needs a QGuiApplication (the offscreen platform
// will do) for its fonts.
#pragma once

#include <QByteArray>
#include <QImage>

#include "render/chartscene.hpp"

namespace daon {

// The scene a file shows: the whole chart with its notes, the current year for the age line.
ChartScene fileScene(const ChartRequest &request, const Tpalja &chart, const SelectedLuck &luck,
                     const ChartNotes &notes = {});

QByteArray chartSvg(const ChartRequest &request, const Tpalja &chart, const SelectedLuck &luck,
                    const ChartNotes &notes = {});
// scale: pixels per unit; the image is the scene's size times the scale.
QImage chartImage(const ChartRequest &request, const Tpalja &chart, const SelectedLuck &luck,
                  double scale, const ChartNotes &notes = {});
QByteArray chartPdf(const ChartRequest &request, const Tpalja &chart, const SelectedLuck &luck,
                    const ChartNotes &notes = {});

// A scene as SVG.
QByteArray sceneSvg(const ChartScene &scene);
// A scene painted into an image at a scale over a background.
QImage sceneImage(const ChartScene &scene, double scale, const QColor &background);

} // namespace daon
