#include "ui/saju/chartview.hpp"

#include <QDate>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

namespace daon {

ChartView::ChartView(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Panel1"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);

  btnSave_ = new QPushButton(QStringLiteral("저장"), this);
  btnSave_->setObjectName(QStringLiteral("BtnSave"));
  btnSave_->setFocusPolicy(Qt::NoFocus);
  connect(btnSave_, &QPushButton::clicked, this, &ChartView::saveClicked);
  btnPrint_ = new QPushButton(QStringLiteral("인쇄"), this);
  btnPrint_->setObjectName(QStringLiteral("BtnPrint"));
  btnPrint_->setFocusPolicy(Qt::NoFocus);
  connect(btnPrint_, &QPushButton::clicked, this, &ChartView::printClicked);

  starToggle_ = new QToolButton(this);
  starToggle_->setObjectName(QStringLiteral("Expander1"));
  starToggle_->setText(QStringLiteral("신살"));
  starToggle_->setArrowType(Qt::DownArrow);
  starToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  starToggle_->setAutoRaise(true);
  starToggle_->setFocusPolicy(Qt::NoFocus);
  connect(starToggle_, &QToolButton::clicked, this, [this] {
    starsOpen_ = !starsOpen_;
    starToggle_->setArrowType(starsOpen_ ? Qt::DownArrow : Qt::RightArrow);
    rebuild();
  });
  placeControls();
}

void ChartView::setChart(const ChartRequest &request, const Tpalja &chart, const SelectedLuck &luck,
                         const ChartNotes &notes, const ReadingOptions &readings) {
  request_ = request;
  chart_ = &chart;
  luck_ = luck;
  notes_ = notes;
  readings_ = readings;
  rebuild();
}

void ChartView::rebuild() {
  if (!chart_ || !request_) return;
  scene_.emplace(
      *request_, *chart_, luck_,
      SceneOptions{QDate::currentDate().year(), true, starsOpen_, notes_, readings_, panelBeside_});
  updateGeometry();
  placeControls();
  update();
}

void ChartView::setPanelBeside(bool beside) {
  if (beside == panelBeside_) return;
  panelBeside_ = beside;
  rebuild();
}

double ChartView::zoom() const {
  const QSizeF s = scene_ ? scene_->size() : QSizeF(ChartScene::kWidth, 752);
  return std::max(0.1, std::min(width() / s.width(), height() / s.height()));
}

QPointF ChartView::toWidget(const QPointF &scenePoint) const {
  return scenePoint * zoom();
}

bool ChartView::isHeaderAt(const QPointF &widgetPoint) const {
  return widgetPoint.y() < ChartScene::kHeaderHeight * zoom() &&
         widgetPoint.x() < ChartScene::kWidth * zoom();
}

QSize ChartView::sizeHint() const {
  return scene_ ? scene_->size().toSize() : QSize(static_cast<int>(ChartScene::kWidth), 752);
}

void ChartView::placeControls() {
  const double z = zoom();
  auto at = [z](double x, double y, double w, double h) {
    return QRectF(x * z, y * z, w * z, h * z).toRect();
  };
  if (!scene_ || scene_->size().width() > ChartScene::kWidth) {
    btnSave_->setGeometry(at(240, 8, 72, 22));
    btnPrint_->setGeometry(at(ChartScene::kWidth + 240, 8, 72, 22));
  } else { // the panel under the chart: both in the header's free corner
    btnSave_->setGeometry(at(212, 6, 52, 22));
    btnPrint_->setGeometry(at(268, 6, 52, 22));
  }
  const QRectF caption = scene_ ? scene_->starCaption() : QRectF(10, 305, 300, 22);
  starToggle_->setGeometry(at(caption.x(), caption.y(), caption.width(), caption.height()));
  for (QWidget *w : {static_cast<QWidget *>(btnSave_), static_cast<QWidget *>(btnPrint_),
                     static_cast<QWidget *>(starToggle_)}) {
    QFont f = w->font();
    f.setPixelSize(std::max(8, static_cast<int>(12 * z)));
    w->setFont(f);
  }
}

void ChartView::resizeEvent(QResizeEvent *e) {
  QWidget::resizeEvent(e);
  placeControls();
}

void ChartView::paintEvent(QPaintEvent *) {
  if (!scene_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.scale(zoom(), zoom());
  scene_->paint(p);
}

void ChartView::mousePressEvent(QMouseEvent *e) {
  if (scene_ && e->button() == Qt::LeftButton) {
    const QPointF at = e->position() / zoom();
    // The stem or the branch of a decade or a shown year chooses it.
    for (int k = 0; k < 10; ++k)
      for (LuckRow r : {LuckRow::Stem, LuckRow::Branch}) {
        if (scene_->luckCell(LuckBlock::Decades, r, k).rect.contains(at)) {
          emit decadeClicked(k);
          return;
        }
        const SceneCell &y = scene_->luckCell(LuckBlock::Years, r, k);
        if (y.visible && y.rect.contains(at)) {
          emit yearClicked(k);
          return;
        }
      }
  }
  QWidget::mousePressEvent(e);
}

} // namespace daon
