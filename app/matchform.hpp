// The 궁합 window: two natal charts side by side (each as the chart window draws its pillars) and
// the reading of the two against each other.
#pragma once

#include <QWidget>
#include <memory>
#include <optional>

#include "ganji/match.hpp"
#include "render/chartscene.hpp"

class QPlainTextEdit;

namespace daon {

class TFrmMatch : public QWidget {
  Q_OBJECT
public:
  explicit TFrmMatch(QWidget *parent = nullptr);
  // Two validated requests: their charts are built and read against each other.
  void setCharts(const ValidRequest &a, const ValidRequest &b, const ReadingOptions &options);
  const MatchReading &reading() const { return *reading_; }
  const MatchSummary &summary() const { return *summary_; }
  QString text() const;

protected:
  void paintEvent(QPaintEvent *) override;
  void resizeEvent(QResizeEvent *) override;

private:
  // The drawn part of a scene: the header, the birth band and the natal pillars.
  QRectF natalPart(const ChartScene &s) const;

  std::unique_ptr<const Tpalja> a_, b_;
  std::optional<ChartScene> sceneA_, sceneB_;
  std::optional<MatchReading> reading_;
  std::optional<MatchSummary> summary_;
  QPlainTextEdit *text_ = nullptr;
};

} // namespace daon
