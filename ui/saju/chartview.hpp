// The chart window's drawing: the chart's scene, zoomed to the widget's size with its proportions
// kept, with the window's own controls over it ("저장", "인쇄", the "신살" fold). The readings
// panel stands beside the chart. A click on a decade's or
// year's stem or branch chooses it.
#pragma once

#include <QWidget>
#include <optional>

#include "render/chartscene.hpp"

class QPushButton;
class QToolButton;

namespace daon {

class ChartView : public QWidget {
  Q_OBJECT
public:
  // The smallest zoom at which every text of the scene is 11 pixels or more: the scene sets a
  // line that would not fit down to 9 pixels, and nothing smaller.
  static constexpr double kLegibleZoom = 11.0 / 9.0;

  explicit ChartView(QWidget *parent);

  // A new chart or a new choice of luck: the scene is built anew and shown.
  void setChart(const ChartRequest &request, const Tpalja &chart, const SelectedLuck &luck,
                const ChartNotes &notes = {}, const ReadingOptions &readings = {});
  // The scene shown (empty before the first chart).
  const ChartScene &scene() const { return *scene_; }
  bool hasScene() const { return scene_.has_value(); }

  // Scene units to widget pixels: the zoom that fits the scene's width and height.
  double zoom() const;
  QPointF toWidget(const QPointF &scenePoint) const;
  // True when a widget point lies in the header strip (dragging it moves the window).
  bool isHeaderAt(const QPointF &widgetPoint) const;
  bool starsOpen() const { return starsOpen_; }
  // The readings panel beside the chart (a wide window) or under it (a narrow one).
  bool panelBeside() const { return panelBeside_; }
  void setPanelBeside(bool beside);

  // The natural size: the scene at zoom 1.
  QSize sizeHint() const override;

signals:
  void decadeClicked(int k);
  void yearClicked(int k);
  void saveClicked();
  void printClicked();

protected:
  void paintEvent(QPaintEvent *) override;
  void mousePressEvent(QMouseEvent *) override;
  void resizeEvent(QResizeEvent *) override;

private:
  void rebuild();
  void placeControls();

  std::optional<ChartRequest> request_;
  const Tpalja *chart_ = nullptr;
  SelectedLuck luck_;
  ChartNotes notes_;
  ReadingOptions readings_;
  std::optional<ChartScene> scene_;
  bool starsOpen_ = true;
  bool panelBeside_ = true;
  QPushButton *btnSave_ = nullptr;
  QPushButton *btnPrint_ = nullptr;
  QToolButton *starToggle_ = nullptr;
};

} // namespace daon
