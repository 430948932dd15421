// The records store: saving, listing, merging and the one row check, on real SQLite files.
#include "tests/records_fixture.hpp"

TEST_F(RecordsTest, FreshDatabaseSaveListDelete) {
  EXPECT_TRUE(QFile::exists(dir.filePath("DAON.s3db")));
  const qint64 a = dm->insertRequest(request("홍길동", "197010210700"));
  const qint64 b = dm->insertRequest(request("가나", "202302011530", 2));
  dm->insertRequest(request("가나", "202302011530", 2)); // the same request twice: two rows
  EXPECT_NE(a, b);
  const RecordRows rows = dm->rows(RecordOrder::Name);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(names(rows), (QStringList{"가나", "가나", "홍길동"}));
  EXPECT_EQ(rows[2].BIRTH, "197010210700");
  EXPECT_EQ(rows[2].YANGUM, "0");
  EXPECT_EQ(rows[2].SEX, "1");
  EXPECT_EQ(rows[2].DOSI.toInt(), 2);
  EXPECT_FALSE(rows[2].REG_DATE.isEmpty()); // the moment of insertion
  EXPECT_EQ(birthDisplayText(rows[2].BIRTH), "1970년 10월 21일 07시 00분 ");
  EXPECT_EQ(yangumDisplayText(rows[0].YANGUM), "윤");
  EXPECT_EQ(yangumDisplayText("1"), "음");
  EXPECT_EQ(yangumDisplayText(""), "");
  EXPECT_EQ(names(dm->rows(RecordOrder::Birth)), (QStringList{"홍길동", "가나", "가나"}));

  EXPECT_TRUE(dm->deleteRow(a));
  EXPECT_FALSE(dm->deleteRow(a));
  EXPECT_EQ(dm->rowCount(), 2);
  EXPECT_EQ(dm->deleteAll(), 2);
  EXPECT_EQ(dm->rowCount(), 0);
}

TEST(RecordList, FindByNamePrefixIgnoringCase) {
  RecordRows rows(3);
  rows[0].NAME = "Alice";
  rows[1].NAME = "bob";
  rows[2].NAME = "홍길동";
  EXPECT_EQ(findNamePrefix(rows, "B"), 1);
  EXPECT_EQ(findNamePrefix(rows, "aL"), 0);
  EXPECT_EQ(findNamePrefix(rows, "홍길"), 2);
  EXPECT_EQ(findNamePrefix(rows, "z"), -1);
  EXPECT_EQ(findNamePrefix(rows, ""), -1);
}

TEST_F(RecordsTest, ExistingTableIsUsedAsItIs) {
  dm.reset();
  const QString path = dir.filePath("other");
  QDir().mkpath(path);
  {
    auto db = QSqlDatabase::addDatabase("QSQLITE", "setup");
    db.setDatabaseName(path + "/DAON.s3db");
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("create table MyungSik (NAME varchar(20), BIRTH char(12), SEQ integer "
                       "primary key autoincrement, YANGUM char(1), SEX char(1), YAJA char(1), "
                       "JUNGJONG char(1), DOSI smallint, REG_DATE datetime, NOTE text)"));
    ASSERT_TRUE(
        q.exec("insert into MyungSik (NAME, BIRTH, NOTE) values ('기존', '199001011200', 'x')"));
  }
  QSqlDatabase::removeDatabase("setup");
  RecordStore existing(path);
  ASSERT_EQ(existing.rows().size(), 1u);
  EXPECT_EQ(existing.rows()[0].NAME, "기존");
  EXPECT_TRUE(existing.rows()[0].REG_DATE.isNull());
  existing.insertRequest(request("새", "199001011200"));
  EXPECT_EQ(existing.rowCount(), 2);
}

// A row is skipped only when a stored row equals it in every stored column: another person of
// the same name is added, and re-importing a backup still adds nothing.
TEST_F(RecordsTest, MergeSkipsOnlyRowsEqualInEveryColumn) {
  dm->insertRequest(request("김민준", "199001011200")); // codes 0, 1, 0, 0, region 2
  const RecordRow stored = dm->rows()[0];
  RecordRow same = stored;
  same.SEQ = 99;
  same.REG_DATE = "2020-01-01 00:00:00"; // neither SEQ nor REG_DATE tells rows apart
  RecordRow otherBirth = stored;
  otherBirth.BIRTH = "198505051200";
  RecordRow otherSex = stored;
  otherSex.SEX = "0";
  RecordRow otherRegion = stored;
  otherRegion.DOSI = 3;
  RecordRow fresh{"새이름", "200101011200", 7, "1", "1", "1", "1", 14, "2019-05-05 05:05:05"};
  const MergeResult m = dm->merge({same, otherBirth, otherSex, otherRegion, fresh, fresh});
  EXPECT_EQ(m.added, 5); // both copies of a new row: the test is against the table as it stood
  EXPECT_EQ(m.skipped, 1);
  EXPECT_EQ(m.refused, 0);
  const RecordRows rows = dm->rows();
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(names(rows).count("김민준"), 4);
  for (const auto &r : rows) {
    if (r.NAME != "새이름") continue;
    EXPECT_NE(r.SEQ, 7);
    EXPECT_EQ(r.REG_DATE, "2019-05-05 05:05:05");
    EXPECT_EQ(r.DOSI.toInt(), 14);
  }
  EXPECT_EQ(dm->merge(dm->rows()).added, 0); // the whole table again: nothing new
}

// Every row that enters the table passes one check, whether saved, imported or pushed.
TEST_F(RecordsTest, EveryStoredRowPassesOneValidator) {
  const RecordRow good{"가", "199001011200", 0, "0", "1", "0", "0", 2, ""};
  auto with = [&](auto change) {
    RecordRow r = good;
    change(r);
    return r;
  };
  const struct {
    const char *what;
    RecordRow row;
  } bad[] = {
      {"5,000-character name", with([](RecordRow &r) { r.NAME = QString(5000, 'x'); })},
      {"21-character name", with([](RecordRow &r) { r.NAME = QString(21, QChar(0xAC00)); })},
      {"tab in name", with([](RecordRow &r) { r.NAME = "a\tb"; })},
      {"line feed in name", with([](RecordRow &r) { r.NAME = "a\nb"; })},
      {"birth x", with([](RecordRow &r) { r.BIRTH = "x"; })},
      {"17-digit birth", with([](RecordRow &r) { r.BIRTH = "19900101120000999"; })},
      {"signed birth", with([](RecordRow &r) { r.BIRTH = "1990+1011200"; })},
      {"calendar 7", with([](RecordRow &r) { r.YANGUM = "7"; })},
      {"sex 9", with([](RecordRow &r) { r.SEX = "9"; })},
      {"no late-rat rule", with([](RecordRow &r) { r.YAJA = QString(); })},
      {"stage method 2", with([](RecordRow &r) { r.JUNGJONG = "2"; })},
      {"region -999999", with([](RecordRow &r) { r.DOSI = -999999; })},
      {"region 15", with([](RecordRow &r) { r.DOSI = 15; })},
      {"no region", with([](RecordRow &r) { r.DOSI = QVariant(); })},
      {"place of 2,000,000 characters",
       with([](RecordRow &r) { r.place = storedPlace(QString(2000000, 'p'), "Asia/Seoul"); })},
      {"101-character place",
       with([](RecordRow &r) { r.place = storedPlace(QString(101, 'p'), ""); })},
      {"zone of 1,000 characters",
       with([](RecordRow &r) { r.place = storedPlace("p", QString(1000, 'z')); })},
      {"memo of 10,001 characters", with([](RecordRow &r) { r.memo = QString(10001, 'm'); })},
      {"21 tags", with([](RecordRow &r) {
         for (int i = 0; i < 21; ++i) r.tags << QStringLiteral("t%1").arg(i);
       })},
      {"80,000 tags", with([](RecordRow &r) {
         for (int i = 0; i < 80000; ++i) r.tags << QStringLiteral("t%1").arg(i);
       })},
      {"21-character tag", with([](RecordRow &r) { r.tags = {QString(21, 't')}; })},
      {"a tag twice", with([](RecordRow &r) {
         r.tags = {"a", "b", "a"};
       })},
  };
  RecordRows rows{good};
  for (const auto &b : bad) {
    EXPECT_FALSE(rowProblem(b.row).isEmpty()) << b.what;
    rows.push_back(b.row);
  }
  EXPECT_TRUE(
      rowProblem(with([](RecordRow &r) { r.NAME = QString(20, QChar(0xAC00)); })).isEmpty());
  EXPECT_TRUE(rowProblem(with([](RecordRow &r) {
                r.place = storedPlace(QString(100, QChar(0xC11C)), "Asia/Seoul");
                r.memo = QString(10000, 'm');
                for (int i = 0; i < 20; ++i)
                  r.tags << QStringLiteral("%1").arg(i, 20, 10, QChar('0'));
              })).isEmpty());
  EXPECT_TRUE(rowProblem(with([](RecordRow &r) { r.NAME = ""; })).isEmpty()); // as the form allows
  // A place's numbers and choices are checked by the place table, each named as before.
  const struct {
    RecordPlace place;
    const char *problem;
  } badPlaces[] = {
      {storedPlace("", "Asia/Seoul", 181), "경도는 -180에서 180 사이여야 합니다. (181)"},
      {storedPlace("", "", 127, -90.5), "위도는 -90에서 90 사이여야 합니다. (-90.5)"},
      {storedPlace("", "", 127, {}, 3), "시간 기준 값이 잘못되었습니다. (3)"},
      {storedPlace("", "", {}, {}, 0, 2), "FOLD 값이 잘못되었습니다. (2)"},
      {storedPlace("", "Asia/Seoul", {}, {}, 1),
       "지방평균시와 진태양시에는 출생지의 경도가 필요합니다."},
  };
  for (const auto &b : badPlaces)
    EXPECT_EQ(rowProblem(with([&](RecordRow &r) { r.place = b.place; })).toStdString(), b.problem);
  EXPECT_TRUE(rowProblem(with([](RecordRow &r) {
                r.place = storedPlace("", "", -180, 90, 2, 1);
              })).isEmpty());

  const MergeResult m = dm->merge(rows);
  EXPECT_EQ(m.added, 1);
  EXPECT_EQ(m.refused, static_cast<int>(std::size(bad)));
  ASSERT_EQ(m.problems.size(), std::min(m.refused, RecordStore::kProblemsListed));
  EXPECT_TRUE(m.problems[0].startsWith("2번째 행")) << m.problems[0].toStdString();
  EXPECT_TRUE(m.problems[7].contains("양력/음력 구분 값이 잘못되었습니다. (7)"));
  EXPECT_EQ(dm->rowCount(), 1);

  // The save path refuses what the merge refuses, and stores nothing.
  ChartRequest r = request("나", "19900101120000999");
  EXPECT_THROW(dm->insertRequest(r), RecordsError);
  r = request("나", "199001011200");
  r.Yangum = 7;
  EXPECT_THROW(dm->insertRequest(r), RecordsError);
  r.Yangum = 0;
  r.Dosi = -999999;
  EXPECT_THROW(dm->insertRequest(r), RecordsError);
  EXPECT_EQ(dm->rowCount(), 1);
}

// Each coded field of the request field table, whether the shared table has a column for it or
// it is kept beside the row: its last code is stored, read back, exported and imported; a code
// past its list is refused under the field's own name (never checked as another field's value).
TEST_F(RecordsTest, EveryCodedFieldIsStoredAndCheckedByTheTable) {
  for (const RequestFieldInfo &f : kRequestFields) {
    const std::string key(f.key);
    ChartRequest r = request("표", "199001011200");
    r.Dosi = 0;
    f.set(r, f.last());
    const qint64 seq = dm->insertRequest(r);
    const std::optional<RecordRow> stored = dm->record(seq);
    ASSERT_TRUE(stored) << key;
    EXPECT_EQ(f.get(requestOfRecord(*stored)), f.last()) << key;
    EXPECT_EQ(recordObject(*stored, false).value(QString::fromStdString(key)).toInt(), f.last())
        << key;
    const RecordRows read = readRecordDocument(dm->exportDocument(), "t");
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0], *stored) << key;
    EXPECT_TRUE(dm->deleteRow(seq));
    EXPECT_EQ(dm->merge(read).added, 1) << key;
    EXPECT_EQ(f.get(requestOfRecord(dm->rowsWithExtras().front())), f.last()) << key;
    dm->deleteAll();

    RecordRow past = recordOfRequest(request("표", "199001011200"));
    setStoredCode(past, f, f.last() + 1);
    EXPECT_EQ(rowProblem(past),
              QStringLiteral("%1 값이 잘못되었습니다. (%2)")
                  .arg(QString::fromUtf8(f.name.data(), static_cast<qsizetype>(f.name.size())))
                  .arg(f.last() + 1))
        << key;
  }
  // A field name the table does not hold is not stored.
  RecordRow unknown = recordOfRequest(request("표", "199001011200"));
  unknown.fields.insert("nosuch", 0);
  EXPECT_FALSE(rowProblem(unknown).isEmpty());
}
