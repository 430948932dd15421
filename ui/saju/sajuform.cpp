#include "ui/saju/sajuform.hpp"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "files/safefile.hpp"
#include "ganji/report.hpp"
#include "ganji/summary.hpp"
#include "records/recordstore.hpp"
#include "render/chartimage.hpp"
#include "render/sheet.hpp"

namespace daon {
namespace {

QString qs(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

QString safeFileName(const QString &name) {
  QString out;
  out.reserve(name.size());
  for (const QChar c : name) {
    const bool bad =
        c.unicode() < 0x20 || c == QChar(0x7F) || QStringLiteral("/\\:*?\"<>|").contains(c);
    out += bad ? QChar('_') : c;
  }
  out.replace(QStringLiteral(".."), QStringLiteral("__"));
  return out;
}

TFrmSaju::TFrmSaju(UiSeam &seam, InputProvider input, Saver save, QString dataDir, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      seam_(seam), input_(std::move(input)), save_(std::move(save)), dataDir_(std::move(dataDir)) {
  setObjectName(QStringLiteral("FrmSaju"));
  setWindowTitle(QStringLiteral("명식"));
  setMinimumSize(kWidth / 2, kHeight / 2);
  resize(kWidth, kHeight);
  // A window smaller than the legible chart scrolls it rather than shrink its text.
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("ChartScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(false);
  scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  QPalette white = scroll_->palette();
  white.setColor(QPalette::Window, Qt::white);
  scroll_->setPalette(white);
  scroll_->setGeometry(rect());
  view_ = new ChartView(nullptr);
  scroll_->setWidget(view_);
  view_->installEventFilter(this); // dragging the header moves the window
  connect(view_, &ChartView::saveClicked, this,
          [this] { seam_.guard(this, [this] { BtnSaveClick(); }); });
  connect(view_, &ChartView::printClicked, this,
          [this] { seam_.guard(this, [this] { BtnPrintClick(); }); });
  connect(view_, &ChartView::decadeClicked, this,
          [this](int k) { seam_.guard(this, [&] { ActClickDaeExecute(k); }); });
  connect(view_, &ChartView::yearClicked, this,
          [this](int k) { seam_.guard(this, [&] { ActClickSaeExecute(k); }); });
  seam_.guard(this, [this] { ActStartExecute(); });
}

TFrmSaju::~TFrmSaju() = default;

void TFrmSaju::ActStartExecute() {
  request = input_(); // kept even when the request is rejected
  const std::optional<ValidRequest> valid = chkBirth();
  if (!valid) return;
  request = valid->request(); // with its solar birth
  // A chart that cannot be built is reported like a rejection: the previous one stays.
  try {
    makePalja(*valid);
  } catch (const std::exception &e) {
    seam_.message(this, QString::fromUtf8(e.what()));
    return;
  }
  redraw();
}

void TFrmSaju::redraw() {
  if (!apalja) return;
  const QSizeF before = view_->hasScene() ? view_->scene().size() : QSizeF();
  const double z = view_->zoom();
  view_->setChart(request, *apalja, luck_, notes_, readings());
  // A taller chart (more stars) keeps the zoom: the window grows with it, within its screen.
  const QSizeF after = view_->scene().size();
  if (before.isEmpty()) // the first chart: the size the user left it at, or the legible one
    resizeTo(chosenSize_.isValid() ? chosenSize_.boundedTo(roomOnScreen()).expandedTo(minimumSize())
                                   : bounded(after * ChartView::kLegibleZoom));
  else if (after != before && !chosenSize_.isValid()) // a size the user chose stays; it scrolls
    resizeTo(bounded(after * z));
  fitView();
}

void TFrmSaju::resizeTo(QSize size) {
  asked_ = size;
  resize(size);
}

void TFrmSaju::keepOnScreen() {
  const QScreen *s = screen();
  if (!s) return;
  const QRect room = s->availableGeometry();
  const QRect frame = frameGeometry();
  const int x = std::clamp(frame.left(), room.left(),
                           std::max(room.left(), room.right() + 1 - frame.width()));
  const int y =
      std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() + 1 - frame.height()));
  if (x != frame.left() || y != frame.top()) move(x, y);
}

QSize TFrmSaju::roomOnScreen() const {
  const QScreen *s = screen();
  if (!s) return QSize(4096, 4096);
  const QSize frame = isVisible() ? frameGeometry().size() - size() : QSize(0, 0);
  return s->availableGeometry().size() - frame;
}

QSize TFrmSaju::bounded(QSizeF wanted) const {
  const QSize room = roomOnScreen();
  QSize size(static_cast<int>(std::ceil(wanted.width() - 1e-6)),
             static_cast<int>(std::ceil(wanted.height() - 1e-6)));
  // Taller than the screen: it scrolls, and the scroll bar takes its width beside the chart.
  if (size.height() > room.height())
    size.rwidth() += scroll_->verticalScrollBar()->sizeHint().width();
  return size.boundedTo(room).expandedTo(minimumSize());
}

void TFrmSaju::fitView() {
  if (!view_->hasScene()) {
    view_->resize(scroll_->maximumViewportSize());
    return;
  }
  const QSizeF room = scroll_->maximumViewportSize();
  const double bar = scroll_->verticalScrollBar()->sizeHint().width();
  // The readings panel beside the chart while the window holds both legibly (with a scroll bar
  // when it is not tall enough), else under the chart. The beside layout is built to learn its
  // height only when the width could hold it at all.
  const double besideWidth = 2 * ChartScene::kWidth * ChartView::kLegibleZoom;
  bool beside = room.width() + 0.5 >= besideWidth;
  if (beside && room.width() + 0.5 < besideWidth + bar) {
    view_->setPanelBeside(true);
    beside = view_->scene().size().height() * ChartView::kLegibleZoom <= room.height() + 0.5;
  }
  view_->setPanelBeside(beside);
  const QSizeF s = view_->scene().size();
  // The drawing follows the window, never below the zoom at which its text is legible: a
  // smaller window scrolls.
  const double z = std::max(ChartView::kLegibleZoom,
                            std::min(room.width() / s.width(), room.height() / s.height()));
  view_->resize(static_cast<int>(std::ceil(s.width() * z - 1e-6)),
                static_cast<int>(std::ceil(s.height() * z - 1e-6)));
}

void TFrmSaju::zoomBy(double factor) {
  if (!view_->hasScene()) return;
  const double z = std::clamp(view_->zoom() * factor, ChartView::kLegibleZoom, 4.0);
  chosenSize_ = bounded(view_->scene().size() * z); // the user's zoom: kept, and remembered
  resizeTo(chosenSize_);
  keepOnScreen();
}

void TFrmSaju::resetZoom() {
  if (!view_->hasScene()) return;
  view_->setPanelBeside(true); // the window's own layout, where the screen has room for it
  chosenSize_ = {};            // sized by the program again
  resizeTo(bounded(view_->scene().size() * ChartView::kLegibleZoom));
  keepOnScreen();
}

void TFrmSaju::setChosenSize(QSize size) {
  chosenSize_ = size;
  if (!view_->hasScene() || !size.isValid()) return; // the first chart opens at it
  resizeTo(size.boundedTo(roomOnScreen()).expandedTo(minimumSize()));
}

void TFrmSaju::resizeEvent(QResizeEvent *e) {
  QWidget::resizeEvent(e);
  scroll_->setGeometry(rect());
  fitView();
  // A size the program did not ask for is the user's (under X the answer comes later).
  if (view_->hasScene() && size() != asked_) chosenSize_ = size();
}

std::optional<ValidRequest> TFrmSaju::chkBirth() {
  try {
    return validateRequest(request, skyChoice_ ? skyChoice_->sky() : meanSky());
  } catch (const RequestError &e) { // the message, and why where it says no more
    seam_.message(this, QString::fromStdString(e.shown()));
    return std::nullopt;
  } catch (const std::exception &e) { // a rejection, or a failure inside the conversions
    seam_.message(this, QString::fromUtf8(e.what()));
    return std::nullopt;
  }
}

void TFrmSaju::makePalja(const ValidRequest &valid) {
  apalja = std::make_unique<const Tpalja>(daon::makePalja(valid));
  chartSky_ = &valid.sky();
  luck_ = {};
  openCurrentLuck();
  readNotes();
}

void TFrmSaju::openCurrentLuck() {
  const LuckStartRule rule = readings().luckStart;
  const CurrentLuck now = currentLuckOf(*apalja, QDate::currentDate().year(), rule);
  if (now.decade >= 0) luck_ = selectLuck(*apalja, {now.decade, now.year}, rule);
}

void TFrmSaju::reselectLuck() {
  if (!apalja || !luck_.years) return;
  const LuckStartRule rule = readings().luckStart;
  LuckSelection s = luck_.selection;
  // The calendar year chosen stays chosen: under the other rule it may lie in another decade.
  if (luck_.months) {
    const CurrentLuck same =
        currentLuckOf(*apalja, luck_.years->aSeunNo[static_cast<size_t>(s.year)], rule);
    if (same.decade >= 0) s = {same.decade, same.year};
  }
  luck_ = selectLuck(*apalja, s, rule);
}

void TFrmSaju::readNotes() {
  if (!apalja) return;
  notes_ = chartNotes(*apalja, *chartSky_, skyChoice_ ? &skyChoice_->other() : nullptr,
                      skyChoice_ ? skyChoice_->uncertainty() : kDefaultUncertainty);
}

void TFrmSaju::setSkyChoice(SkyChoice *choice) {
  skyChoice_ = choice;
  if (!choice) return;
  // Another uncertainty marks other pillars of the chart shown.
  connect(choice, &SkyChoice::uncertaintyChanged, this, [this] {
    seam_.guard(this, [this] {
      readNotes();
      redraw();
    });
  });
  connect(choice, &SkyChoice::readingsChanged, this, [this] {
    seam_.guard(this, [this] {
      reselectLuck(); // another luck-start rule lists other years under the same decade
      redraw();
    });
  });
}

void TFrmSaju::ActClearSaeExecute() {
  if (apalja && luck_.years)
    luck_ = selectLuck(*apalja, {luck_.selection.decade, -1}, readings().luckStart);
  redraw();
}

void TFrmSaju::ActClearDaeExecute() {
  luck_ = {};
  redraw();
}

void TFrmSaju::ActClickDaeExecute(int k) {
  if (!apalja || k < 0 || k > 9) return;
  luck_ = selectLuck(*apalja, {k, -1}, readings().luckStart); // the decade's ten years
  redraw();
}

void TFrmSaju::ActClickSaeExecute(int k) {
  if (!apalja || k < 0 || k > 9 || !luck_.years) return;
  // The year read in full (relations, stars, punishment) and its twelve months.
  luck_ = selectLuck(*apalja, {luck_.selection.decade, k}, readings().luckStart);
  redraw();
}

double TFrmSaju::getScreenScale() const {
  if (scaleOverride_ > 0) return scaleOverride_;
  if (const QScreen *s = screen()) return s->devicePixelRatio();
  return 1.0;
}

QImage TFrmSaju::makeBitmap() const {
  if (!view_->hasScene()) return {};
  return sceneImage(view_->scene(), getScreenScale(), Qt::transparent);
}

QString TFrmSaju::Capture() {
  const QImage image = makeBitmap();
  const QString path = seam_.saveFileName(
      this, view_->hasScene() ? view_->scene().nameLine() + ".bmp" : QString(), QString());
  if (path.isEmpty()) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The extension picks the format, as the proposed ".bmp" does.
  const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
  QImageWriter writer(&buffer, format.isEmpty() ? QByteArray("bmp") : format);
  if (!writer.write(image)) {
    seam_.message(this, QStringLiteral("%1: %2").arg(path, writer.errorString()));
    return {};
  }
  try {
    writeFileSafely(path, bytes); // the image shows the name and birth: the owner's only
  } catch (const RecordsError &e) {
    seam_.message(this, e.message());
    return {};
  }
  return path;
}

QString TFrmSaju::writeTextReport(bool compact) {
  if (!apalja) return {};
  const QString name = safeFileName(qs(request.Name) + qs(request.Birth) + "_" +
                                    QDateTime::currentDateTime().toString("yyyyMMddhhmm") + ".txt");
  // The desktop opens the report by an absolute path, whatever the data folder was given as.
  const QString path = QFileInfo(QDir(dataDir_).filePath(name)).absoluteFilePath();
  QByteArray text;
  if (compact) {
    for (const auto &line : reportLines(*apalja, luck_)) {
      text += QByteArray::fromStdString(line);
      text += "\r\n";
    }
  } else {
    text = QByteArray::fromStdString(
               chartSummary(request, *apalja, luck_, readings(), QDate::currentDate().year()))
               .replace("\n", "\r\n");
  }
  try {
    writeFileSafely(path, text);
  } catch (const RecordsError &e) {
    seam_.message(this, e.message());
    return {};
  }
  seam_.open(this, path); // says so itself when no program can open it
  seam_.message(this, QStringLiteral("명식을 텍스트 파일로 저장하였습니다.\n%1").arg(path));
  return path;
}

void TFrmSaju::BtnSaveClick() {
  if (!save_) {
    seam_.message(this, QStringLiteral("데이터베이스가 열려 있지 않아 저장할 수 없습니다."));
    return;
  }
  if (saving_) return;
  saving_ = true;
  const QPointer<TFrmSaju> window(this);
  // The list hears of it from the service.
  save_(request, [window](const QString &error) {
    if (!window) return;
    window->saving_ = false;
    window->seam_.guard(window, [&] {
      window->seam_.message(window, error.isNull() ? QStringLiteral("저장하였습니다.") : error);
    });
    emit window->saveFinished();
  });
}

ReadingOptions TFrmSaju::readings() const {
  return skyChoice_ ? skyChoice_->readings() : ReadingOptions{};
}

std::vector<SheetConsultation> TFrmSaju::chosenConsultations() {
  std::vector<SheetConsultation> list = consultations_ ? consultations_() : decltype(list){};
  if (list.empty()) return {};
  if (!seam_.confirm(this, QStringLiteral("감명지의 상담 메모 쪽에 이 분의 상담 기록 %1건을 "
                                          "넣을까요?")
                               .arg(list.size())))
    return {};
  return list;
}

void TFrmSaju::printTo(QPrinter &printer, std::vector<SheetConsultation> consultations) const {
  if (!apalja) return;
  const SheetHeader header =
      skyChoice_ ? SheetHeader{skyChoice_->printOffice(), skyChoice_->printContact()}
                 : SheetHeader{};
  const SheetInput in{request,
                      *apalja,
                      luck_,
                      notes_,
                      readings(),
                      header,
                      QDate::currentDate(),
                      std::move(consultations)};
  // A PDF file (the dialog's file destination) is written by us, whole and the owner's only,
  // like every file that holds a birth; a printer is painted on.
  if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
    writeFileSafely(printer.outputFileName(), sheetPdf(in));
    return;
  }
  QPainter p;
  if (!p.begin(&printer)) throw std::runtime_error("인쇄를 시작할 수 없습니다.");
  const QRectF page = printer.pageRect(QPrinter::DevicePixel);
  paintSheet(p, printer, page.translated(-page.topLeft()), in);
}

void TFrmSaju::BtnPrintClick() {
  if (!apalja) return;
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageSize(QPageSize(QPageSize::A4));
  // The job's name, and the name the dialog's file destination proposes
  // (김수연_1987-03-14_감명지.pdf).
  printer.setDocName(sheetFileName(request, *apalja).chopped(4));
  std::vector<SheetConsultation> consultations = chosenConsultations();
  QPrintDialog dialog(&printer, this);
  dialog.setWindowTitle(QStringLiteral("인쇄"));
  if (dialog.exec() != QDialog::Accepted) return;
  try {
    printTo(printer, std::move(consultations));
  } catch (const RecordsError &e) {
    seam_.message(this, e.message());
  }
}

void TFrmSaju::showEvent(QShowEvent *e) {
  QWidget::showEvent(e);
  if (!e->spontaneous()) seam_.guard(this, [this] { ActStartExecute(); });
}

void TFrmSaju::keyPressEvent(QKeyEvent *e) {
  if (e->key() == Qt::Key_F1) {
    const bool compact = e->modifiers() & Qt::ShiftModifier;
    seam_.guard(this, [this, compact] { writeTextReport(compact); });
    return;
  }
  if (e->modifiers() & Qt::ControlModifier) {
    switch (e->key()) {
    case Qt::Key_Equal:
    case Qt::Key_Plus:
      zoomBy(1.25);
      return;
    case Qt::Key_Minus:
      zoomBy(0.8);
      return;
    case Qt::Key_0:
      resetZoom();
      return;
    default:
      break;
    }
  }
  QWidget::keyPressEvent(e);
}

bool TFrmSaju::eventFilter(QObject *watched, QEvent *event) {
  if (watched == view_) {
    if (event->type() == QEvent::MouseButtonPress) {
      auto *m = static_cast<QMouseEvent *>(event);
      if (m->button() == Qt::LeftButton && view_->isHeaderAt(m->position())) {
        if (windowHandle() && windowHandle()->startSystemMove()) return true;
        dragging_ = true;
        dragOffset_ = m->globalPosition().toPoint() - frameGeometry().topLeft();
        return true;
      }
    } else if (event->type() == QEvent::MouseMove && dragging_) {
      move(static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - dragOffset_);
      return true;
    } else if (event->type() == QEvent::MouseButtonRelease) {
      dragging_ = false;
    }
  }
  return QWidget::eventFilter(watched, event);
}

} // namespace daon
