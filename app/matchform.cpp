#include "app/matchform.hpp"

#include <QDate>
#include <QFontDatabase>
#include <QPainter>
#include <QPlainTextEdit>
#include <QResizeEvent>

namespace daon {

namespace {
constexpr int kGap = 8;
constexpr int kTextHeight = 320; // the grouped reading runs to some thirty lines
} // namespace

TFrmMatch::TFrmMatch(QWidget *parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("FrmMatch"));
  setWindowTitle(QStringLiteral("궁합"));
  text_ = new QPlainTextEdit(this);
  text_->setObjectName(QStringLiteral("MemoMatch"));
  text_->setReadOnly(true);
  // The reading's table of pillars lines up in a fixed-width font.
  text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  resize(2 * static_cast<int>(ChartScene::kWidth) + 3 * kGap, 620);
}

QRectF TFrmMatch::natalPart(const ChartScene &s) const {
  // Down to the special stars' caption: the header, the band and the nine natal rows.
  return QRectF(0, 0, ChartScene::kWidth, s.starCaption().top());
}

void TFrmMatch::setCharts(const ValidRequest &a, const ValidRequest &b,
                          const ReadingOptions &options) {
  a_ = std::make_unique<const Tpalja>(makePalja(a));
  b_ = std::make_unique<const Tpalja>(makePalja(b));
  const SceneOptions scene{QDate::currentDate().year(), false, true, {}, options};
  sceneA_.emplace(a.request(), *a_, SelectedLuck{}, scene);
  sceneB_.emplace(b.request(), *b_, SelectedLuck{}, scene);
  reading_ = matchOf(*a_, *b_, options);
  summary_ = summarizeMatch(*a_, *b_, *reading_, scene.currentYear, options);
  text_->setPlainText(QString::fromStdString(
      matchSummaryText(a.request(), *a_, b.request(), *b_, *reading_, *summary_)));
  const double h = std::max(natalPart(*sceneA_).height(), natalPart(*sceneB_).height());
  resize(width(), static_cast<int>(h) + kTextHeight + 3 * kGap);
  update();
}

QString TFrmMatch::text() const {
  return text_->toPlainText();
}

void TFrmMatch::resizeEvent(QResizeEvent *e) {
  QWidget::resizeEvent(e);
  text_->setGeometry(kGap, height() - kTextHeight - kGap, width() - 2 * kGap, kTextHeight);
}

void TFrmMatch::paintEvent(QPaintEvent *) {
  if (!sceneA_ || !sceneB_) return;
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  // Both charts at one scale that fits the space above the text.
  const double room = height() - kTextHeight - 3 * kGap;
  const QRectF partA = natalPart(*sceneA_), partB = natalPart(*sceneB_);
  const double scale = std::min((width() - 3.0 * kGap) / (2 * ChartScene::kWidth),
                                room / std::max(partA.height(), partB.height()));
  int x = kGap;
  for (const auto &[scene, part] : {std::pair{&*sceneA_, partA}, std::pair{&*sceneB_, partB}}) {
    p.save();
    p.translate(x, kGap);
    p.scale(scale, scale);
    p.setClipRect(part);
    scene->paint(p);
    p.restore();
    x += static_cast<int>(ChartScene::kWidth * scale) + kGap;
  }
}

} // namespace daon
