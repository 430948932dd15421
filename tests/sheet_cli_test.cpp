// Clients in and out of spreadsheets, through the daon program: CSV files as spreadsheets write
// them, and the Excel sheet read back from its zip.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

struct Outcome {
  int code;
  QString out, err;
};

Outcome daon(const QStringList &args) {
  QProcess p;
  p.start(DAON_BINARY, args);
  p.waitForFinished(60000);
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}

// A member of a zip, as unzip gives it.
QString unzipped(const QString &zip, const QString &member) {
  QProcess p;
  p.start("unzip", {"-p", zip, member});
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

class Sheets : public testing::Test {
protected:
  QTemporaryDir dir;
  QStringList data(QStringList args) { return args << "--data-dir" << dir.path(); }
  QString write(const QString &name, const QByteArray &bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  QString list() { return daon(data({"records", "list", "--order", "BIRTH"})).out; }
};

} // namespace

// Each header language, with and without a byte-order mark, and every date form: the same three
// people come in.
TEST_F(Sheets, CsvInEveryHeaderAndDateForm) {
  const QByteArray bom = "\xEF\xBB\xBF";
  struct Case {
    const char *what;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"Korean headers, BOM",
       bom + "이름,생년월일시,양음력,성별,메모,태그\r\n"
             "갑,1980-10-21 07:00,양력,남,\"첫 줄\n둘째 줄\",\"단골, 소개\"\r\n"
             "을,1980.10.22 15:30,음력,여,,\r\n"
             "병,19801023 0700,,,,\r\n"},
      {"English headers, no BOM, a time column",
       "name,birth,time,calendar,sex,memo,tags\n"
       "갑,1980/10/21,07:00,solar,male,\"첫 줄\n둘째 줄\",\"단골,소개\"\n"
       "을,1980년 10월 22일,오후 3:30,lunar,female,,\n"
       "병,198010230700,,0,0,,\n"},
      {"semicolons, captions of the table", "성명;생년월일시;양력/음력;성별\n"
                                            "갑;1980. 10. 21. 7:00;0;1\n"
                                            "을;1980-10-22 15:30;1;0\n"
                                            "병;1980-10-23T07:00;양력;여성\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir fresh;
    dir.swap(fresh);
    const QString file = write("clients.csv", c.bytes);
    const Outcome r = daon(data({"records", "import", file}));
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("추가할 명식 3개")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("명식 3개를 추가하였습니다")) << r.out.toStdString();
    const QString rows = list();
    EXPECT_TRUE(rows.contains("갑\t1980년 10월 21일 07시 00분")) << rows.toStdString();
    EXPECT_TRUE(rows.contains("을\t1980년 10월 22일")) << rows.toStdString();
    EXPECT_TRUE(rows.contains("병\t1980년 10월 23일 07시 00분")) << rows.toStdString();
    EXPECT_TRUE(rows.contains("\t음\n")) << rows.toStdString(); // 을 is lunar
  }
  // The memo's line break and both tags came through (the last case's file).
  QTemporaryDir again;
  dir.swap(again);
  daon(data({"records", "import", write("c.csv", cases[1].bytes)}));
  const QString shown = daon(data({"records", "show", "1"})).out;
  EXPECT_TRUE(shown.contains("첫 줄\\n둘째 줄")) << shown.toStdString();
  EXPECT_TRUE(shown.contains("\"단골\"") && shown.contains("\"소개\"")) << shown.toStdString();
}

// An ambiguous or unreadable row is refused by its row number as the spreadsheet shows it (the
// header is row 1); the good rows go in, or none with --all-or-nothing; --dry-run only shows.
TEST_F(Sheets, RefusedRowsByNumberAllOrNothingAndDryRun) {
  const QString file = write("c.csv", "이름,생년월일시\n"
                                      "갑,1980-10-21 07:00\n"
                                      "을,10/11/1980 07:00\n"
                                      "병,21/10/1980 07:00\n"
                                      "정,80-10-21 07:00\n"
                                      "무,1980-10-21\n"
                                      "기,1980-02-30 07:00\n");
  Outcome r = daon(data({"records", "import", file, "--dry-run"}));
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.out.contains("추가할 명식 2개")) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains("2행\t갑") && r.out.contains("4행\t병")) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains("미리 보기만")) << r.out.toStdString();
  for (const char *refused :
       {"3행(이름 '을')", "5행(이름 '정')", "6행(이름 '무')", "7행(이름 '기')"})
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(refused))) << refused << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("월과 일의 순서")) << r.err.toStdString();
  EXPECT_EQ(list(), "");

  r = daon(data({"records", "import", file, "--all-or-nothing"}));
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.out.contains("아무것도 추가하지 않았습니다")) << r.out.toStdString();
  EXPECT_EQ(list(), "");

  r = daon(data({"records", "import", file}));
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.out.contains("명식 2개를 추가하였습니다")) << r.out.toStdString();
  EXPECT_EQ(list().count('\n'), 2);

  // Not UTF-8 (a spreadsheet's legacy Korean encoding): the file is refused whole.
  r = daon(data({"records", "import", write("cp949.csv", "\xC0\xCC\xB8\xA7,birth\n")}));
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.contains("UTF-8")) << r.err.toStdString();
}

// The Excel sheet: one row a person with the pillars and the decade, every cell a shared string
// and no formula, a name that looks like one kept as text; the file for the owner only.
TEST_F(Sheets, XlsxIsTextCellsOnly) {
  ASSERT_EQ(daon(data({"records", "add", "--name", "=SUM(A1)", "--birth", "198010210700", "--sex",
                       "1", "--memo", "+1 전화", "--tags", "단골"}))
                .code,
            0);
  ASSERT_EQ(daon(data({"records", "add", "--name", "@홍", "--birth", "199001011200"})).code, 0);
  const QString file = dir.filePath("book.xlsx");
  const Outcome r = daon(data({"records", "export", "--format", "xlsx", file}));
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
  const QString sheet = unzipped(file, "xl/worksheets/sheet1.xml");
  const QString strings = unzipped(file, "xl/sharedStrings.xml");
  ASSERT_FALSE(sheet.isEmpty());
  EXPECT_FALSE(sheet.contains("<f>") || sheet.contains("<f ")) << "a formula cell";
  const int cells = static_cast<int>(sheet.count("<c "));
  EXPECT_GT(cells, 20);
  EXPECT_EQ(static_cast<int>(sheet.count(QRegularExpression("<c [^>]*t=\"s\""))), cells)
      << "a cell that is not a string";
  for (const char *text : {"=SUM(A1)", "@홍", "+1 전화", "단골", "1980-10-21 07:00", "庚申", "丙戌",
                           "이름", "현재 대운"})
    EXPECT_TRUE(strings.contains(QString::fromUtf8(text))) << text;
}

// CSV out and in again gives the same book, names that look like formulas included; in the file
// they carry the leading ' that keeps a spreadsheet from running them.
TEST_F(Sheets, CsvRoundTrip) {
  ASSERT_EQ(daon(data({"records", "add", "--name", "=1+2", "--birth", "198010210700", "--memo",
                       "-메모,\"따옴표\"\\n둘째", "--tags", "a,b", "--region", "14"}))
                .code,
            0);
  ASSERT_EQ(
      daon(data({"records", "add", "--name", "'인용", "--birth", "202302011530", "--calendar", "2",
                 "--zone", "America/New_York", "--longitude", "-74", "--basis", "mean-solar"}))
          .code,
      0);
  const QString before = list();
  const QString shownBefore =
      daon(data({"records", "show", "1"})).out + daon(data({"records", "show", "2"})).out;
  const QString file = dir.filePath("book.csv");
  ASSERT_EQ(daon(data({"records", "export", "--format", "csv", file})).code, 0);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
  const QString text = QString::fromUtf8(bytes);
  EXPECT_TRUE(text.contains("'=1+2,")) << text.toStdString();
  EXPECT_TRUE(text.contains("''인용,")) << text.toStdString();
  EXPECT_TRUE(text.contains(",-74,")) << "a number keeps its sign";
  ASSERT_EQ(daon(data({"records", "delete-all", "--yes"})).code, 0);
  const Outcome r = daon(data({"records", "import", file}));
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  // The same but for the SEQs and the dates they were added.
  auto noSeq = [](QString s) { return s.remove(QRegularExpression("(^|\n)\\d+\t")).toStdString(); };
  EXPECT_EQ(noSeq(list()), noSeq(before));
  auto strip = [](QString s) {
    return s.remove(QRegularExpression("\\s*\"(seq|regDate)\": [^\\n]*")).toStdString();
  };
  const std::string after3 = strip(daon(data({"records", "show", "3"})).out),
                    after4 = strip(daon(data({"records", "show", "4"})).out);
  EXPECT_TRUE(after3 + after4 == strip(shownBefore) || after4 + after3 == strip(shownBefore))
      << after3 << after4 << "\nbefore:\n"
      << strip(shownBefore);
}
