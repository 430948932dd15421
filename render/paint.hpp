// The chart's drawing pieces, for any QPainter (a window, an image, SVG, PDF): text cells in the
// chart's named styles and the relation symbols.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>

class QPainter;

namespace daon {

// A rectangle in one of the named cell styles ("mr1Label" … "mrPlainSLabel2") with its text
// centred; an unknown style draws the text alone.
void paintStyledText(QPainter &p, const QRectF &r, const QString &style, const QString &text,
                     int pixelSize, bool bold);
// The fill of a named style (transparent for an unknown one).
QColor styleFill(const QString &style);

// Relation symbol `index` in a box: 0 grey circle; 1-5 circles, 6-10 triangles, 11-15
// seven-pointed stars, 16-20 squares in the colours of 木 火 土 金 水.
void paintSymbol(QPainter &p, const QRectF &box, int index);

struct Balance;
// The balance of elements as five bars in the elements' colours, each labelled with its count
// (and the weighted count under it), scaled to the box.
void paintBalance(QPainter &p, const QRectF &box, const Balance &balance);

} // namespace daon
