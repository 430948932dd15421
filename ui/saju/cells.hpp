// The chart's drawing pieces: text cells painted in named styles and strips of relation symbols.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

namespace daon {

// A cell painted in one of the chart's named styles ("mr1Label" … "mrPlainSLabel2").
class Cell : public QWidget {
public:
  explicit Cell(QWidget *parent);
  void setText(const QString &text);
  QString text() const { return text_; }
  void setStyleName(const QString &style);
  QString styleName() const { return style_; }
  void setTextFont(bool bold, int pixelSize);
  bool isBold() const { return bold_; }
  int pixelSize() const { return pixelSize_; }
  std::function<void()> onClick;

protected:
  void paintEvent(QPaintEvent *) override;
  void mousePressEvent(QMouseEvent *) override;

private:
  QString text_;
  QString style_;
  bool bold_ = false;
  int pixelSize_ = 12;
};

// Relation symbols lined up from the left, 10 wide and 15 high each, drawn as vector shapes so
// they stay crisp at every screen scale. Index 0 grey circle; 1-5 circles, 6-10 triangles,
// 11-15 seven-pointed stars, 16-20 squares in the colours of 木 火 土 金 水.
class SymbolStrip : public QWidget {
public:
  explicit SymbolStrip(QWidget *parent);
  void addImg(int index);
  void clear();
  const std::vector<int> &symbols() const { return symbols_; }

protected:
  void paintEvent(QPaintEvent *) override;

private:
  std::vector<int> symbols_;
};

void paintSymbol(class QPainter &p, const QRectF &box, int index);

// A rectangle in one of the named cell styles with its text centred, as a Cell paints it (the
// calendar window draws its day pillars with it).
void paintStyledText(class QPainter &p, const QRect &r, const QString &style, const QString &text,
                     int pixelSize, bool bold);

} // namespace daon
