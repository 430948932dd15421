// A saved chart without its hour: the shared table's BIRTH at noon, the fact in MyungSikHour,
// carried by record files and the JSON of a record, gone with its row.
#include "tests/records_fixture.hpp"

#include "records/book.hpp"

using namespace records_testing;

namespace {

// The BIRTH of a row and whether MyungSikHour holds it, read as another program reads the file.
std::pair<QString, int> asStored(const QString &databasePath, qint64 seq) {
  QString birth;
  {
    auto db = QSqlDatabase::addDatabase("QSQLITE", "plain");
    db.setDatabaseName(databasePath);
    if (db.open()) {
      QSqlQuery q(db);
      q.exec(QStringLiteral("select BIRTH from MyungSik where SEQ = %1").arg(seq));
      if (q.next()) birth = q.value(0).toString();
    }
  }
  QSqlDatabase::removeDatabase("plain");
  return {birth, sideRows(databasePath, "MyungSikHour", seq)};
}

} // namespace

// Each way into the table keeps the date at noon and the fact beside it: an 8-digit request, a
// request that says so, a record file's row, and an edit that gives the hour back.
TEST_F(RecordsTest, ABirthWithoutItsHourIsKeptAtNoonWithTheFactBesideIt) {
  const QString db = dm->databasePath();
  ChartRequest said = request("둘", "198703140930");
  said.HourKnown = false;
  struct Case {
    const char *what;
    ChartRequest request;
  };
  const Case cases[] = {{"8 digits", request("하나", "19870314")}, {"HourKnown false", said}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const qint64 seq = dm->insertRequest(c.request);
    EXPECT_EQ(asStored(db, seq), std::make_pair(QStringLiteral("198703141200"), 1));
    const std::optional<RecordRow> row = dm->record(seq);
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->hourKnown);
    EXPECT_EQ(birthDisplayText(*row), "1987년 03월 14일 시간 모름 ");
    EXPECT_EQ(recordObject(*row, false).value("hourKnown"), QJsonValue(false));
    const ChartRequest back = requestOfRecord(*row);
    EXPECT_FALSE(back.HourKnown);
    EXPECT_FALSE(makePalja(validateRequest(back)).hourKnown());
  }
  // A row with its hour: no side row, no key.
  const qint64 known = dm->insertRequest(request("셋", "198703141200"));
  EXPECT_EQ(asStored(db, known), std::make_pair(QStringLiteral("198703141200"), 0));
  EXPECT_TRUE(dm->record(known)->hourKnown);
  EXPECT_FALSE(recordObject(*dm->record(known), false).contains("hourKnown"));

  // The list and the book see it; the index has no hour pillar for it.
  int hourless = 0;
  for (const RecordRow &r : dm->rowsWithExtras(RecordOrder::Name)) hourless += !r.hourKnown;
  EXPECT_EQ(hourless, 2);
  for (const BookEntry &e : dm->book(RecordOrder::Name)) {
    EXPECT_EQ(e.row.hourKnown, e.row.NAME == "셋") << e.row.NAME.toStdString();
    EXPECT_EQ(e.pillars[0] >= 0, e.row.NAME == "셋") << e.row.NAME.toStdString();
  }

  // An edit that gives the hour: the side row goes. One that takes it away: it comes.
  const qint64 first = dm->rows(RecordOrder::Name)[2].SEQ; // 둘, 셋, 하나
  ASSERT_EQ(dm->record(first)->NAME, "하나");
  dm->updateRequest(first, request("하나", "198703140930"), {}, {}, {});
  EXPECT_EQ(asStored(db, first), std::make_pair(QStringLiteral("198703140930"), 0));
  dm->updateRequest(first, request("하나", "19870315"), {}, {}, {});
  EXPECT_EQ(asStored(db, first), std::make_pair(QStringLiteral("198703151200"), 1));

  // Another program that learns the hour writes it into BIRTH: the row is read with it.
  const qint64 third = dm->insertRequest(request("넷", "19870316"));
  rawSql(db,
         {QStringLiteral("update MyungSik set BIRTH = '198703160930' where SEQ = %1").arg(third)});
  EXPECT_TRUE(dm->record(third)->hourKnown);
  EXPECT_TRUE(requestOfRecord(*dm->record(third)).HourKnown);

  // Deleted with its row; a SEQ another program gives to someone else does not inherit it.
  EXPECT_TRUE(dm->deleteRow(first));
  EXPECT_EQ(sideRows(db, "MyungSikHour", first), 0);
  qint64 second = 0;
  for (const RecordRow &r : dm->rows(RecordOrder::Name))
    if (r.NAME == "둘") second = r.SEQ;
  ASSERT_EQ(dm->record(second)->NAME, "둘");
  rawSql(db, {QStringLiteral("delete from MyungSik where SEQ = %1").arg(second),
              // Another person: registered at another moment (REG_DATE names the person).
              QStringLiteral("insert into MyungSik (NAME,BIRTH,SEQ,YANGUM,SEX,YAJA,JUNGJONG,DOSI,"
                             "REG_DATE) values ('남','199001010700',%1,'0','0','0','0',0,"
                             "'2001-02-03 04:05:06')")
                  .arg(second)});
  EXPECT_TRUE(dm->record(second)->hourKnown);
  dm->book(RecordOrder::Name); // a search drops what strays
  EXPECT_EQ(sideRows(db, "MyungSikHour", second), 0);
}

// A record file carries it as the field child hourKnown, in a version 2 document, and an import
// puts it back beside the new row; a row that says it has no hour while its BIRTH is not noon is
// refused; a file of an earlier writer without the field reads the row at noon, hour known.
TEST_F(RecordsTest, ARecordFileCarriesAnHourNotKnown) {
  dm->insertRequest(request("삼주", "19870314"));
  dm->insertRequest(request("사주", "198703140930"));
  const QByteArray doc = dm->exportDocument();
  EXPECT_TRUE(doc.contains(R"(<daon-records version="2">)"));
  EXPECT_TRUE(doc.contains(R"(<field NAME="hourKnown" CODE="0"/>)"));
  EXPECT_EQ(doc.count("hourKnown"), 1);

  const RecordRows read = readRecordDocument(doc, "f");
  ASSERT_EQ(read.size(), 2u);
  EXPECT_TRUE(read[0].fields.isEmpty()); // not a coded field: its own member
  EXPECT_EQ(read[0].NAME, "사주");
  EXPECT_TRUE(read[0].hourKnown);
  EXPECT_FALSE(read[1].hourKnown);

  const QString other = dir.filePath("other");
  RecordStore fresh(other);
  const MergeResult merged = fresh.merge(read);
  EXPECT_EQ(merged.added, 2);
  for (const RecordRow &r : fresh.rowsWithExtras(RecordOrder::Name))
    EXPECT_EQ(r.hourKnown, r.NAME == "사주") << r.NAME.toStdString();
  RecordRows both = fresh.rowsWithExtras(RecordOrder::Name);
  for (RecordRow &r : both) {
    r.SEQ = 0;
    r.REG_DATE.clear();
  }
  RecordRows stored = dm->rowsWithExtras(RecordOrder::Name);
  for (RecordRow &r : stored) {
    r.SEQ = 0;
    r.REG_DATE.clear();
  }
  EXPECT_EQ(both, stored);

  RecordRow wrong = read[1];
  wrong.BIRTH = "198703140930";
  EXPECT_EQ(rowProblem(wrong),
            "시간 모름인 명식의 생년월일시는 12시 00분(…1200)이어야 합니다. ('198703140930')");
  const MergeResult refused = fresh.merge({wrong});
  EXPECT_EQ(refused.refused, 1);

  const RecordRows plain = readRecordDocument(
      R"(<daon-records version="1"><table name="MyungSik"><rows><row NAME="x" BIRTH="198703141200" )"
      R"(YANGUM="0" SEX="0" YAJA="0" JUNGJONG="0" DOSI="0"/></rows></table></daon-records>)",
      "f");
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_TRUE(plain[0].hourKnown);
}
