// The chart window: reads the input form into a chart request, validates it, builds the chart and
// shows its scene, zoomed with the window (Ctrl+= and Ctrl+- step the zoom, Ctrl+0 resets it);
// decade and year navigation; capture, text export and save.
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

class QPrinter;
class QScrollArea;
#include <functional>
#include <memory>
#include <optional>

#include "files/skychoice.hpp"
#include "ganji/request.hpp"
#include "render/sheet.hpp"
#include "ui/saju/chartview.hpp"
#include "ui/saju/uiseam.hpp"

namespace daon {

class RecordStore;

class TFrmSaju : public QWidget {
  Q_OBJECT
public:
  static constexpr int kWidth = 324;
  static constexpr int kHeight = 752;

  using InputProvider = std::function<ChartRequest()>;
  // Saves a request as a row (the program's service) off the windows' thread, then calls the
  // function it is given with why it failed (null when saved) on this window's thread. Empty when
  // there is no database.
  using SaveDone = std::function<void(const QString &error)>;
  using Saver = std::function<void(const ChartRequest &, SaveDone)>;
  // Builds a first chart from the input at once and stays hidden.
  TFrmSaju(UiSeam &seam, InputProvider input, Saver save, QString dataDir,
           QWidget *parent = nullptr);
  ~TFrmSaju() override;

  ChartRequest request; // Name, Birth, SBirth, Sex, Yaja, Jungjong, Yangum, Dosi
  // The sky the charts follow (the mean one when none is set); it must outlive the window.
  void setSkyChoice(SkyChoice *choice);
  const Tpalja *chart() const { return apalja.get(); }

  // Capture: the whole content at the screen scale; returns the file written, or empty.
  QString Capture();
  QImage makeBitmap() const;
  double getScreenScale() const;
  void setScreenScaleOverride(double scale) { scaleOverride_ = scale; }
  // Text export (F1): writes the chart's readable summary (Shift+F1: the compact report, with the
  // chosen decade's years) to a file in the data folder and opens it; returns the file written,
  // or empty.
  QString writeTextReport(bool compact = false);
  // The 감명지 (two A4 pages) to a printer already set up: "인쇄" asks for one with the system's
  // print dialog. A PDF file among its destinations is written 0600 like every file with a birth.
  // Throws RecordsError when that file cannot be written.
  // `consultations` (newest first) go on the notes page.
  void printTo(QPrinter &printer, std::vector<SheetConsultation> consultations = {}) const;
  // The consultations of the saved client the chart is of (empty: none, or not a saved one); 인쇄
  // asks whether to put them on the sheet.
  using ConsultationsProvider = std::function<std::vector<SheetConsultation>()>;
  void setConsultations(ConsultationsProvider provider) { consultations_ = std::move(provider); }
  // What 인쇄 puts on the notes page: the client's consultations when there are any and the user
  // says yes to them.
  std::vector<SheetConsultation> chosenConsultations();
  // The decade and year chosen in the window, and their luck; the chart itself never changes.
  const SelectedLuck &luck() const { return luck_; }
  // A "저장" is under way ("저장" meanwhile is not taken again).
  bool saving() const { return saving_; }
  const ChartNotes &notes() const { return notes_; }

  // The view the window draws into; its scene names the rows and columns.
  ChartView *grid() const { return view_; }
  QWidget *content() const { return view_; }
  // Zoom the window by a factor (the drawing follows the window's size, never below the zoom at
  // which its smallest text is 11 pixels: a smaller window scrolls), or back to that zoom.
  void zoomBy(double factor);
  void resetZoom();
  // The size the window opens at, as the user last left it (empty: the chart's legible size).
  QSize chosenSize() const { return chosenSize_; }
  void setChosenSize(QSize size);
  // Room for the window on the screen it is on: its available area less the window's frame.
  QSize roomOnScreen() const;

protected:
  void showEvent(QShowEvent *e) override;
  void resizeEvent(QResizeEvent *e) override;
  void keyPressEvent(QKeyEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // The start action: read, validate, build, draw. A rejected request leaves everything as it was.
  void ActStartExecute();
  void ActClickDaeExecute(int k); // select decade k
  void ActClickSaeExecute(int k); // select year k of the selected decade
  void ActClearDaeExecute();
  void ActClearSaeExecute();
  void redraw();
  // The drawing sized to the window at the legible zoom or more.
  void fitView();
  // A window size bounded by the room on its screen.
  QSize bounded(QSizeF wanted) const;
  void resizeTo(QSize size); // a size of the program's own, not the user's
  void keepOnScreen();
  // Saves the request (not the chart) as a new row of the list.
  void BtnSaveClick();
  void BtnPrintClick();
  ReadingOptions readings() const;
  // The request validated under the chosen sky; nothing (and the message shown) when rejected.
  std::optional<ValidRequest> chkBirth();
  void makePalja(const ValidRequest &valid);
  // The decade and year that hold today, opened (as if clicked) on a new chart's first view.
  void openCurrentLuck();
  // The luck chosen, read again under the luck-start rule now chosen: the same calendar year
  // when one is chosen (in whichever decade now holds it), else the same decade.
  void reselectLuck();
  // The chart's notes under the chosen uncertainty, compared with the sky not chosen.
  void readNotes();

  UiSeam &seam_;
  InputProvider input_;
  Saver save_;
  QString dataDir_;
  std::unique_ptr<const Tpalja> apalja;
  const Sky *chartSky_ = &meanSky(); // the sky apalja was read under (the program's skies)
  SelectedLuck luck_;
  ChartNotes notes_; // the pillars that hang on minutes, under the chosen uncertainty
  double scaleOverride_ = 0;
  SkyChoice *skyChoice_ = nullptr;
  QScrollArea *scroll_ = nullptr;
  ChartView *view_ = nullptr;
  ConsultationsProvider consultations_;
  QSize chosenSize_;
  QSize asked_; // the last size the program gave the window itself
  QPoint dragOffset_;
  bool dragging_ = false;
  bool saving_ = false;

signals:
  // A "저장" is over, its message shown.
  void saveFinished();
};

// A file name made safe to join to the data folder: path separators, "..", and characters no file
// name may hold become "_".
QString safeFileName(const QString &name);

} // namespace daon
