#include "ui/saju/sajuform.hpp"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QWindow>
#include <cmath>

#include "records/tdm.hpp"

namespace daon {
namespace {

constexpr int kLeft = 10;
constexpr int kHeaderHeight = 73;
constexpr int kNatalWidth = 50;
constexpr int kLuckWidth = 30;
constexpr int kMonthWidth = 25;
constexpr int kNatalHeights[10] = {0, 20, 15, 20, 50, 50, 20, 15, 20, 20};
constexpr int kLuckHeights[6] = {15, 20, 30, 30, 20, 20};
constexpr int kMonthHeights[3] = {15, 25, 25};
constexpr int kStarHeight = 99;

QString qs(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
QString qs(const std::string &s) {
  return QString::fromStdString(s);
}

QString lines(const LabelList &l) {
  QStringList out;
  for (auto s : l) out << qs(s);
  return out.join('\n');
}

// Element number 1..5 of an element text, 0 for anything else.
int elementNumber(std::string_view e) {
  for (int i = 0; i < 5; ++i)
    if (arrOhang[i] == e) return i + 1;
  return 0;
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

TFrmSaju::TFrmSaju(UiSeam &seam, InputProvider input, TDM *dm, QString dataDir, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      seam_(seam), input_(std::move(input)), dm_(dm), dataDir_(std::move(dataDir)) {
  setWindowTitle(QStringLiteral("명식"));
  setFixedSize(kWidth, kHeight);
  buildGrid();
  seam_.guard(this, [this] { ActStartExecute(); });
}

TFrmSaju::~TFrmSaju() = default;

void TFrmSaju::buildGrid() {
  content_ = new QWidget(this);
  content_->setGeometry(0, 0, kWidth, kHeight);
  content_->setAutoFillBackground(true);
  QPalette pal = content_->palette();
  pal.setColor(QPalette::Window, Qt::white);
  content_->setPalette(pal);

  // Header strip: azure with a white border; dragging it moves the window.
  header_ = new QWidget(content_);
  header_->setGeometry(0, 0, kWidth, kHeaderHeight);
  header_->setObjectName(QStringLiteral("Rectangle1"));
  header_->setStyleSheet(
      QStringLiteral("#Rectangle1 { background: #F0FFFF; border: 1px solid white; }"));
  header_->installEventFilter(this);
  auto label = [&](int x, int y, int w, int h, int px) {
    auto *l = new QLabel(header_);
    l->setGeometry(x, y, w, h);
    QFont f = l->font();
    f.setPixelSize(px);
    l->setFont(f);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
  };
  lName_ = label(8, 32, 137, 25, 16);
  lYear_ = label(8, 47, 137, 25, 12);
  lYang_ = label(164, 32, 149, 25, 12);
  lUm_ = label(164, 47, 149, 25, 12);
  // The name line sits above the age line: paint it last.
  lName_->raise();
  btnSave_ = new QPushButton(QStringLiteral("저장"), header_);
  btnSave_->setGeometry(240, 8, 72, 22);
  btnSave_->setFocusPolicy(Qt::NoFocus);
  connect(btnSave_, &QPushButton::clicked, this,
          [this] { seam_.guard(this, [this] { BtnSaveClick(); }); });

  int y = kHeaderHeight; // rows are stacked with no gaps
  static const char *kTitles[6] = {"세운", "대운", "시주", "일주", "월주", "연주"};
  for (int row = 1; row <= 9; ++row) {
    for (int c = 0; c < 6; ++c) {
      const QRect r(kLeft + c * kNatalWidth, y, kNatalWidth, kNatalHeights[row]);
      if (row == 2 || row == 7) {
        auto *s = new SymbolStrip(content_); // painted in "mrPlainBLabel"
        s->setGeometry(r);
        natalSymbols_[row][c] = s;
        continue;
      }
      auto *cell = new Cell(content_);
      cell->setGeometry(r);
      cell->setStyleName(row == 4 || row == 5 ? QString() : QStringLiteral("mrPlainLabel"));
      if (row == 1) cell->setText(QString::fromUtf8(kTitles[c]));
      natal_[row][c] = cell;
    }
    y += kNatalHeights[row];
  }

  // "신살": a collapsible section, open at start, six read-only boxes.
  starToggle_ = new QToolButton(content_);
  starToggle_->setObjectName(QStringLiteral("Expander1"));
  starToggle_->setText(QStringLiteral("신살"));
  starToggle_->setArrowType(Qt::DownArrow);
  starToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  starToggle_->setAutoRaise(true);
  starToggle_->setGeometry(kLeft, y + 2, 6 * kNatalWidth, 22);
  starToggle_->setFocusPolicy(Qt::NoFocus);
  starPanel_ = new QWidget(content_);
  starPanel_->setGeometry(kLeft, y + 26, 6 * kNatalWidth, 70);
  connect(starToggle_, &QToolButton::clicked, this, [this] {
    starPanel_->setVisible(!starPanel_->isVisible());
    starToggle_->setArrowType(starPanel_->isVisible() ? Qt::DownArrow : Qt::RightArrow);
  });
  for (int c = 0; c < 6; ++c) {
    auto *box = new QPlainTextEdit(starPanel_);
    box->setGeometry(c * kNatalWidth, 0, kNatalWidth, 70);
    box->setReadOnly(true);
    box->setFrameShape(QFrame::Box);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setFocusPolicy(Qt::NoFocus);
    box->document()->setDocumentMargin(1);
    QFont f = box->font();
    f.setPixelSize(13);
    box->setFont(f);
    starBoxes_[c] = box;
  }
  y += kStarHeight;

  auto luckBlock = [&](std::array<std::array<Cell *, 10>, 6> &cells, bool clickable, bool years) {
    for (int row = 0; row < 6; ++row) {
      for (int k = 0; k < 10; ++k) {
        auto *cell = new Cell(content_);
        cell->setGeometry(kLeft + (9 - k) * kLuckWidth, y, kLuckWidth, kLuckHeights[row]);
        cell->setStyleName(QStringLiteral("mrPlainSLabel"));
        cell->setTextFont(false, row == 2 || row == 3 ? 16 : 10);
        if (clickable && (row == 2 || row == 3)) {
          cell->setCursor(Qt::PointingHandCursor);
          cell->onClick = [this, k, years] {
            seam_.guard(this, [&] { years ? ActClickSaeExecute(k) : ActClickDaeExecute(k); });
          };
        }
        cells[row][k] = cell;
      }
      y += kLuckHeights[row];
    }
  };
  luckBlock(decade_, true, false);
  luckBlock(year_, true, true);

  for (int row = 0; row < 3; ++row) {
    for (int j = 0; j < 12; ++j) {
      auto *cell = new Cell(content_);
      cell->setGeometry(kLeft + (11 - j) * kMonthWidth, y, kMonthWidth, kMonthHeights[row]);
      cell->setStyleName(QStringLiteral("mrPlainSLabel"));
      cell->setTextFont(false, row == 0 ? 10 : 16);
      if (row == 0) cell->setText(QStringLiteral("%1월").arg(j + 1));
      month_[row][j] = cell;
    }
    y += kMonthHeights[row];
  }
}

Cell *TFrmSaju::natalCell(int row, int column) const {
  return natal_[row][column];
}
SymbolStrip *TFrmSaju::natalSymbols(int row, int column) const {
  return natalSymbols_[row][column];
}
QString TFrmSaju::nameLine() const {
  return lName_->text();
}
QString TFrmSaju::ageLine() const {
  return lYear_->text();
}
QString TFrmSaju::solarLine() const {
  return lYang_->text();
}
QString TFrmSaju::lunarLine() const {
  return lUm_->text();
}

void TFrmSaju::ActStartExecute() {
  request = input_(); // kept even when the request is rejected
  if (!chkBirth()) return;
  // A chart that cannot be built is reported like a rejection: the previous one stays.
  try {
    makePalja();
  } catch (const std::exception &e) {
    seam_.message(this, QString::fromUtf8(e.what()));
    return;
  }
  fillHeader();
  showDaeCol(false);
  showSaeCol(false);
  showSeunRows(false);
  showWalunRows(false);
  ActClearDaeExecute();
  drawWonguk();
}

bool TFrmSaju::chkBirth() {
  try {
    daon::chkBirth(request);
    return true;
  } catch (const RequestError &e) {
    seam_.message(this, QString::fromUtf8(e.what()));
    return false;
  } catch (const std::exception &e) {
    seam_.message(this, QString::fromUtf8(e.what()));
    return false;
  }
}

void TFrmSaju::makePalja() {
  apalja = daon::makePalja(request);
  for (int c = 2; c < 6; ++c) { // PList: the natal symbols
    natalSymbols_[2][c]->clear();
    natalSymbols_[7][c]->clear();
  }
}

void TFrmSaju::fillHeader() {
  const Tpalja &c = *apalja;
  const QString name = qs(request.Name);
  lName_->setText(name + "(" + (request.Sex == 1 ? "남" : "여") + ")");
  const QString s = qs(c.sSolarDate);
  lYang_->setText(s.mid(0, 4) + "년 " + s.mid(4, 2) + "월 " + s.mid(6, 2) + "일(양)");
  const QString l = qs(c.sLunaDate);
  lUm_->setText(l.mid(0, 4) + "년 " + l.mid(4, 2) + "월 " + l.mid(6, 2) + "일" +
                (c.LunaYun ? "(음.윤)" : "(음.평)"));
  const int age = QDate::currentDate().year() + 1 - s.mid(0, 4).toInt();
  QString suffix;
  if (request.Yaja == 1) suffix += ", 야";
  if (request.Jungjong == 1) suffix += ", 정";
  lYear_->setText(
      QStringLiteral("%1세, %2(%3)%4").arg(age).arg(qs(c.GangYak)).arg(c.TJumsu).arg(suffix));
}

void TFrmSaju::drawWonguk() {
  const Tpalja &c = *apalja;
  for (int i = 0; i < 4; ++i) {
    drawGan(c.stemAt(i), natal_[4][i + 2], natal_[3][i + 2], natalSymbols_[2][i + 2]);
    drawJi(c.branchAt(i), natal_[5][i + 2], natal_[6][i + 2], natalSymbols_[7][i + 2],
           natal_[8][i + 2], natal_[9][i + 2]);
  }
  for (int k = 0; k < 10; ++k) drawDaeun(k);
  for (int i = 0; i < 4; ++i) setStars(i + 2, c.sinsal[i]);
}

void TFrmSaju::drawGan(const Tgan &g, Cell *cell, Cell *sipsin, SymbolStrip *symbols) {
  cell->setText(qs(g.jaV));
  cell->setStyleName(qs(getOhangStyle(g)));
  if (g.emyangoV == 1)
    cell->setTextFont(true, 32);
  else if (g.emyangoV == 0)
    cell->setTextFont(false, 28);
  sipsin->setText(qs(g.sipsinV));
  drawHapChung(symbols, g.Hap, g.Chung);
}

void TFrmSaju::drawJi(const Tji &j, Cell *cell, Cell *sipsin, SymbolStrip *symbols, Cell *hidden,
                      Cell *stage) {
  drawGan(j, cell, sipsin, symbols);
  hidden->setText(qs(j.jijanggan));
  stage->setText(qs(j.unsungV));
}

void TFrmSaju::drawHapChung(SymbolStrip *symbols, const RelationList &hap,
                            const RelationList &chung) {
  for (auto partner : chung)
    if (const int e = elementNumber(getOhang(partner)); e > 0) symbols->addImg(10 + e);
  for (auto label : hap) {
    const QString text = qs(label);
    if (text.size() == 2) { // "3" or "4" and an element
      const int e = elementNumber(label.substr(1));
      if (e > 0)
        symbols->addImg(text[0] == QChar('3') ? 5 + e : 15 + e);
      else
        symbols->addImg(0);
    } else {
      symbols->addImg(elementNumber(label)); // "암" and anything unknown: the grey circle
    }
  }
}

void TFrmSaju::drawColumn(int column, const Tganji &p) {
  natalSymbols_[2][column]->clear();
  natalSymbols_[7][column]->clear();
  drawGan(p.gan, natal_[4][column], natal_[3][column], natalSymbols_[2][column]);
  drawJi(p.ji, natal_[5][column], natal_[6][column], natalSymbols_[7][column], natal_[8][column],
         natal_[9][column]);
}

namespace {
void fillLuck(std::array<std::array<Cell *, 10>, 6> &cells, int k, const QString &number,
              const Tganji &p) {
  cells[0][k]->setText(number);
  cells[1][k]->setText(qs(p.gan.sipsinV));
  cells[2][k]->setText(qs(p.gan.jaV));
  cells[2][k]->setStyleName(qs(getOhangStyle(p.gan)));
  cells[3][k]->setText(qs(p.ji.jaV));
  cells[3][k]->setStyleName(qs(getOhangStyle(p.ji)));
  cells[4][k]->setText(qs(p.ji.sipsinV));
  cells[5][k]->setText(qs(p.ji.unsungV));
}
} // namespace

void TFrmSaju::drawDaeun(int k) {
  fillLuck(decade_, k, QString::number(apalja->aDaeunNo[k]), *apalja->Daeun[k]);
}

void TFrmSaju::drawSeun(int k) {
  fillLuck(year_, k, QString::number(apalja->aSeunNo[k]), *apalja->Seun[k]);
}

void TFrmSaju::drawWalun(int j) {
  const Tganji &p = *apalja->walun[j];
  month_[1][j]->setText(qs(p.gan.jaV));
  month_[1][j]->setStyleName(qs(getOhangStyle(p.gan)));
  month_[2][j]->setText(qs(p.ji.jaV));
  month_[2][j]->setStyleName(qs(getOhangStyle(p.ji)));
}

void TFrmSaju::showColumn(int column, bool visible) {
  for (int row = 2; row <= 9; ++row) {
    if (row == 2 || row == 7)
      natalSymbols_[row][column]->setVisible(visible);
    else
      natal_[row][column]->setVisible(visible);
  }
}

void TFrmSaju::showSeunRows(bool visible) {
  for (auto &row : year_)
    for (Cell *c : row) c->setVisible(visible);
}

void TFrmSaju::showWalunRows(bool visible) {
  for (auto &row : month_)
    for (Cell *c : row) c->setVisible(visible);
}

void TFrmSaju::setStars(int column, const LabelList &stars) {
  starBoxes_[column]->setPlainText(lines(stars));
}

void TFrmSaju::ActClearSaeExecute() {
  starBoxes_[0]->clear();
  for (Cell *c : year_[0]) c->setStyleName(QStringLiteral("mrPlainSLabel"));
}

void TFrmSaju::ActClearDaeExecute() {
  ActClearSaeExecute();
  starBoxes_[1]->clear();
  for (Cell *c : decade_[0]) c->setStyleName(QStringLiteral("mrPlainSLabel"));
}

void TFrmSaju::ActClickDaeExecute(int k) {
  if (!apalja || k < 0 || k > 9) return;
  Tpalja &c = *apalja;
  c.selectDaeun(k); // SelectedDaeun, the decade's relations and stars, its ten years
  ActClearDaeExecute();
  const Tganji &d = *c.Daeun[k];
  setStars(1, d.sinsal);
  drawColumn(1, d); // DList is released and refilled
  decade_[0][k]->setStyleName(QStringLiteral("mrPlainSLabel2"));
  showDaeCol(true);
  for (int i = 0; i < 10; ++i) drawSeun(i);
  showSeunRows(true);
  showSaeCol(false);
  showWalunRows(false);
}

void TFrmSaju::ActClickSaeExecute(int k) {
  if (!apalja || k < 0 || k > 9 || !apalja->Seun[k]) return;
  Tpalja &c = *apalja;
  c.selectSeun(k); // the year's relations, stars and punishment, its twelve months
  ActClearSaeExecute();
  const Tganji &s = *c.Seun[k];
  setStars(0, s.sinsal);
  drawColumn(0, s); // SList is released and refilled
  year_[0][k]->setStyleName(QStringLiteral("mrPlainSLabel2"));
  showSaeCol(true);
  for (int j = 0; j < 12; ++j) drawWalun(j);
  showWalunRows(true);
}

double TFrmSaju::getScreenScale() const {
  if (scaleOverride_ > 0) return scaleOverride_;
  if (const QScreen *s = screen()) return s->devicePixelRatio();
  return 1.0;
}

QImage TFrmSaju::makeBitmap() const {
  const double s = getScreenScale();
  QImage image(static_cast<int>(std::lround(content_->width() * s)),
               static_cast<int>(std::lround(content_->height() * s)),
               QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.scale(s, s);
  content_->render(&p, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  return image;
}

QString TFrmSaju::Capture() {
  const QImage image = makeBitmap();
  const QString path = seam_.saveFileName(this, nameLine() + ".bmp", QString());
  if (path.isEmpty()) return {};
  QImageWriter writer(path); // the extension picks the format
  if (!writer.write(image)) {
    seam_.message(this, QStringLiteral("%1: %2").arg(path, writer.errorString()));
    return {};
  }
  return path;
}

QString TFrmSaju::ShowDisable() {
  if (!apalja) return {};
  apalja->FillAlltext();
  const QString name = safeFileName(qs(request.Name) + qs(request.Birth) + "_" +
                                    QDateTime::currentDateTime().toString("yyyyMMddhhmm") + ".txt");
  // The desktop opens the report by an absolute path, whatever the data folder was given as.
  const QString path = QFileInfo(QDir(dataDir_).filePath(name)).absoluteFilePath();
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    seam_.message(this, QStringLiteral("%1: %2").arg(path, f.errorString()));
    return {};
  }
  QByteArray text;
  for (const auto &line : apalja->Alltext) {
    text += QByteArray::fromStdString(line);
    text += "\r\n";
  }
  if (f.write(text) != text.size()) {
    seam_.message(this, QStringLiteral("%1: %2").arg(path, f.errorString()));
    return {};
  }
  f.close();
  seam_.open(path);
  return path;
}

void TFrmSaju::BtnSaveClick() {
  if (!dm_) {
    seam_.message(this, QStringLiteral("데이터베이스가 열려 있지 않아 저장할 수 없습니다."));
    return;
  }
  try {
    dm_->insertRequest(request);
  } catch (const RecordsError &e) {
    seam_.message(this, e.message());
    return;
  }
  emit recordsChanged();
  seam_.message(this, QStringLiteral("저장하였습니다."));
}

void TFrmSaju::showEvent(QShowEvent *e) {
  QWidget::showEvent(e);
  if (!e->spontaneous()) seam_.guard(this, [this] { ActStartExecute(); });
}

void TFrmSaju::keyPressEvent(QKeyEvent *e) {
  if (e->key() == Qt::Key_F1) {
    seam_.guard(this, [this] { ShowDisable(); });
    return;
  }
  QWidget::keyPressEvent(e);
}

bool TFrmSaju::eventFilter(QObject *watched, QEvent *event) {
  if (watched == header_) {
    if (event->type() == QEvent::MouseButtonPress) {
      auto *m = static_cast<QMouseEvent *>(event);
      if (m->button() == Qt::LeftButton) {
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
