// The client book as an Excel workbook, with libxlsxwriter. Every cell is written as a string
// (a shared-string cell), which a spreadsheet shows as it is and never runs as a formula; the
// columns are formatted as text too, so that what is typed into them later stays text.
#include <QFile>
#include <QTemporaryDir>
#include <xlsxwriter.h>

#include "records/clientsheet.hpp"

namespace daon {

namespace {

struct CloseWorkbook {
  void operator()(lxw_workbook *w) const {
    if (w) workbook_close(w);
  }
};

} // namespace

QByteArray writeClientXlsx(const SheetTable &table) {
  // libxlsxwriter writes to a file (and its scratch files): both in a folder of our own, readable
  // by the owner only, gone when this returns.
  const QTemporaryDir dir;
  if (!dir.isValid())
    throw RecordsError(QStringLiteral("엑셀 파일을 만들 수 없습니다: %1").arg(dir.errorString()));
  const QByteArray path = dir.filePath(QStringLiteral("book.xlsx")).toLocal8Bit();
  QByteArray scratch = dir.path().toLocal8Bit();
  lxw_workbook_options options{};
  options.tmpdir = scratch.data();
  std::unique_ptr<lxw_workbook, CloseWorkbook> book(workbook_new_opt(path.constData(), &options));
  if (!book) throw RecordsError(QStringLiteral("엑셀 파일을 만들 수 없습니다"));
  lxw_worksheet *sheet = workbook_add_worksheet(book.get(), "명식");
  lxw_format *text = workbook_add_format(book.get());
  format_set_num_format(text, "@");
  lxw_format *title = workbook_add_format(book.get());
  format_set_num_format(title, "@");
  format_set_bold(title);
  const auto columns = static_cast<lxw_col_t>(table.header.size());
  if (columns > 0) worksheet_set_column(sheet, 0, columns - 1, 14, text);
  worksheet_set_column(sheet, 1, 1, 18, text); // the birth
  worksheet_freeze_panes(sheet, 1, 1);
  auto put = [&](lxw_row_t row, const QStringList &cells, lxw_format *format) {
    for (qsizetype c = 0; c < cells.size(); ++c) {
      if (cells[c].isEmpty()) continue;
      const QByteArray utf8 = cells[c].toUtf8();
      const lxw_error e =
          worksheet_write_string(sheet, row, static_cast<lxw_col_t>(c), utf8.constData(), format);
      if (e != LXW_NO_ERROR)
        throw RecordsError(QStringLiteral("엑셀 파일을 만들 수 없습니다: %1").arg(lxw_strerror(e)));
    }
  };
  put(0, table.header, title);
  for (size_t r = 0; r < table.rows.size(); ++r)
    put(static_cast<lxw_row_t>(r + 1), table.rows[r], text);
  const lxw_error closed = workbook_close(book.release());
  if (closed != LXW_NO_ERROR)
    throw RecordsError(
        QStringLiteral("엑셀 파일을 만들 수 없습니다: %1").arg(lxw_strerror(closed)));
  QFile f(QString::fromLocal8Bit(path));
  if (!f.open(QIODevice::ReadOnly))
    throw RecordsError(QStringLiteral("엑셀 파일을 만들 수 없습니다: %1").arg(f.errorString()));
  return f.readAll();
}

} // namespace daon
