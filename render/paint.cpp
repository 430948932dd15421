#include "render/paint.hpp"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "ganji/lookups.hpp"

namespace daon {
namespace {

struct StyleLook {
  const char *name;
  QColor fill;
  QColor text;
};

const QColor kAliceBlue(0xF0, 0xF8, 0xFF);

const StyleLook kStyles[] = {
    {"mr1Label", QColor(0x32, 0xCD, 0x32), kAliceBlue},                     // lime green
    {"mr2Label", QColor(0xFF, 0x45, 0x00), kAliceBlue},                     // orange red
    {"mr3Label", QColor(0xFF, 0xA5, 0x00), kAliceBlue},                     // orange
    {"mr4Label", QColor(0xFF, 0xFF, 0xFF), Qt::black},                      // white
    {"mr5Label", QColor(0x00, 0x00, 0x00), kAliceBlue},                     // black
    {"mrPlainLabel", QColor(0xF5, 0xFF, 0xFA), Qt::black},                  // mint cream
    {"mrPlainBLabel", QColor(0xB0, 0xE0, 0xE6), Qt::black},                 // powder blue
    {"mrPlainSLabel", kAliceBlue, Qt::black},                               // alice blue
    {"mrPlainSLabel2", QColor(0x87, 0xCE, 0xEB), Qt::black},                // sky blue
    {"mrHangingLabel", QColor(0xFF, 0xE4, 0xE1), QColor(0xB2, 0x22, 0x22)}, // misty rose
};

const StyleLook *look(const QString &name) {
  for (const auto &s : kStyles)
    if (name == QLatin1String(s.name)) return &s;
  return nullptr;
}

// 木 火 土 金 水
const QColor kElementColours[5] = {QColor(0x32, 0xCD, 0x32), QColor(0xFF, 0x45, 0x00),
                                   QColor(0xFF, 0xA5, 0x00), Qt::white, Qt::black};

} // namespace

QColor styleFill(const QString &style) {
  const StyleLook *s = look(style);
  return s ? s->fill : QColor(Qt::transparent);
}

void paintStyledText(QPainter &p, const QRectF &rect, const QString &style, const QString &text,
                     int pixelSize, bool bold) {
  const StyleLook *s = look(style);
  const QRectF r = rect.adjusted(0.5, 0.5, -0.5, -0.5);
  if (s) {
    p.fillRect(rect, s->fill);
    p.setPen(QPen(kAliceBlue, 1));
    p.drawRect(r);
  }
  QFont f = p.font();
  f.setPixelSize(pixelSize);
  f.setBold(bold);
  p.setFont(f);
  p.setPen(s ? s->text : QColor(Qt::black));
  p.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
}

void paintSymbol(QPainter &p, const QRectF &box, int index) {
  const QRectF b = box.adjusted(1, 1, -1, -1);
  QColor fill = Qt::gray;
  int shape = 0; // 0 circle, 1 triangle, 2 star, 3 square
  if (index >= 1 && index <= 20) {
    fill = kElementColours[(index - 1) % 5];
    shape = (index - 1) / 5;
  }
  // Metal is white: a black outline keeps it visible. The others are outlined in their colour.
  const bool metal = index >= 1 && (index - 1) % 5 == 3;
  p.setPen(QPen(metal ? QColor(Qt::black) : fill.darker(115), 0.8));
  p.setBrush(fill);
  switch (shape) {
  case 0:
    p.drawEllipse(b);
    break;
  case 1: {
    const QPointF pts[3] = {{b.center().x(), b.top()}, b.bottomRight(), b.bottomLeft()};
    p.drawPolygon(pts, 3);
    break;
  }
  case 2: {
    QPainterPath star;
    const QPointF c = b.center();
    const double outer = b.width() / 2, inner = outer * 0.45;
    for (int i = 0; i < 14; ++i) {
      const double a = -M_PI / 2 + i * M_PI / 7;
      const double rad = i % 2 == 0 ? outer : inner;
      const QPointF pt(c.x() + rad * std::cos(a), c.y() + rad * std::sin(a));
      if (i == 0)
        star.moveTo(pt);
      else
        star.lineTo(pt);
    }
    star.closeSubpath();
    p.drawPath(star);
    break;
  }
  default:
    p.drawRect(b.adjusted(0.5, 0.5, -0.5, -0.5));
    break;
  }
}

void paintBalance(QPainter &p, const QRectF &box, const Balance &b) {
  p.save();
  const double labelHeight = 13, slot = box.width() / 5, barWidth = slot * 0.5;
  const double top = box.top() + labelHeight, bottom = box.bottom() - labelHeight;
  // Eight characters at most in one element: the full height stands for 8.
  const double unit = (bottom - top) / 8;
  QFont f = p.font();
  f.setPixelSize(10);
  f.setBold(false);
  p.setFont(f);
  p.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), 1));
  p.drawLine(QPointF(box.left(), bottom + 0.5), QPointF(box.right(), bottom + 0.5));
  for (size_t i = 0; i < 5; ++i) {
    const double x = box.left() + slot * static_cast<double>(i) + (slot - barWidth) / 2;
    const double h = unit * b.elements[i];
    const QRectF bar(x, bottom - h, barWidth, h);
    if (h > 0) {
      p.fillRect(bar, kElementColours[i]);
      p.setPen(QPen(QColor(0x60, 0x60, 0x60), 0.8));
      p.setBrush(Qt::NoBrush);
      p.drawRect(bar);
    }
    p.setPen(Qt::black);
    // The count over its bar; the element and the weighted count under it.
    p.drawText(QRectF(x - 6, bottom - h - labelHeight, barWidth + 12, labelHeight),
               Qt::AlignHCenter | Qt::AlignBottom, QString::number(b.elements[i]));
    p.drawText(QRectF(x - 10, bottom + 1, barWidth + 20, labelHeight),
               Qt::AlignHCenter | Qt::AlignTop,
               QString::fromUtf8(kElementHangul[i].data(),
                                 static_cast<qsizetype>(kElementHangul[i].size())) +
                   QStringLiteral(" %1").arg(b.weighted[i], 0, 'f', 1));
  }
  p.restore();
}

} // namespace daon
