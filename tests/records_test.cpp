#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "calendar/precise_sky.hpp"
#include "ganji/request.hpp"
#include "link/frame.hpp"
#include "link/phonelink.hpp"
#include "records/pairingkey.hpp"
#include "records/recordfile.hpp"
#include "records/recordstore.hpp"
#include "files/safefile.hpp"
#include "tests/hostile_documents.hpp"
#include "tests/raw_sql.hpp"
#include "tests/serving.hpp"

using namespace daon;

namespace {

ChartRequest request(const std::string &name, const std::string &birth, int yangum = 0) {
  ChartRequest r;
  r.Name = name;
  r.Birth = birth;
  r.Yangum = static_cast<int16_t>(yangum);
  r.Sex = 1;
  r.Dosi = 2;
  return r;
}

QStringList names(const RecordRows &rows) {
  QStringList out;
  for (const auto &r : rows) out << r.NAME;
  return out;
}

void serveFor(int ms) {
  serveUntil([] { return false; }, ms);
}

QByteArray frame(const QByteArray &payload) {
  return QByteArray::fromStdString(makeFrame(payload.toStdString()));
}

QByteArray lengthOnly(int32_t n) {
  QByteArray b(4, '\0');
  for (int i = 0; i < 4; ++i)
    b[i] = static_cast<char>((static_cast<uint32_t>(n) >> (24 - 8 * i)) & 0xFF);
  return b;
}

// Reads one reply frame on a blocking socket.
QByteArray readReply(QTcpSocket &s, int timeoutMs = 5000) {
  FrameReader frames;
  std::string payload;
  while (frames.next(payload) != FrameReader::Status::Frame) {
    if (!s.waitForReadyRead(timeoutMs)) throw std::runtime_error("no reply");
    const QByteArray d = s.readAll();
    frames.append(d.constData(), static_cast<size_t>(d.size()));
  }
  return QByteArray::fromStdString(payload);
}

class RecordsTest : public testing::Test {
protected:
  QTemporaryDir dir;
  std::unique_ptr<RecordStore> dm;
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    dm = std::make_unique<RecordStore>(dir.path());
  }
  QString file(const QString &name) const { return dir.filePath(name); }
};

const std::string kTricky = "O'\"<&>\";drop table--"; // the longest name the box takes

} // namespace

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
      {"place of 2,000,000 characters", with([](RecordRow &r) {
         r.place = RecordPlace{QString(2000000, 'p'), "Asia/Seoul", {}, {}, 0, 0};
       })},
      {"101-character place",
       with([](RecordRow &r) { r.place = RecordPlace{QString(101, 'p'), "", {}, {}, 0, 0}; })},
      {"zone of 1,000 characters",
       with([](RecordRow &r) { r.place = RecordPlace{"p", QString(1000, 'z'), {}, {}, 0, 0}; })},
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
                r.place = RecordPlace{QString(100, QChar(0xC11C)), "Asia/Seoul", {}, {}, 0, 0};
                r.memo = QString(10000, 'm');
                for (int i = 0; i < 20; ++i)
                  r.tags << QStringLiteral("%1").arg(i, 20, 10, QChar('0'));
              })).isEmpty());
  EXPECT_TRUE(rowProblem(with([](RecordRow &r) { r.NAME = ""; })).isEmpty()); // as the form allows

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

// A saved chart edited in place keeps its SEQ and REG_DATE; its place, memo and tags are
// replaced whole; a row that may not be stored changes nothing; a SEQ that is not there says so.
TEST_F(RecordsTest, AnEditKeepsTheSeqAndReplacesTheRest) {
  ChartRequest r = request("김춘자", "198010210700");
  r.Place = "서울특별시";
  r.Zone = "Asia/Seoul";
  r.Longitude = 126.9784;
  const qint64 seq = dm->insertRequest(r, "첫 상담", {"단골"});
  const qint64 other = dm->insertRequest(request("이민호", "199001011200"));
  const RecordRow before = *dm->record(seq);
  EXPECT_EQ(before.memo, "첫 상담");
  ASSERT_TRUE(before.place);

  ChartRequest changed = request("김춘자", "198010210730");
  changed.Sex = 1;
  dm->updateRequest(seq, changed, "둘째 줄\n메모", {"VIP", "재방문"});
  const RecordRow after = *dm->record(seq);
  EXPECT_EQ(after.SEQ, seq);
  EXPECT_EQ(after.REG_DATE, before.REG_DATE);
  EXPECT_EQ(after.BIRTH, "198010210730");
  EXPECT_EQ(after.SEX, "1");
  EXPECT_FALSE(after.place) << "no place given: the old one goes";
  EXPECT_EQ(after.memo, "둘째 줄\n메모");
  EXPECT_EQ(after.tags, (QStringList{"VIP", "재방문"}));
  EXPECT_EQ(dm->rowCount(), 2);

  EXPECT_THROW(dm->updateRequest(seq, request("x", "1980"), {}, {}), RecordsError);
  EXPECT_THROW(dm->updateRequest(seq, changed, {}, {"빈 칸"}), RecordsError);
  EXPECT_EQ(*dm->record(seq), after) << "a refused edit changes nothing";
  try {
    dm->updateRequest(999, changed, {}, {});
    FAIL() << "edited a row that is not there";
  } catch (const RecordsError &e) {
    EXPECT_EQ(e.message(), "SEQ 999인 명식이 없습니다.");
  }
  EXPECT_FALSE(dm->record(999));
  EXPECT_TRUE(dm->deleteRow(seq));
  EXPECT_TRUE(dm->notes().empty());
  EXPECT_EQ(dm->record(other)->NAME, "이민호");
}

// The search language against a small book, each query with the SEQs a practitioner expects.
// 김춘자 1980-10-21 07:00 (癸卯 丁卯 丙戌 庚申, hour first; her decades start 1985-01-25),
// 이민호 1990-01-01 12:00, a man (甲午 丙寅 丙子 己巳; 1998-04-29), 박춘식 1980-03-05 09:00
// (甲辰 丁丑 戊寅 庚申), and a row another program added (no index row until the book asks).
TEST_F(RecordsTest, TheBookFindsByNameBirthPillarTagMemoAndLuckTurn) {
  ChartRequest woman = request("김춘자", "198010210700");
  woman.Sex = 0;
  woman.Dosi = 0;
  const qint64 kim = dm->insertRequest(woman, "첫 상담\n재방문 예정", {"단골", "VIP"});
  ChartRequest lee = request("이민호", "199001011200");
  lee.Sex = 1;
  const qint64 leeSeq = dm->insertRequest(lee);
  const qint64 park = dm->insertRequest(request("박춘식", "198003050900"), {}, {"단골"});
  rawSql(dm->databasePath(),
         {"insert into MyungSik (NAME,BIRTH,YANGUM,SEX,YAJA,JUNGJONG,DOSI) values "
          "('Other Kim','199001011200','0','1','0','0',0)"});
  const std::vector<BookEntry> book = dm->book();
  ASSERT_EQ(book.size(), 4u);
  const qint64 other = std::find_if(book.begin(), book.end(), [](const BookEntry &e) {
                         return e.row.NAME == "Other Kim";
                       })->row.SEQ;
  const struct {
    const char *query;
    std::vector<qint64> seqs;
  } cases[] = {
      {"춘", {kim, park}},
      {"kim", {other}},
      {"1980", {kim, park}},
      {"1980-10", {kim}},
      {"198003", {park}},
      {"1990-01-01", {leeSeq, other}},
      {"甲午", {leeSeq, other}},
      {"庚申", {kim, park}},
      {"일주:丁卯", {kim}},
      {"시주:丁卯", {}},
      {"월주:戊寅", {park}},
      {"#단골", {kim, park}},
      {"#vip", {kim}},
      {"#없음", {}},
      {"재방문", {kim}},
      {"#단골   1980-03", {park}},
      {"대운전환:2028", {leeSeq, other}},
      {"대운전환:2025", {kim}},
  };
  for (const auto &c : cases) {
    const BookQuery q(QString::fromUtf8(c.query));
    std::vector<qint64> found;
    for (const BookEntry &e : book)
      if (q.matches(e)) found.push_back(e.row.SEQ);
    std::sort(found.begin(), found.end());
    std::vector<qint64> expected = c.seqs;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected) << c.query;
  }
  const BookQuery turn(QStringLiteral("대운전환:2025"));
  const auto entry =
      std::find_if(book.begin(), book.end(), [&](const BookEntry &e) { return e.row.SEQ == kim; });
  EXPECT_EQ(turn.luckTurn(*entry), QDate(2025, 1, 25));
  EXPECT_TRUE(BookQuery(QStringLiteral("  ")).empty());
  // The index is computed once: asking again computes nothing; a new engine revision would.
  EXPECT_EQ(dm->ensureIndex(), 0);
  rawSql(dm->databasePath(), {"update MyungSikIndexInfo set VALUE='engine 0'"});
  EXPECT_EQ(dm->ensureIndex(), 4);
}

// Sessions: kept across a restart, 90 days after their last use (renewed at most daily), listed
// with the browser's words, revoked one by one, and all gone with a new key.
TEST_F(RecordsTest, SessionsOutliveTheProgramForNinetyDaysOfDisuse) {
  constexpr qint64 day = 24LL * 60 * 60 * 1000;
  const qint64 t0 = 1'800'000'000'000;
  QByteArray phone, tablet;
  {
    PairingKey key(dir.path());
    phone = key.openSession("Phone Browser", t0);
    tablet = key.openSession("Tablet", t0 + 1000);
  }
  PairingKey again(dir.path()); // a restart
  EXPECT_TRUE(again.checkSession(phone, t0 + 89 * day).valid);
  const PairingKey::SessionCheck renewed = again.checkSession(phone, t0 + 89 * day);
  EXPECT_TRUE(renewed.valid);
  EXPECT_FALSE(again.checkSession(tablet, t0 + 91 * day).valid) << "90 days unused";
  EXPECT_TRUE(again.checkSession(phone, t0 + 170 * day).valid) << "renewed on day 89";
  EXPECT_FALSE(again.checkSession("not a session", t0).valid);
  EXPECT_FALSE(again.checkSession({}, t0).valid);
  const auto list = again.sessions();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].agent, "Phone Browser"); // the most recently used first
  EXPECT_TRUE(again.revoke(list[1].id));
  EXPECT_FALSE(again.revoke(list[1].id));
  EXPECT_EQ(PairingKey(dir.path()).sessions().size(), 1u);
  again.renew();
  EXPECT_FALSE(PairingKey(dir.path()).checkSession(phone, t0 + 170 * day).valid);
}

TEST_F(RecordsTest, TwoConnectionsToOneFile) {
  RecordStore second(dir.path());
  for (int i = 0; i < 20; ++i) {
    const std::string n = std::to_string(i);
    dm->insertRequest(request(n, "199001011200"));
    second.insertRequest(request(n, "199001011201"));
  }
  EXPECT_EQ(dm->rowCount(), 40);
}

TEST(Frames, SplitNegativeAndOversized) {
  FrameReader r;
  const std::string twoFrames = makeFrame("") + makeFrame("0123456789A");
  std::string payload;
  for (char c : twoFrames.substr(0, 6)) r.append(&c, 1);
  EXPECT_EQ(r.next(payload), FrameReader::Status::Frame);
  EXPECT_EQ(payload, "");
  EXPECT_EQ(r.next(payload), FrameReader::Status::NeedMore);
  EXPECT_TRUE(r.midFrame());
  r.append(twoFrames.data() + 6, twoFrames.size() - 6);
  EXPECT_EQ(r.next(payload), FrameReader::Status::Frame);
  EXPECT_EQ(payload, "0123456789A");
  EXPECT_FALSE(r.midFrame());
  for (int32_t n : {-1, INT32_MIN, 64 * 1024 * 1024 + 1}) {
    FrameReader bad;
    const QByteArray header = lengthOnly(n);
    bad.append(header.constData(), 4);
    EXPECT_EQ(bad.next(payload), FrameReader::Status::Bad) << n;
  }
}

// The writer in a child process whose files may grow to `limit` bytes (SIGXFSZ ignored, so the
// write comes back short): a real short write, as on a full disk. Returns the child's message.
std::string underFileSizeLimit(const std::function<void()> &write, rlim_t limit) {
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit r{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &r);
    std::string said = "written";
    try {
      write();
    } catch (const RecordsError &e) {
      said = e.what();
    }
    [[maybe_unused]] auto n = ::write(out[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string said;
  char buf[512];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
    said.append(buf, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return said;
}

TEST_F(RecordsTest, AShortWriteLeavesTheOldFileAndSaysWhy) {
  const QString path = file("backup.daon");
  const QByteArray old(523 * 1024, 'o');
  ASSERT_EQ(underFileSizeLimit([&] { writeFileSafely(path, old); }, RLIM_INFINITY), "written");
  for (const rlim_t limit : {rlim_t{0}, rlim_t{100 * 1024}}) {
    const std::string said =
        underFileSizeLimit([&] { writeFileSafely(path, QByteArray(600 * 1024, 'n')); }, limit);
    EXPECT_NE(said, "written") << limit;
    EXPECT_NE(said.find("backup.daon"), std::string::npos) << said;
    EXPECT_NE(said.find("File too large"), std::string::npos) << said;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old) << limit;
  }
  EXPECT_EQ(QDir(dir.path()).entryList({"backup.daon.*"}, QDir::Files), QStringList{})
      << "the cut file is removed";

  // Settings go through Qt's INI writer, which misses a short write of its own: what it wrote
  // must read back whole before it replaces the old file.
  const QString ini = file("daon.ini");
  const QString longName(3000, QChar(0xD64D));
  ASSERT_EQ(underFileSizeLimit(
                [&] { updateSettingsSafely(ini, [](QSettings &s) { s.setValue("a/b", "old"); }); },
                RLIM_INFINITY),
            "written");
  const std::string said = underFileSizeLimit(
      [&] {
        updateSettingsSafely(ini, [&](QSettings &s) {
          s.setValue("a/b", "new");
          s.setValue("a/name", longName);
        });
      },
      2048);
  EXPECT_NE(said.find("daon.ini"), std::string::npos) << said;
  EXPECT_EQ(QSettings(ini, QSettings::IniFormat).value("a/b").toString(), "old");
  ASSERT_EQ(
      underFileSizeLimit(
          [&] { updateSettingsSafely(ini, [&](QSettings &s) { s.setValue("a/name", longName); }); },
          RLIM_INFINITY),
      "written");
  EXPECT_EQ(QSettings(ini, QSettings::IniFormat).value("a/name").toString(), longName);
}

// What holds people's birth data is the owner's only: the database, exports and the key.
TEST_F(RecordsTest, FilesOfBirthDataAreTheOwnersOnly) {
  const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  auto mode = [](const QString &p) {
    return QFile::permissions(p) &
           ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
  };
  dm->insertRequest(request("가", "199001011200"));
  dm->exportToFile(file("out.daon"));
  PairingKey key(dir.path());
  for (const QString &p :
       {dm->databasePath(), file("out.daon"), dir.filePath(PairingKey::kFileName)})
    EXPECT_EQ(mode(p), ownerOnly) << p.toStdString();
}

// A new file is created with its mode under the user's umask, whatever the umask is; the writer
// never changes the umask, which belongs to every thread of the process.
TEST_F(RecordsTest, NewFilesTakeTheirModeWithoutTouchingTheUmask) {
  const mode_t before = ::umask(022);
  const struct {
    mode_t umask;
    FileAccess access;
    QFileDevice::Permissions expected;
  } cases[] = {
      {022, FileAccess::Everyone,
       QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
           QFileDevice::ReadOther},
      {027, FileAccess::Everyone,
       QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup},
      {077, FileAccess::Everyone, QFileDevice::ReadOwner | QFileDevice::WriteOwner},
      {0, FileAccess::OwnerOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner},
  };
  const QString path = file("out.txt");
  for (const auto &c : cases) {
    ::umask(c.umask);
    writeFileSafely(path, "x", c.access);
    EXPECT_EQ(QFile::permissions(path) &
                  ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
              c.expected)
        << c.umask;
    EXPECT_EQ(::umask(c.umask), c.umask) << "the umask stays what it was";
  }
  ::umask(before);
  EXPECT_EQ(QDir(dir.path()).entryList({"out.txt.*"}, QDir::Files), QStringList{});
}

class PhoneLinkTest : public RecordsTest {
protected:
  std::unique_ptr<PairingKey> key;
  std::unique_ptr<PhoneLinkServer> server;
  quint16 port = 0;
  void SetUp() override {
    RecordsTest::SetUp();
    dm->insertRequest(request(kTricky, "197010210700"));
    dm->insertRequest(request("홍길동", "202302011530", 2));
    key = std::make_unique<PairingKey>(dir.path());
    server = std::make_unique<PhoneLinkServer>(*dm, *key);
    PhoneLinkLimits limits;
    limits.stallTimeoutMs = 400;
    server->setLimits(limits);
    ASSERT_TRUE(server->start(0, QHostAddress::LocalHost)) << server->errorString().toStdString();
    port = server->port();
  }
  void TearDown() override { server.reset(); }
  QString keyText() const { return key->key(); }

  // A raw client socket on its own thread.
  void client(const std::function<void(QTcpSocket &)> &work) {
    whileServing([&] {
      QTcpSocket s;
      s.connectToHost("127.0.0.1", port);
      if (!s.waitForConnected(5000)) throw std::runtime_error("connect");
      work(s);
    });
  }
  static void send(QTcpSocket &s, const QByteArray &bytes) {
    s.write(bytes);
    while (s.bytesToWrite() > 0) s.waitForBytesWritten(5000);
  }
  // Shows the key, as every client must first.
  void pair(QTcpSocket &s) const {
    send(s, frame("KEY " + keyText().toLatin1()));
    if (readReply(s) != "OK") throw std::runtime_error("key not accepted");
  }
  static bool closedWithin(QTcpSocket &s, int ms) {
    return s.state() == QAbstractSocket::UnconnectedState || s.waitForDisconnected(ms);
  }
  QByteArray fetch() {
    QByteArray out;
    whileServing([&] { out = fetchRecords("127.0.0.1", port, keyText(), 10000); });
    return out;
  }
  PushReply push(const QByteArray &doc) {
    PushReply out;
    whileServing([&] { out = pushRecords("127.0.0.1", port, keyText(), doc, 10000); });
    return out;
  }
};

// Nothing is read or written for a client that has not shown the pairing key; wrong keys count
// against the address like wrong keys on the web pages.
TEST_F(PhoneLinkTest, TheKeyComesFirst) {
  const QByteArray wrongKey = "KEY " + QByteArray(32, '0');
  const struct {
    const char *what;
    QByteArray first;
  } refused[] = {
      {"a request", frame("")},
      {"a push", frame(writeRecordDocument({}))},
      {"a wrong key", frame(wrongKey)},
      {"the key without its word", frame(keyText().toLatin1())},
      {"a key frame too long to be one", lengthOnly(100000) + QByteArray(100, 'K')},
  };
  for (const auto &r : refused) {
    QByteArray got;
    bool closed = false;
    client([&](QTcpSocket &s) {
      send(s, r.first);
      closed = closedWithin(s, 3000);
      got = s.readAll();
    });
    EXPECT_TRUE(closed) << r.what;
    EXPECT_TRUE(got.isEmpty()) << r.what;
  }
  EXPECT_EQ(readRecordDocument(fetch(), "f").size(), 2u); // the right key is served
  EXPECT_EQ(dm->rowCount(), 2);

  // Ten wrong keys within a minute: now even the right key is refused from this address.
  for (int i = 0; i < PairingKey::kFailuresPerMinute; ++i)
    client([&](QTcpSocket &s) {
      send(s, frame(wrongKey));
      closedWithin(s, 3000);
    });
  EXPECT_THROW(fetch(), RecordsError);
  try {
    whileServing([&] { fetchRecords("127.0.0.1", port, QString(32, 'f'), 3000); });
  } catch (const RecordsError &e) {
    EXPECT_TRUE(e.message().contains("연결 키")) << e.what();
  }
}

TEST_F(PhoneLinkTest, RequestsOfZeroToTenBytesGetTheTable) {
  const QByteArray expected = dm->exportDocument();
  client([&](QTcpSocket &s) {
    pair(s);
    for (const QByteArray &payload : {QByteArray(), QByteArray("0123456789")}) {
      send(s, frame(payload));
      if (readReply(s) != expected) throw std::runtime_error("reply differs");
    }
  });
  const RecordRows rows = readRecordDocument(fetch(), "fetch");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].NAME.toStdString(), kTricky);
}

// A push is answered with what it did; a request after it on the same connection sees its rows.
TEST_F(PhoneLinkTest, APushIsAnsweredWithWhatItDid) {
  const QByteArray pushed = writeRecordDocument(
      {RecordRow{"새 사람 <&>", "199001011200", 0, "0", "1", "0", "0", 3, "2001-01-01 01:01:01"},
       RecordRow{"홍길동", "199901011200", 0, "0", "1", "0", "0", 3, ""}});
  client([&](QTcpSocket &s) {
    pair(s);
    send(s, frame("x"));
    readReply(s);
    send(s, frame(pushed));
    if (readReply(s) != R"({"added":2,"skipped":0})") throw std::runtime_error("push reply");
    send(s, frame(""));
    const RecordRows after = readRecordDocument(readReply(s), "after");
    if (after.size() != 4) throw std::runtime_error("push not merged before the next request");
  });
  EXPECT_EQ(dm->rowCount(), 4);
  EXPECT_EQ(names(dm->rows()).count("홍길동"), 2); // another 홍길동, another birth

  PushReply again = push(pushed);
  EXPECT_TRUE(again.ok);
  EXPECT_EQ(again.merged.added, 0);
  EXPECT_EQ(again.merged.skipped, 2);

  // Rows that may not be stored are refused by name; the good ones go in.
  const PushReply mixed = push(writeRecordDocument(
      {RecordRow{"셋", "199001011200", 0, "0", "1", "0", "0", 3, ""},
       RecordRow{QString(5000, 'x'), "199001011200", 0, "0", "1", "0", "0", 3, ""},
       RecordRow{"넷", "x", 0, "7", "9", "0", "0", -999999, ""}}));
  EXPECT_TRUE(mixed.ok);
  EXPECT_EQ(mixed.merged.added, 1);
  EXPECT_EQ(mixed.merged.refused, 2);
  EXPECT_EQ(mixed.merged.problems.size(), 2);
  EXPECT_EQ(dm->rowCount(), 5);

  // A place goes with its row both ways.
  RecordRow placed{"오사카", "199001011200", 0, "0", "1", "0", "0", 0, ""};
  placed.place = RecordPlace{"오사카", "Asia/Tokyo", 135.50218, 34.69374, 2, 0};
  EXPECT_EQ(push(writeRecordDocument({placed})).merged.added, 1);
  const RecordRows fetched = readRecordDocument(fetch(), "fetch");
  const auto osaka = std::find_if(fetched.begin(), fetched.end(),
                                  [](const RecordRow &r) { return r.NAME == "오사카"; });
  ASSERT_NE(osaka, fetched.end());
  EXPECT_EQ(osaka->place, placed.place);
  EXPECT_EQ(dm->rowCount(), 6);

  // A document that is none, or more rows than one push may hold: an error, nothing stored.
  PhoneLinkLimits few = server->limits();
  few.maxPushRows = 2;
  server->setLimits(few);
  for (const QByteArray &doc :
       {QByteArray("0123456789A"),
        writeRecordDocument({RecordRow{"1", "199001011200", 0, "0", "1", "0", "0", 3, ""},
                             RecordRow{"2", "199001011200", 0, "0", "1", "0", "0", 3, ""},
                             RecordRow{"3", "199001011200", 0, "0", "1", "0", "0", 3, ""}})}) {
    const PushReply r = push(doc);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_TRUE(r.json.startsWith(R"({"error":)")) << r.json.toStdString();
  }
  EXPECT_EQ(dm->rowCount(), 6);
}

// A push into a database another program keeps locked is answered with the error, not silence.
TEST_F(PhoneLinkTest, APushIntoALockedDatabaseSaysSo) {
  QSqlDatabase lock = QSqlDatabase::addDatabase("QSQLITE", "lock");
  lock.setDatabaseName(dm->databasePath());
  ASSERT_TRUE(lock.open());
  QSqlQuery q(lock);
  ASSERT_TRUE(q.exec("BEGIN EXCLUSIVE"));
  const PushReply r =
      push(writeRecordDocument({RecordRow{"잠김", "199001011200", 0, "0", "1", "0", "0", 3, ""}}));
  q.exec("COMMIT");
  q = QSqlQuery();
  lock.close();
  lock = QSqlDatabase();
  QSqlDatabase::removeDatabase("lock");
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.error.contains("locked")) << r.error.toStdString();
  EXPECT_EQ(dm->rowCount(), 2);
}

TEST_F(PhoneLinkTest, BadFramesCloseTheConnectionAndChangeNothing) {
  const QByteArray valid =
      writeRecordDocument({RecordRow{"셋", "199001011200", 0, "0", "1", "0", "0", 3, ""}});
  for (const QByteArray &bytes : {lengthOnly(-5), lengthOnly(64 * 1024 * 1024 + 1)}) {
    bool closed = false;
    client([&](QTcpSocket &s) {
      pair(s);
      send(s, bytes);
      closed = closedWithin(s, 3000);
    });
    EXPECT_TRUE(closed) << bytes.toHex().toStdString();
  }
  // A peer that disconnects mid-payload changes nothing.
  client([&](QTcpSocket &s) {
    pair(s);
    send(s, frame(valid).left(valid.size() / 2));
    s.disconnectFromHost();
  });
  serveFor(200);
  EXPECT_EQ(dm->rowCount(), 2);
  // A push cut off by the limit on unfinished frames gets no reply: the client says so.
  PhoneLinkLimits small = server->limits();
  small.maxBufferedBytes = 1024;
  server->setLimits(small);
  try {
    push(writeRecordDocument(
        RecordRows(100, RecordRow{"많이", "199001011200", 0, "0", "1", "0", "0", 3, ""})));
    ADD_FAILURE() << "a dropped push reported success";
  } catch (const RecordsError &e) {
    EXPECT_TRUE(e.message().contains("저장되지 않았을")) << e.what();
  }
  EXPECT_EQ(dm->rowCount(), 2);
}

// Nothing a peer sends may end the program: a database failure ends that connection only.
TEST_F(PhoneLinkTest, ADatabaseFailureClosesOnlyThatConnection) {
  rawSql(dm->databasePath(), {"drop table MyungSik"});
  bool closed = false;
  client([&](QTcpSocket &s) {
    pair(s);
    send(s, frame(""));
    closed = closedWithin(s, 3000);
  });
  EXPECT_TRUE(closed);
  EXPECT_TRUE(server->isListening());
  RecordStore(dir.path()).insertRequest(request("다시", "199001011200")); // creates the table again
  EXPECT_EQ(names(readRecordDocument(fetch(), "f")), QStringList{"다시"});
}

// The reply to a fetch is built once for each state of the table and shared by every reader.
TEST_F(PhoneLinkTest, OneFetchReplyIsSharedUntilTheTableChanges) {
  const QByteArray first = dm->sharedExportDocument();
  EXPECT_EQ(dm->sharedExportDocument().constData(), first.constData());
  dm->insertRequest(request("셋", "199001011200"));
  const QByteArray afterOwnChange = dm->sharedExportDocument();
  EXPECT_EQ(readRecordDocument(afterOwnChange, "f").size(), 3u);
  RecordStore(dir.path()).insertRequest(request("넷", "199001011200")); // another connection
  EXPECT_EQ(readRecordDocument(dm->sharedExportDocument(), "f").size(), 4u);
}

TEST_F(PhoneLinkTest, LimitsHoldAgainstAHostileClient) {
  PhoneLinkLimits limits;
  limits.maxConnections = 3;
  limits.maxPerAddress = 2;
  limits.maxBufferedBytes = 100 * 1024;
  limits.stallTimeoutMs = 5000;
  limits.frameDeadlineMs = 700;
  limits.handshakeTimeoutMs = 600;
  server->setLimits(limits);
  auto open = [&](QTcpSocket &s) {
    s.connectToHost("127.0.0.1", port);
    if (!s.waitForConnected(5000)) throw std::runtime_error("connect");
  };

  // A third connection from the address closes its longest idle one, not a paired one; the
  // newcomer is served.
  bool idleClosed = false, pairedKept = false, newcomerServed = false;
  ServerCheck check;
  whileServing(
      [&] {
        QTcpSocket paired, idle, newcomer;
        open(paired);
        pair(paired);
        open(idle);
        // The idle one is the server's before the newcomer comes.
        if (!check.waitFor([&] { return server->connectionCount() == 2; }))
          throw std::runtime_error("the server never saw the idle connection");
        open(newcomer);
        idleClosed = closedWithin(idle, 3000);
        pair(newcomer);
        send(newcomer, frame(""));
        newcomerServed = readRecordDocument(readReply(newcomer), "n").size() == 2;
        send(paired, frame(""));
        pairedKept = readRecordDocument(readReply(paired), "p").size() == 2;
      },
      &check);
  EXPECT_TRUE(idleClosed);
  EXPECT_TRUE(newcomerServed);
  EXPECT_TRUE(pairedKept);
  serveUntil([&] { return server->connectionCount() == 0; });

  // A connection that never shows the key is closed after the handshake's time.
  bool silentClosed = false;
  whileServing([&] {
    QTcpSocket s;
    open(s);
    send(s, lengthOnly(100) + "KEY"); // half a key frame, then nothing
    silentClosed = closedWithin(s, 3000);
  });
  EXPECT_TRUE(silentClosed);

  // Unfinished frames may hold 100 KiB in all: the connection that goes past it is closed.
  bool firstKept = false, secondClosed = false;
  whileServing(
      [&] {
        QTcpSocket a, b;
        open(a);
        open(b);
        pair(a);
        pair(b);
        send(a, lengthOnly(1 << 20) + QByteArray(60 * 1024, 'x'));
        // The first one's bytes are held before the second one's come.
        if (!check.waitFor([&] { return server->bufferedBytes() >= 60 * 1024; }))
          throw std::runtime_error("the server never held the first frame");
        send(b, lengthOnly(1 << 20) + QByteArray(60 * 1024, 'y'));
        secondClosed = closedWithin(b, 3000);
        firstKept = a.state() == QAbstractSocket::ConnectedState && !a.waitForDisconnected(100);
      },
      &check);
  EXPECT_TRUE(secondClosed);
  EXPECT_TRUE(firstKept);
  serveUntil([&] { return server->connectionCount() == 0; });

  // A frame trickled a byte at a time never stalls, but must be whole within its deadline.
  bool trickleClosed = false;
  int sentBytes = 0;
  whileServing([&] {
    QTcpSocket s;
    open(s);
    pair(s);
    send(s, lengthOnly(1000));
    for (; sentBytes < 40 && s.state() == QAbstractSocket::ConnectedState; ++sentBytes) {
      send(s, "x");
      if (s.waitForDisconnected(100)) break;
    }
    trickleClosed = closedWithin(s, 100);
  });
  EXPECT_TRUE(trickleClosed);
  EXPECT_LT(sentBytes, 40); // closed by the deadline, well before the 4 s the bytes would take
  EXPECT_EQ(dm->rowCount(), 2);
}

// 1,100 connections from this machine that send nothing or half a frame, reconnecting when closed,
// do not keep a real client of the same address from being served.
TEST_F(PhoneLinkTest, ARealClientIsServedDuringAFloodFromItsAddress) {
  std::atomic<bool> stop{false};
  // How many connections the flood has opened, and whether it found no server to connect to.
  std::mutex floodMutex;
  std::condition_variable floodGrew;
  int opened = 0;
  bool unreachable = false;
  auto flood = [&](bool half) {
    std::deque<int> held;
    while (!stop) {
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(port);
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        // Out of ports or files: give back the oldest connection held and try again. With none
        // held, nothing listens.
        if (held.empty()) {
          {
            const std::lock_guard lock(floodMutex);
            unreachable = true;
          }
          floodGrew.notify_all();
          break;
        }
        ::close(held.front());
        held.pop_front();
        continue;
      }
      if (half) {
        const QByteArray partial = lengthOnly(200) + "KEY 0";
        [[maybe_unused]] auto n = ::send(fd, partial.constData(), partial.size(), MSG_NOSIGNAL);
      }
      held.push_back(fd);
      {
        const std::lock_guard lock(floodMutex);
        ++opened;
      }
      floodGrew.notify_all();
      if (held.size() > 400) {
        ::close(held.front());
        held.pop_front();
      }
    }
    for (int fd : held) ::close(fd);
  };
  QByteArray fetched;
  std::string failure;
  whileServing([&] {
    std::thread idle(flood, false), halves(flood, true);
    bool flooded = false;
    {
      std::unique_lock lock(floodMutex);
      floodGrew.wait(lock, [&] { return opened >= 1100 || unreachable; });
      flooded = !unreachable;
    }
    try {
      if (!flooded) throw std::runtime_error("the flood found no server");
      fetched = fetchRecords("127.0.0.1", port, keyText(), 10000);
    } catch (const std::exception &e) {
      failure = e.what();
    }
    stop = true;
    idle.join();
    halves.join();
  });
  EXPECT_EQ(failure, "");
  EXPECT_EQ(readRecordDocument(fetched, "f").size(), 2u);
  EXPECT_LE(server->connectionCount(), server->limits().maxPerAddress);
}

TEST_F(PhoneLinkTest, PortTakenFailsClearly) {
  PhoneLinkServer second(*dm, *key);
  EXPECT_FALSE(second.start(port, QHostAddress::LocalHost));
  EXPECT_FALSE(second.errorString().isEmpty());
}

int main(int argc, char **argv) {
  // The flood holds more sockets than the usual soft limit of open files.
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 8192);
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
  QCoreApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

namespace {

// Counts the rows of a side table for SEQ, read as another program reads them.
int sideRows(const QString &databasePath, const char *table, qint64 seq) {
  int n = -1;
  {
    auto db = QSqlDatabase::addDatabase("QSQLITE", "count");
    db.setDatabaseName(databasePath);
    if (db.open()) {
      QSqlQuery q(db);
      q.exec(QStringLiteral("select count(*) from %1 where SEQ = %2").arg(table).arg(seq));
      if (q.next()) n = q.value(0).toInt();
    }
  }
  QSqlDatabase::removeDatabase("count");
  return n;
}

bool finds(std::vector<BookEntry> book, const char *query, qint64 seq) {
  const BookQuery q(QString::fromUtf8(query));
  return std::any_of(book.begin(), book.end(),
                     [&](const BookEntry &e) { return e.row.SEQ == seq && q.matches(e); });
}

} // namespace

// The table of another installation, made without AUTOINCREMENT: when that program deletes the
// last row (or a delete is cut short), the next person gets the same SEQ. Nothing of the deleted
// client (memo, tags, place, index) is shown with the new one, however the new row is added, and
// what was left is removed.
TEST_F(RecordsTest, ASeqThatComesBackForSomeoneElseShowsNothingOfTheFormerClient) {
  const QString shared = dir.filePath("shared");
  QDir().mkpath(shared);
  rawSql(shared + "/DAON.s3db",
         {"create table MyungSik (NAME nvarchar(20), BIRTH char(12), SEQ integer primary key, "
          "YANGUM char(1), SEX char(1), YAJA char(1), JUNGJONG char(1), DOSI smallint, REG_DATE "
          "datetime)"});
  dm = std::make_unique<RecordStore>(shared);
  const QString db = dm->databasePath();
  ChartRequest placed = request("김비밀", "198010210700");
  placed.Place = "New York";
  placed.Zone = "America/New_York";
  placed.Longitude = -74.0;
  placed.Latitude = 40.7;
  const qint64 kim = dm->insertRequest(request("먼저", "197001010000"));
  const auto addSecret = [&] { return dm->insertRequest(placed, "이혼 상담", {"비밀"}); };
  for (const char *how : {"this program", "another program"}) {
    SCOPED_TRACE(how);
    const qint64 secret = addSecret();
    // Another program deletes the row the way it knows: the table only. The side rows it leaves
    // are never shown, even before anyone takes the SEQ again.
    rawSql(db, {QStringLiteral("delete from MyungSik where SEQ = %1").arg(secret)});
    EXPECT_FALSE(dm->record(secret));
    qint64 next = 0;
    if (QLatin1String(how) == QLatin1String("this program")) {
      next = dm->insertRequest(request("새손님", "199512250930"));
    } else {
      rawSql(db, {"insert into MyungSik (NAME,BIRTH,YANGUM,SEX,YAJA,JUNGJONG,DOSI) values "
                  "('새손님','199512250930','0','0','0','0',0)"});
      next = secret;
    }
    ASSERT_EQ(next, secret) << "the SEQ comes back";
    const std::optional<RecordRow> shown = dm->record(next);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->NAME, "새손님");
    EXPECT_TRUE(shown->memo.isEmpty());
    EXPECT_TRUE(shown->tags.isEmpty());
    EXPECT_FALSE(shown->place);
    ChartRequest r;
    EXPECT_FALSE(dm->loadPlace(next, r));
    EXPECT_TRUE(dm->notes().empty());
    EXPECT_TRUE(dm->placeRows().empty());
    const RecordRows all = dm->rowsWithExtras();
    EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](const RecordRow &row) {
      return row.memo.isEmpty() && !row.place && row.tags.isEmpty();
    }));
    const std::vector<BookEntry> book = dm->book();
    EXPECT_FALSE(finds(book, "#비밀", next));
    EXPECT_FALSE(finds(book, "이혼", next));
    EXPECT_FALSE(finds(book, "York", next));
    // Its own pillars, not the former client's: 1995-12-25 09:30 is a 壬子 day … the index row
    // was computed for this row.
    const BookIndexRow own = bookIndexOf(*shown, meanSky());
    const auto entry = std::find_if(book.begin(), book.end(),
                                    [&](const BookEntry &e) { return e.row.SEQ == next; });
    ASSERT_NE(entry, book.end());
    EXPECT_EQ(entry->pillars, own.pillars);
    // What was left behind is gone from the tables, not only hidden.
    for (const char *table : {"MyungSikNote", "MyungSikPlace"})
      EXPECT_EQ(sideRows(db, table, next), 0) << table;
    EXPECT_EQ(dm->revision(next), 0);
    dm->deleteRow(next);
  }
  // The first client was never touched.
  EXPECT_EQ(dm->record(kim)->NAME, "먼저");
}

// A delete takes the row and everything beside it in one transaction: one that fails after the
// row went (here a trigger refuses the last side table's delete, as a kill -9 before the commit
// would stop it) leaves the row and all beside it as they were; one that commits leaves nothing.
TEST_F(RecordsTest, ADeleteIsWholeOrNothing) {
  const qint64 seq = dm->insertRequest(request("메모", "198010210700"), "기록", {"단골"});
  const QString db = dm->databasePath();
  rawSql(db, {"create trigger refuse before delete on MyungSikRevision begin select "
              "raise(abort, 'refused'); end"});
  EXPECT_THROW(dm->deleteRow(seq), RecordsError);
  EXPECT_THROW(dm->deleteAll(), RecordsError);
  const std::optional<RecordRow> still = dm->record(seq);
  ASSERT_TRUE(still);
  EXPECT_EQ(still->memo, "기록");
  EXPECT_EQ(still->tags, QStringList{"단골"});
  EXPECT_EQ(sideRows(db, "MyungSikIndex", seq), 1);
  rawSql(db, {"drop trigger refuse"});
  EXPECT_TRUE(dm->deleteRow(seq));
  for (const char *table : {"MyungSikNote", "MyungSikIndex", "MyungSikRevision"})
    EXPECT_EQ(sideRows(db, table, seq), 0) << table;
}

// A row another program changed in place is indexed again before the search answers: it is found
// by the pillars its chart shows now. A change of a code, or a birth or name corrected, keeps the
// memo: the row is still the person added then (its REG_DATE). In a table made without
// REG_DATE's default, a new name and birth are another person, whose memo is no longer shown.
TEST_F(RecordsTest, ARowChangedInPlaceIsFoundByItsNewPillars) {
  const qint64 coded = dm->insertRequest(request("코드", "198010210700"), "코드 메모", {});
  const qint64 born = dm->insertRequest(request("생일", "198010210700"), "생일 메모", {});
  std::vector<BookEntry> book = dm->book();
  ASSERT_TRUE(finds(book, "일주:丁卯", coded));
  ASSERT_TRUE(finds(book, "일주:丁卯", born));
  // Solar 1980-10-21 is a 丁卯 day, lunar 1980-10-21 another; 1990-01-01 12:00 has a 甲午 pillar.
  rawSql(dm->databasePath(),
         {QStringLiteral("update MyungSik set YANGUM='1' where SEQ=%1").arg(coded),
          QStringLiteral("update MyungSik set BIRTH='199001011200' where SEQ=%1").arg(born)});
  book = dm->book();
  const auto entry = std::find_if(book.begin(), book.end(),
                                  [&](const BookEntry &e) { return e.row.SEQ == coded; });
  ASSERT_NE(entry, book.end());
  EXPECT_FALSE(finds(book, "일주:丁卯", coded));
  EXPECT_EQ(entry->pillars, bookIndexOf(*dm->record(coded), meanSky()).pillars);
  EXPECT_TRUE(finds(book, "코드", coded)) << "the memo stays with a changed code";
  EXPECT_FALSE(finds(book, "일주:丁卯", born));
  EXPECT_TRUE(finds(book, "甲午", born));
  EXPECT_TRUE(finds(book, "생일 메모", born)) << "a corrected birth is the same person";
  EXPECT_EQ(dm->record(born)->memo, "생일 메모");
  EXPECT_EQ(dm->ensureIndex(), 0);
  rawSql(dm->databasePath(),
         {QStringLiteral("update MyungSik set NAME='생일2' where SEQ=%1").arg(born)});
  EXPECT_EQ(dm->record(born)->memo, "생일 메모") << "a corrected name too";

  // Without REG_DATE the name and birth are all that tell one person from the next.
  const QString bare = dir.filePath("bare");
  QDir().mkpath(bare);
  rawSql(bare + "/DAON.s3db",
         {"create table MyungSik (NAME nvarchar(20), BIRTH char(12), SEQ integer primary key, "
          "YANGUM char(1), SEX char(1), YAJA char(1), JUNGJONG char(1), DOSI smallint, REG_DATE "
          "datetime)"});
  RecordStore plain(bare);
  const qint64 seq = plain.insertRequest(request("생일", "198010210700"), "생일 메모", {});
  rawSql(plain.databasePath(),
         {QStringLiteral("update MyungSik set BIRTH='199001011200' where SEQ=%1").arg(seq)});
  book = plain.book();
  EXPECT_TRUE(finds(book, "甲午", seq));
  EXPECT_FALSE(finds(book, "메모", seq)) << "a new birth without REG_DATE is another person";
}

// The index is computed under the sky the program charts under, and computed again by itself
// when that sky or the chart engine (its digest) is another than the one it was built under.
TEST_F(RecordsTest, TheIndexFollowsTheSkyAndTheEngine) {
  PreciseSky precise;
  // A birth between the mean and the real 입춘 of 2000: its month pillar differs between skies.
  RecordRow row;
  for (int minute = 0; minute < 120 && row.NAME.isEmpty(); minute += 5) {
    RecordRow r = recordOfRequest(request("입춘", QStringLiteral("20000204%1%2")
                                                      .arg(21 + minute / 60, 2, 10, QChar('0'))
                                                      .arg(minute % 60, 2, 10, QChar('0'))
                                                      .toStdString()));
    if (bookIndexOf(r, meanSky()).pillars != bookIndexOf(r, precise).pillars) row = r;
  }
  ASSERT_FALSE(row.NAME.isEmpty());
  const qint64 seq = dm->insertRequest(requestOfRecord(row));
  dm->insertRequest(request("다른", "199001011200"));
  auto pillarsOf = [&] {
    for (const BookEntry &e : dm->book())
      if (e.row.SEQ == seq) return e.pillars;
    return std::array<int, 4>{};
  };
  EXPECT_EQ(pillarsOf(), bookIndexOf(row, meanSky()).pillars);
  dm->setSky(precise);
  EXPECT_EQ(dm->ensureIndex(), 2);
  EXPECT_EQ(pillarsOf(), bookIndexOf(row, precise).pillars);
  // A chart saved under that sky is indexed under it at once.
  const qint64 later = dm->insertRequest(requestOfRecord(row));
  EXPECT_EQ(dm->ensureIndex(), 0);
  dm->setSky(meanSky());
  EXPECT_EQ(dm->ensureIndex(), 3);
  EXPECT_EQ(pillarsOf(), bookIndexOf(row, meanSky()).pillars);
  (void)later;
  // An index built by another engine (its key names another digest) is built again.
  rawSql(dm->databasePath(), {"update MyungSikIndexInfo set VALUE='engine 0 sky mean'"});
  EXPECT_EQ(dm->ensureIndex(), 3);
  EXPECT_EQ(dm->ensureIndex(), 0);
}

// A revision per saved chart: every save adds one, and a save or delete made from an older one is
// refused with the chart as it stands. A change by a program that knows nothing of revisions
// changes the tag too.
TEST_F(RecordsTest, ASaveFromAnOlderRevisionIsRefused) {
  const qint64 seq = dm->insertRequest(request("두기기", "198010210700"), "처음", {});
  EXPECT_EQ(dm->revision(seq), 0);
  const QString desk = *dm->tag(seq);
  EXPECT_TRUE(desk.startsWith("0-"));
  // The phone saves first.
  dm->updateRequest(seq, request("두기기", "198010210700"), "휴대폰에서 고친 메모", {}, desk);
  EXPECT_EQ(dm->revision(seq), 1);
  const QString phone = *dm->tag(seq);
  EXPECT_NE(phone, desk);
  // The desktop's save from the form it loaded before is refused; nothing changes.
  try {
    dm->updateRequest(seq, request("두기기", "198010210700"), "책상에서 고친 메모", {}, desk);
    ADD_FAILURE() << "a stale save went through";
  } catch (const StaleRecordError &e) {
    EXPECT_EQ(e.current.memo, "휴대폰에서 고친 메모");
    EXPECT_EQ(e.revision, 1);
  }
  EXPECT_EQ(dm->record(seq)->memo, "휴대폰에서 고친 메모");
  EXPECT_THROW(dm->deleteRow(seq, desk), StaleRecordError);
  EXPECT_TRUE(dm->record(seq));
  // Another program changes the row in place: the tag changes though the revision does not.
  rawSql(dm->databasePath(),
         {QStringLiteral("update MyungSik set DOSI = DOSI + 1 where SEQ=%1").arg(seq)});
  EXPECT_EQ(dm->revision(seq), 1);
  EXPECT_NE(*dm->tag(seq), phone);
  EXPECT_THROW(dm->updateRequest(seq, request("두기기", "198010210700"), "x", {}, phone),
               StaleRecordError);
  // Without a tag (read-then-write of the newest) a save goes through.
  dm->updateRequest(seq, request("두기기", "198010210700"), "최신", {});
  EXPECT_EQ(dm->revision(seq), 2);
  EXPECT_TRUE(dm->deleteRow(seq, *dm->tag(seq)));
  EXPECT_FALSE(dm->tag(seq));
}

// Memos and places written before side rows were bound (no revision row) are bound on opening
// to the row that holds their SEQ; those whose row is gone are removed then.
TEST_F(RecordsTest, SideRowsOfAnEarlierVersionAreBoundOnOpening) {
  const qint64 kept = dm->insertRequest(request("남음", "198010210700"), "남는 메모", {});
  const qint64 gone = dm->insertRequest(request("사라짐", "198010210700"), "지울 메모", {});
  dm.reset();
  rawSql(dir.filePath("DAON.s3db"),
         {"delete from MyungSikRevision",
          QStringLiteral("delete from MyungSik where SEQ=%1").arg(gone)});
  dm = std::make_unique<RecordStore>(dir.path());
  EXPECT_EQ(dm->record(kept)->memo, "남는 메모");
  EXPECT_EQ(sideRows(dm->databasePath(), "MyungSikRevision", kept), 1);
  EXPECT_EQ(sideRows(dm->databasePath(), "MyungSikNote", gone), 0);
}
