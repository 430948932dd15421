// Record files: export, import, merge, and the documents they refuse.
#include "tests/records_fixture.hpp"

// A record file's field children: those of fields this program does not know are left out, and
// a code that is not a number rejects the file.
TEST(RecordFile, FieldChildrenOfUnknownFieldsAreLeftOut) {
  const QByteArray head = R"(<daon-records version="2"><table name="MyungSik"><rows>)"
                          R"(<row NAME="a" BIRTH="199001011200" YANGUM="0" SEX="1" YAJA="0" )"
                          R"(JUNGJONG="0" DOSI="0">)";
  const QByteArray tail = "</row></rows></table></daon-records>";
  const RecordRows rows =
      readRecordDocument(head + R"(<field NAME="nosuch" CODE="3"/>)" + tail, "f");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].fields.isEmpty());
  EXPECT_TRUE(rowProblem(rows[0]).isEmpty());
  EXPECT_THROW(readRecordDocument(head + R"(<field NAME="nosuch" CODE="셋"/>)" + tail, "f"),
               RecordsError);
}

// The XML reader's time grows with the square of an element's attribute count: such a row is
// refused before it is parsed.
TEST(RecordFile, AnElementWithTooManyAttributesIsRefusedUnparsed) {
  auto document = [](int attributes, const QByteArray &where) {
    QByteArray extra;
    for (int i = 0; i < attributes; ++i) extra += " a" + QByteArray::number(i) + "=\"1\"";
    QByteArray doc = "<daon-records><table><rows><row NAME=\"x\" BIRTH=\"199001011200\"" +
                     (where == "row" ? extra : QByteArray()) +
                     "/></rows></table><!-- a=\"1\" b=\"2\" -->" + "</daon-records>";
    if (where == "root") doc.replace("<daon-records>", "<daon-records" + extra + ">");
    return doc;
  };
  EXPECT_EQ(readRecordDocument(document(kMaxAttributesPerElement - 2, "row"), "f").size(), 1u);
  for (const char *where : {"row", "root"}) {
    try {
      readRecordDocument(document(100000, where), "f");
      ADD_FAILURE() << where;
    } catch (const RecordsError &e) {
      EXPECT_TRUE(e.message().contains("속성")) << e.what();
    }
  }
}

// A document type declaration is refused before anything is parsed (in any encoding), and a row
// of many thousand children is read at once and refused by the row check: nothing is stored.
TEST_F(RecordsTest, HostileDocumentsAreRefusedAtOnce) {
  for (const HostileDocument &h : hostileDocuments()) {
    if (h.refusedWhole) {
      try {
        readRecordDocument(h.bytes, "f");
        ADD_FAILURE() << h.what;
      } catch (const RecordsError &e) {
        EXPECT_TRUE(e.message().startsWith("f: 레코드 파일이 아닙니다")) << e.what();
      }
      continue;
    }
    const RecordRows rows = readRecordDocument(h.bytes, "f");
    ASSERT_EQ(rows.size(), 1u) << h.what;
    const MergeResult m = dm->merge(rows);
    EXPECT_EQ(m.added, 0) << h.what;
    EXPECT_EQ(m.refused, 1) << h.what;
    EXPECT_LT(m.problems.value(0).size(), 200) << h.what << ": the reason, not the text";
  }
  EXPECT_EQ(dm->rowCount(), 0);
  // Repeated tags are read once, in their order.
  const RecordRows tagged = readRecordDocument(
      R"(<daon-records><table><rows><row NAME="x" BIRTH="199001011200"><tag NAME="a"/>)"
      R"(<tag NAME="b"/><tag NAME="a"/></row></rows></table></daon-records>)",
      "f");
  EXPECT_EQ(tagged.at(0).tags, (QStringList{"a", "b"}));
  // A DOCTYPE inside a comment or CDATA is text, not a declaration.
  EXPECT_EQ(readRecordDocument(R"(<!-- <!DOCTYPE x> --><daon-records><table><rows>)"
                               R"(<row NAME="x" BIRTH="199001011200"><memo TEXT="m"/>)"
                               R"(<![CDATA[ <!DOCTYPE y> ]]></row></rows></table></daon-records>)",
                               "f")
                .size(),
            1u);
}

TEST_F(RecordsTest, ExportAndImport) {
  dm->insertRequest(request(kTricky, "197010210700"));
  dm->insertRequest(request("홍길동", "202302011530", 2));
  dm->insertRequest(request("", "199912312358"));
  EXPECT_EQ(dm->exportToFile(file("all.daon")), 3);
  EXPECT_EQ(dm->importFile(file("all.daon")).added, 0); // every row is already there

  RecordStore empty(dir.filePath("empty"));
  const MergeResult m = empty.importFile(file("all.daon"));
  EXPECT_EQ(m.added, 3);
  const RecordRows before = dm->rows(), after = empty.rows();
  ASSERT_EQ(after.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(after[i].NAME, before[i].NAME); // byte for byte, quotes, brackets and SQL text
    EXPECT_EQ(after[i].BIRTH, before[i].BIRTH);
    EXPECT_EQ(after[i].REG_DATE, before[i].REG_DATE);
    EXPECT_EQ(after[i].YANGUM, before[i].YANGUM);
  }
  EXPECT_EQ(QString::fromStdString(kTricky), after[1].NAME);
  EXPECT_EQ(defaultExportName().size(), 13);
  EXPECT_TRUE(defaultExportName().endsWith(".daon"));
}

TEST_F(RecordsTest, BadFilesChangeNothing) {
  dm->insertRequest(request("하나", "197010210700"));
  auto write = [&](const char *name, const QByteArray &bytes) {
    QFile f(file(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return file(name);
  };
  const QByteArray good =
      writeRecordDocument({RecordRow{"둘", "197010210700", 1, "0", "0", "0", "0", 0, ""}});
  QByteArray noBirth = good;
  noBirth.replace("BIRTH=\"197010210700\"", "");
  QByteArray badDosi = good;
  badDosi.replace("DOSI=\"0\"", "DOSI=\"서울\"");
  const std::pair<const char *, QByteArray> bad[] = {
      {"garbage.daon", "garbage"},
      {"empty.daon", ""},
      {"html.daon", "<html><body/></html>"},
      {"truncated.daon", good.left(good.size() - 30)},
      {"nobirth.daon", noBirth},
      {"baddosi.daon", badDosi},
      {"notable.daon", "<daon-records version=\"1\"/>"},
  };
  for (const auto &[name, bytes] : bad) {
    const QString path = write(name, bytes);
    try {
      dm->importFile(path);
      ADD_FAILURE() << name;
    } catch (const RecordsError &e) {
      EXPECT_TRUE(e.message().startsWith(path)) << e.what();
    }
    EXPECT_EQ(dm->rowCount(), 1) << name;
  }
  try {
    dm->importFile(file("missing.daon"));
    ADD_FAILURE();
  } catch (const RecordsError &e) {
    EXPECT_EQ(e.message(), "파일이 존재하지 않습니다.");
  }
  // Attribute order and unknown elements and attributes are tolerated.
  const QString tolerant =
      write("tolerant.daon",
            "<?xml version=\"1.0\"?><daon-records><note/><table><columns/><extra a=\"1\"/><rows>"
            "<row SEX=\"1\" colour=\"red\" BIRTH=\"200001011200\" NAME=\"셋\" YANGUM=\"0\" "
            "YAJA=\"0\" DOSI=\"0\" JUNGJONG=\"1\"><child/></row></rows>"
            "</table></daon-records>");
  EXPECT_EQ(dm->importFile(tolerant).added, 1);
}

TEST_F(RecordsTest, ExportRefusesATextItCannotCarryAndWritesNothing) {
  dm->insertRequest(request("줄 끝 😀", "197010210700"));
  // Characters beyond the BMP round-trip byte for byte.
  EXPECT_EQ(dm->exportToFile(file("fine.daon")), 1);
  RecordStore other(dir.filePath("other"));
  other.importFile(file("fine.daon"));
  EXPECT_EQ(other.rows()[0].NAME, dm->rows()[0].NAME);

  // Another tool stored a name the XML of a record file cannot hold.
  rawSql(dm->databasePath(), {"insert into MyungSik (NAME, BIRTH) values ('제어' || char(1), "
                              "'199001011200')"});
  QFile existing(file("old.daon"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.write("kept");
  existing.close();
  for (const QString &target : {file("new.daon"), file("old.daon")}) {
    try {
      dm->exportToFile(target);
      ADD_FAILURE() << "export reported success";
    } catch (const RecordsError &e) {
      EXPECT_TRUE(e.message().contains("NAME")) << e.what();
      EXPECT_TRUE(e.message().contains("U+0001")) << e.what();
    }
  }
  EXPECT_FALSE(QFile::exists(file("new.daon")));
  QFile kept(file("old.daon"));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "kept");
  EXPECT_THROW(dm->exportDocument(), RecordsError);
}

TEST(RecordText, CharactersARecordFileOrANameCannotHold) {
  const struct {
    QString text;
    qsizetype unwritable, unstorableInName;
  } cases[] = {
      {"홍길동", -1, -1},
      {"a\tb\nc\rd", -1, 1},
      {QString("x") + QChar(0x01), 1, 1},
      {QString("x") + QChar(0x7F), -1, 1},
      {QString("ab") + QChar(0xFFFE), 2, 2},
      {QString("😀"), -1, -1},
      {QString("a") + QChar(0xD83D), 1, 1}, // a lone high surrogate
      {QString("a") + QChar(0xDE00) + "b", 1, 1},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(firstUnwritableChar(c.text), c.unwritable) << c.text.toStdString();
    EXPECT_EQ(firstUnstorableNameChar(c.text), c.unstorableInName) << c.text.toStdString();
  }
}

// A file written by this version, committed: a change made to the writer and the reader at once
// would pass every round trip but break the files users keep.
TEST_F(RecordsTest, ACommittedRecordFileImportsToItsRows) {
  // Its rows as they are, with the two that may not be stored (codes missing, a tab and line
  // breaks in the name) refused by name.
  const RecordRows read = readRecordDocument(
      [] {
        QFile f(DAON_TEST_DATA "/records-v1.daon");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
      }(),
      "v1");
  ASSERT_EQ(read.size(), 6u);
  EXPECT_EQ(read[1].NAME, "null codes");
  EXPECT_TRUE(read[1].YANGUM.isNull());
  EXPECT_EQ(read[3].NAME, "탭\t줄\n바꿈\r끝");
  const MergeResult m = dm->importFile(DAON_TEST_DATA "/records-v1.daon");
  EXPECT_EQ(m.added, 4);
  EXPECT_EQ(m.refused, 2);
  ASSERT_EQ(m.problems.size(), 2);
  EXPECT_TRUE(m.problems[0].contains("null codes"));
  EXPECT_TRUE(m.problems[1].contains("제어 문자"));
  const RecordRows rows = dm->rows();
  ASSERT_EQ(rows.size(), 4u);
  const RecordRow expected[] = {
      {"O'Brien \"<&>\"", "199001011200", 0, "1", "1", "0", "0", 14, "2026-12-12 16:20:02"},
      {"윤달 아이", "202302011530", 0, "2", "0", "1", "1", 2, "2026-12-12 16:20:01"},
      {"홍길동", "197010210700", 0, "0", "1", "0", "0", 1, "2026-12-12 16:20:00"},
      {"😀 emoji", "185001010000", 0, "0", "1", "1", "0", 3, {}},
  };
  for (size_t i = 0; i < 4; ++i) {
    RecordRow got = rows[i];
    got.SEQ = 0; // new rows get new numbers
    EXPECT_EQ(got.NAME, expected[i].NAME);
    EXPECT_EQ(got, expected[i]) << "row " << i << " " << got.NAME.toStdString();
  }
}

// The store reads what another SQLite client reads from the same file: every column, NULLs kept
// as NULL, in every order.
TEST_F(RecordsTest, RowsAsAnotherClientReadsThem) {
  dm->importFile(DAON_TEST_DATA "/records-v1.daon");
  dm->insertRequest(request(kTricky, "197010210700"));
  EXPECT_EQ(dm->merge(dm->rows()).added, 0);
  rawSql(dm->databasePath(), {"insert into MyungSik (NAME, BIRTH) values (NULL, '199001011200')"});
  for (RecordOrder order : {RecordOrder::Name, RecordOrder::Birth, RecordOrder::Yangum}) {
    const RecordRows mine = dm->rows(order);
    RecordRows theirs;
    {
      auto db = QSqlDatabase::addDatabase("QSQLITE", "other");
      db.setDatabaseName(dm->databasePath());
      ASSERT_TRUE(db.open());
      QSqlQuery q(db);
      ASSERT_TRUE(q.exec(QStringLiteral("select NAME,BIRTH,SEQ,YANGUM,SEX,YAJA,JUNGJONG,DOSI,"
                                        "REG_DATE from MyungSik order by %1, SEQ")
                             .arg(orderColumn(order))));
      auto text = [&q](int i) { return q.value(i).isNull() ? QString() : q.value(i).toString(); };
      while (q.next()) {
        RecordRow r{text(0),
                    text(1),
                    q.value(2).toLongLong(),
                    text(3),
                    text(4),
                    text(5),
                    text(6),
                    q.value(7).isNull() ? QVariant() : QVariant(q.value(7).toInt()),
                    text(8)};
        theirs.push_back(r);
      }
    }
    QSqlDatabase::removeDatabase("other");
    ASSERT_EQ(mine.size(), 6u);
    EXPECT_EQ(mine, theirs);
    const auto nameless = std::find_if(mine.begin(), mine.end(), [](const RecordRow &r) {
      return r.BIRTH == "199001011200" && r.NAME.isNull();
    });
    EXPECT_NE(nameless, mine.end()) << "a NULL name stays NULL";
  }
}

// A place and basis go into a table of their own keyed by SEQ: the shared table keeps its
// columns, a row comes back with them, and they go with the row.
TEST_F(RecordsTest, APlaceIsKeptBesideItsRow) {
  ChartRequest r = request("곳", "202402041200");
  r.Place = "서울특별시";
  r.Zone = "Asia/Seoul";
  r.Longitude = 126.9784;
  r.Basis = TimeBasis::TrueSolar;
  const qint64 seq = dm->insertRequest(r);
  const qint64 plain = dm->insertRequest(request("없음", "199001011200"));
  ChartRequest back;
  ASSERT_TRUE(dm->loadPlace(seq, back));
  EXPECT_EQ(back.Place, "서울특별시");
  EXPECT_EQ(back.Zone, "Asia/Seoul");
  EXPECT_DOUBLE_EQ(*back.Longitude, 126.9784);
  EXPECT_FALSE(back.Latitude);
  EXPECT_EQ(back.Basis, TimeBasis::TrueSolar);
  ChartRequest none;
  EXPECT_FALSE(dm->loadPlace(plain, none));
  // The shared table's columns are as they were.
  QStringList columns;
  {
    auto db = QSqlDatabase::addDatabase("QSQLITE", "cols");
    db.setDatabaseName(dm->databasePath());
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("select name from pragma_table_info('MyungSik')"));
    while (q.next()) columns << q.value(0).toString();
  }
  QSqlDatabase::removeDatabase("cols");
  EXPECT_EQ(columns, (QStringList{"NAME", "BIRTH", "SEQ", "YANGUM", "SEX", "YAJA", "JUNGJONG",
                                  "DOSI", "REG_DATE"}));
  EXPECT_TRUE(dm->deleteRow(seq));
  EXPECT_FALSE(dm->loadPlace(seq, back));
}

// A MyungSikPlace made before a field of the place group existed (here one without FOLD) gains
// the field's column when the store opens it: its rows read as they did, with the field's
// default, and a new row keeps the field.
TEST_F(RecordsTest, APlaceTableMadeBeforeAFieldGainsItsColumn) {
  const QString old = dir.filePath("old");
  ASSERT_TRUE(QDir().mkpath(old));
  rawSql(QDir(old).filePath(RecordStore::kDatabaseFile),
         {"CREATE TABLE MyungSik (NAME nvarchar(20), BIRTH char(12), SEQ integer PRIMARY KEY "
          "AUTOINCREMENT, YANGUM char(1), SEX char(1), YAJA char(1), JUNGJONG char(1), DOSI "
          "smallint, REG_DATE datetime)",
          "CREATE TABLE MyungSikPlace (SEQ integer PRIMARY KEY, PLACE text, ZONE text, LONGITUDE "
          "real, LATITUDE real, BASIS integer)",
          "insert into MyungSik values ('곳', '202402041200', 1, '0', '1', '0', '0', 0, NULL)",
          "insert into MyungSikPlace values (1, '서울특별시', 'Asia/Seoul', 126.9784, NULL, 2)"});
  RecordStore store(old);
  ChartRequest back;
  ASSERT_TRUE(store.loadPlace(1, back));
  EXPECT_EQ(back.Place, "서울특별시");
  EXPECT_EQ(back.Basis, TimeBasis::TrueSolar);
  EXPECT_EQ(back.ClockFold, Fold::Earlier);
  ChartRequest twice = request("겹", "195505050130");
  twice.ClockFold = Fold::Later;
  const qint64 seq = store.insertRequest(twice);
  ASSERT_TRUE(store.loadPlace(seq, back));
  EXPECT_EQ(back.ClockFold, Fold::Later);
}

// A version 2 file carries each row's place as a child of the row. Merged into a table that
// already holds its first row (skipped) and rows of its own, each place lands on its own row's new
// SEQ; a place the zone database does not know refuses its row; a child a later version may add
// is skipped. Exported again, the places go with their rows, and a table without places is
// written as version 1.
TEST_F(RecordsTest, PlacesTravelWithTheirRowsThroughARecordFile) {
  dm->insertRequest(request("먼저", "200001011200"));
  ChartRequest hong = request("홍길동", "197010210700");
  hong.Dosi = 1;
  dm->insertRequest(hong);
  {
    QFile f(file("v1.daon"));
    dm->exportToFile(f.fileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("<daon-records version=\"1\">"));
  }
  const MergeResult m = dm->importFile(DAON_TEST_DATA "/records-v2.daon");
  EXPECT_EQ(m.added, 4);
  EXPECT_EQ(m.skipped, 1);
  ASSERT_EQ(m.refused, 1);
  EXPECT_TRUE(m.problems[0].contains("Mars/Olympus")) << m.problems[0].toStdString();

  struct Expected {
    const char *name;
    const char *zone;
    std::optional<double> longitude;
    TimeBasis basis;
    Fold fold;
  };
  const Expected expected[] = {
      {"뉴욕", "America/New_York", -74.00597, TimeBasis::Standard, Fold::Earlier},
      {"서울 진태양시", "Asia/Seoul", 126.9784, TimeBasis::TrueSolar, Fold::Earlier},
      {"두 번 02:30", "Asia/Seoul", 127.49, TimeBasis::MeanSolar, Fold::Later},
  };
  const RecordRows rows = dm->rows();
  for (const Expected &e : expected) {
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [&](const RecordRow &r) { return r.NAME == e.name; });
    ASSERT_NE(row, rows.end()) << e.name;
    ChartRequest back;
    ASSERT_TRUE(dm->loadPlace(row->SEQ, back)) << e.name;
    EXPECT_EQ(back.Zone, e.zone) << e.name;
    EXPECT_EQ(back.Longitude, e.longitude) << e.name;
    EXPECT_EQ(back.Basis, e.basis) << e.name;
    EXPECT_EQ(back.ClockFold, e.fold) << e.name;
  }
  EXPECT_EQ(dm->places().size(), 3u) << "the rows already stored gained no place";
  // The memo (its CR LF and markup kept) and tags go with their rows, a row may have tags only.
  const auto notes = dm->notes();
  const auto ny =
      std::find_if(rows.begin(), rows.end(), [](const RecordRow &r) { return r.NAME == "뉴욕"; });
  ASSERT_TRUE(notes.count(ny->SEQ));
  EXPECT_EQ(notes.at(ny->SEQ).first, "첫 상담 2026-12-01\r\n<이직> 문의 & 재방문");
  EXPECT_EQ(notes.at(ny->SEQ).second, (QStringList{"단골", "해외"}));
  EXPECT_EQ(notes.size(), 2u);

  // Round trip: the same rows with the same places, byte for byte in every field.
  dm->exportToFile(file("v2.daon"));
  {
    QFile f(file("v2.daon"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("<daon-records version=\"2\">"));
  }
  RecordStore other(dir.filePath("other"));
  EXPECT_EQ(other.importFile(file("v2.daon")).added, 6);
  RecordRows mine = dm->rowsWithExtras(), theirs = other.rowsWithExtras();
  ASSERT_EQ(mine.size(), theirs.size());
  for (size_t i = 0; i < mine.size(); ++i) {
    mine[i].SEQ = theirs[i].SEQ = 0;
    mine[i].REG_DATE = theirs[i].REG_DATE = {}; // "먼저" and 홍길동 were stamped on save
    EXPECT_EQ(mine[i], theirs[i]) << mine[i].NAME.toStdString();
  }
}

// A place that does not read as numbers rejects its file, naming the row.
TEST(RecordFile, APlaceWhoseNumbersDoNotReadRejectsTheFile) {
  const QByteArray doc = "<daon-records version=\"2\"><table><rows>"
                         "<row NAME=\"a\" BIRTH=\"199001011200\"/>"
                         "<row NAME=\"b\" BIRTH=\"199001011200\"><place LONGITUDE=\"동경\"/></row>"
                         "</rows></table></daon-records>";
  try {
    readRecordDocument(doc, "f");
    FAIL() << "read";
  } catch (const RecordsError &e) {
    EXPECT_EQ(e.message(), "f: 2번째 행의 place LONGITUDE '동경'는 수가 아닙니다");
  }
}
