// The client book in spreadsheets: CSV read into rows to merge (a preview, and a refusal with its
// row number for each row that cannot be stored), and the book written as CSV or an Excel sheet,
// one row a person. See docs/records.md, "Spreadsheets".
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

#include "calendar/sky.hpp"
#include "records/record.hpp"

namespace daon {

// What a CSV file gives: the rows that may be stored, each with its row number as a spreadsheet
// shows it (the header is row 1), and a line for each row refused ("5행: why").
struct SheetImport {
  RecordRows rows;
  std::vector<int> rowNumbers;
  QStringList refused;
  QStringList ignoredColumns; // headers no field answers to
};

// Reads UTF-8 CSV (with or without a byte-order mark; comma, semicolon or tab between cells,
// cells quoted as spreadsheets write them). The first row names the columns, in Korean or English
// (이름/name, 생년월일시/birth, the coded and place fields by their key or caption, 메모/memo,
// 태그/tags); every row is checked as a save checks it, under `sky`. Throws RecordsError naming
// `source` when the bytes are not UTF-8 or the header lacks a name or birth column.
SheetImport readClientCsv(const QByteArray &bytes, const QString &source, const Sky &sky);

// A birth as a spreadsheet may write it ("1980-10-21 07:00", "1980.10.21", "19801021 0700",
// "1980년 10월 21일 7시", with the time possibly in a cell of its own) as the 12 digits the records
// keep; an empty text and the reason when it cannot be read or is ambiguous ("10/11/1980").
QString sheetBirth(const QString &date, const QString &time, QString *problem);

// The book as a table: a header and one row a person (the request's fields, the four pillars and
// the decade running on `today`, the memo and tags), each cell text.
struct SheetTable {
  QStringList header;
  std::vector<QStringList> rows;
  std::vector<bool> personText; // by column: what a person typed (names, memos, places, tags)
};
SheetTable clientSheet(const RecordRows &rows, const Sky &sky, const QDate &today);

// CSV with a byte-order mark (so that spreadsheets read it as UTF-8) and CRLF line ends. A cell
// a spreadsheet would run as a formula (beginning with = + - @, a tab or a carriage return) and
// one beginning with ' get a leading ', which readClientCsv takes off again.
QByteArray writeClientCsv(const SheetTable &table);
// An Excel workbook (.xlsx) of one sheet, every cell a text cell (never a formula).
QByteArray writeClientXlsx(const SheetTable &table);

enum class SheetFormat { RecordFile, Csv, Xlsx };

} // namespace daon
