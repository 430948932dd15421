// The chart window: reads the input form into a chart request, validates it, builds the chart and
// draws it as a fixed grid of cells; decade and year navigation; capture, text export and save.
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "ganji/request.hpp"
#include "ui/saju/cells.hpp"
#include "ui/saju/uiseam.hpp"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace daon {

class TDM;

class TFrmSaju : public QWidget {
  Q_OBJECT
public:
  static constexpr int kWidth = 324;
  static constexpr int kHeight = 752;

  using InputProvider = std::function<ChartRequest()>;
  // Builds a first chart from the input at once and stays hidden.
  TFrmSaju(UiSeam &seam, InputProvider input, TDM *dm, QString dataDir, QWidget *parent = nullptr);
  ~TFrmSaju() override;

  ChartRequest request; // Name, Birth, SBirth, Sex, Yaja, Jungjong, Yangum, Dosi
  const Tpalja *chart() const { return apalja.get(); }

  // The start action: read, validate, build, draw. A rejected request leaves everything as it was.
  void ActStartExecute();
  void ActClickDaeExecute(int k);
  void ActClickSaeExecute(int k);
  void ActClearDaeExecute();
  void ActClearSaeExecute();

  // Capture: the whole content at the screen scale; returns the file written, or empty.
  QString Capture();
  QImage makeBitmap() const;
  double getScreenScale() const;
  void setScreenScaleOverride(double scale) { scaleOverride_ = scale; }
  // Text export of the current chart; returns the file written, or empty.
  QString ShowDisable();
  void BtnSaveClick();

  // The grid, for the window's users and tests. Natal rows N1..N9 by number, columns 0..5
  // (0 year luck, 1 decade, 2..5 hour, day, month, year).
  Cell *natalCell(int row, int column) const;
  SymbolStrip *natalSymbols(int row, int column) const; // rows 2 and 7
  QPlainTextEdit *starBox(int column) const { return starBoxes_[column]; }
  Cell *decadeCell(int row, int k) const { return decade_[row - 1][k]; } // D1..D6
  Cell *yearCell(int row, int k) const { return year_[row - 1][k]; }     // Y1..Y6
  Cell *monthCell(int row, int j) const { return month_[row - 1][j]; }   // M1..M3
  QString nameLine() const;
  QString ageLine() const;
  QString solarLine() const;
  QString lunarLine() const;
  QWidget *content() const { return content_; }
  QPushButton *saveButton() const { return btnSave_; }

signals:
  void recordsChanged();

protected:
  void showEvent(QShowEvent *e) override;
  void keyPressEvent(QKeyEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  bool chkBirth();
  void makePalja();
  void fillHeader();
  void drawWonguk();
  void drawGan(const Tgan &g, Cell *cell, Cell *sipsin, SymbolStrip *symbols);
  void drawJi(const Tji &j, Cell *cell, Cell *sipsin, SymbolStrip *symbols, Cell *hidden,
              Cell *stage);
  void drawHapChung(SymbolStrip *symbols, const RelationList &hap, const RelationList &chung);
  void drawColumn(int column, const Tganji &p);
  void drawDaeun(int k);
  void drawSeun(int k);
  void drawWalun(int j);
  void showColumn(int column, bool visible);
  void showDaeCol(bool visible) { showColumn(1, visible); }
  void showSaeCol(bool visible) { showColumn(0, visible); }
  void showSeunRows(bool visible);
  void showWalunRows(bool visible);
  void setStars(int column, const LabelList &stars);
  void buildGrid();

  UiSeam &seam_;
  InputProvider input_;
  TDM *dm_;
  QString dataDir_;
  std::unique_ptr<Tpalja> apalja;
  double scaleOverride_ = 0;

  QWidget *content_ = nullptr;
  QWidget *header_ = nullptr;
  QLabel *lName_ = nullptr, *lYear_ = nullptr, *lYang_ = nullptr, *lUm_ = nullptr;
  QPushButton *btnSave_ = nullptr;
  QToolButton *starToggle_ = nullptr;
  QWidget *starPanel_ = nullptr;
  std::array<std::array<Cell *, 6>, 10> natal_{};               // rows 1..9 (index 0 unused)
  std::array<std::array<SymbolStrip *, 6>, 10> natalSymbols_{}; // rows 2 and 7
  std::array<QPlainTextEdit *, 6> starBoxes_{};
  std::array<std::array<Cell *, 10>, 6> decade_{};
  std::array<std::array<Cell *, 10>, 6> year_{};
  std::array<std::array<Cell *, 12>, 3> month_{};
  QPoint dragOffset_;
  bool dragging_ = false;
};

// A file name made safe to join to the data folder: path separators, "..", and characters no file
// name may hold become "_".
QString safeFileName(const QString &name);

} // namespace daon
