// The 감명지: the chart laid out for paper, two A4 pages (portrait) a counsellor hands to a
// client. It is drawn from the chart value, not from the screen's scene: page 1 the 원국 (pillars
// with ten gods, hidden stems, twelve stages and stars), the birth moment with every correction,
// the options it was read with, the decades with their start years and the ten years around now;
// page 2 the readings as tables, the chosen (else the current) decade and year in full, and ruled
// lines for notes. Every text is 9 pt or more, in one embedded font (render/sheetfont.hpp).
//
// Each block is a function of its own (sheet.cpp, `kBlocks`); a reading added later is one more
// block there.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QRectF>
#include <QString>
#include <vector>

#include "render/chartscene.hpp"

class QPainter;
class QPagedPaintDevice;

namespace daon {

// The counsellor's or the office's name and contact, from the settings (설정 → 인쇄): the top of
// every page. Empty: the sheet names only the program.
struct SheetHeader {
  QString office;
  QString contact;
};

// One consultation as the notes page lists it: its day ("yyyy-MM-dd") and what was said.
struct SheetConsultation {
  QString day;
  QString text;
};

struct SheetInput {
  const ChartRequest &request; // validated (its SBirth set)
  const Tpalja &chart;
  const SelectedLuck &luck; // the chosen decade and year; none: today's
  ChartNotes notes;
  ReadingOptions readings;
  SheetHeader header;
  QDate today; // the year the ages and the ten years count from, and the date printed
  // The client's consultations, newest first, when they are to be printed (the notes page lists
  // them above its ruled lines); empty: none printed.
  std::vector<SheetConsultation> consultations = {};
};

// "김수연 1987-03-14 감명지": the title on the page and in the PDF's metadata (the solar birth
// date); "감명지" alone for a chart without a name.
QString sheetTitle(const ChartRequest &request, const Tpalja &chart);
// "김수연_1987-03-14_감명지.pdf": the name a file of it is proposed under, safe to join to a
// folder.
QString sheetFileName(const ChartRequest &request, const Tpalja &chart);

// The sheet as a PDF of A4 pages, its font embedded.
QByteArray sheetPdf(const SheetInput &in);
// The sheet on any paged device (a printer): pages of `pageRect` in the device's units, each
// laid out in points of A4 and scaled to fit; the device gets a new page between them.
void paintSheet(QPainter &p, QPagedPaintDevice &device, const QRectF &pageRect,
                const SheetInput &in);
// How many pages the sheet takes (2, more only when a block does not fit its page).
int sheetPageCount(const SheetInput &in);

// The start year of decade k by the chosen rule (by 대운수, or the exact luck start) and its
// 대운수 (세는나이): every place the sheet names a decade's years goes through here.
struct DecadeStart {
  int32_t year = 0;
  int age = 0;
};
DecadeStart decadeStart(const Tpalja &chart, int k, LuckStartRule rule = LuckStartRule::Age);

} // namespace daon
