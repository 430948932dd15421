// A client's phone, e-mail and consultations: what may be kept, how they are kept beside a row
// (through edits, deletes and a SEQ given to someone else), carried by record files and found by
// the search.
#include <QJsonArray>

#include "tests/records_fixture.hpp"

namespace {

const RecordRow kGood{"가", "199001011200", 0, "0", "1", "0", "0", 2, ""};

RecordRow with(const std::function<void(RecordRow &)> &change) {
  RecordRow r = kGood;
  change(r);
  return r;
}

Contact contact(const char *phone, const char *email) {
  return Contact{QString::fromUtf8(phone), QString::fromUtf8(email)};
}

} // namespace

TEST(ContactRules, PhonesEmailsAndConsultations) {
  for (const char *phone : {"", "010-1234-5678", "01012345678", "+82 10 1234 5678", "(02) 123-4567",
                            "1234567", "+1 (212) 555-01234"})
    EXPECT_TRUE(phoneProblem(QString::fromUtf8(phone)).isEmpty()) << phone;
  for (const char *phone : {"123456", "010-1234-567a", "010.1234.5678", "(02) 12-34", "-- --",
                            "+82 10 1234 5678 9012", "010\n12345678", "０１０１２３４５６７８"})
    EXPECT_FALSE(phoneProblem(QString::fromUtf8(phone)).isEmpty()) << phone;

  for (const char *email : {"", "a@b.kr", "hong.gil-dong+saju@mail.example.co.kr", "홍@예시.한국"})
    EXPECT_TRUE(emailProblem(QString::fromUtf8(email)).isEmpty()) << email;
  for (const char *email : {"a", "a@b", "@b.kr", "a@@b.kr", "a@b@c.kr", "a b@c.kr", "a@.kr", "a@b.",
                            "a@b..kr", "a\t@b.kr", "a@b.kr\n"})
    EXPECT_FALSE(emailProblem(QString::fromUtf8(email)).isEmpty()) << email;
  EXPECT_TRUE(emailProblem(QString(242, 'a') + "@example.com").isEmpty()); // 254 characters
  EXPECT_FALSE(emailProblem(QString(243, 'a') + "@example.com").isEmpty());
  EXPECT_FALSE(emailProblem(QString(2000000, 'a') + "@example.com").isEmpty());

  const struct {
    const char *what;
    Consultation c;
    bool good;
  } entries[] = {
      {"a day and a text", {"2026-12-01", "이직 문의\n다음 달 다시"}, true},
      {"29 February of a leap year", {"2024-02-29", "x"}, true},
      {"30 February", {"2026-02-30", "x"}, false},
      {"no day", {QString(), "x"}, false},
      {"a day without its zeros", {"2026-1-1", "x"}, false},
      {"a day of a million characters", {QString(1000000, '1'), "x"}, false},
      {"an empty text", {"2026-12-01", ""}, false},
      {"blanks only", {"2026-12-01", " \n "}, false},
      {"10,000 characters", {"2026-12-01", QString(10000, 'm')}, true},
      {"10,001 characters", {"2026-12-01", QString(10001, 'm')}, false},
      {"a control character", {"2026-12-01", QStringLiteral("a\x01")}, false},
  };
  for (const auto &e : entries) {
    EXPECT_EQ(consultationProblem(e.c).isEmpty(), e.good) << e.what;
    EXPECT_EQ(rowProblem(with([&](RecordRow &r) { r.history = {e.c}; })).isEmpty(), e.good)
        << e.what;
  }
  EXPECT_FALSE(rowProblem(with([](RecordRow &r) { r.phone = "12"; })).isEmpty());
  EXPECT_FALSE(rowProblem(with([](RecordRow &r) { r.email = "x"; })).isEmpty());
  EXPECT_FALSE(rowProblem(with([](RecordRow &r) {
                 r.history.assign(kMaxConsultations + 1, Consultation{"2026-12-01", "x"});
               })).isEmpty());
  EXPECT_EQ(phoneProblem("12"),
            QStringLiteral("전화번호는 숫자가 7자리 이상이어야 합니다. ('12')"));
}

// Newest first (by day; of one day, the last added first); an edit keeps them, and keeps the
// contact unless it gives one; the chart's tag does not change when one is added.
TEST_F(RecordsTest, ConsultationsAreListedNewestFirstAndOutliveEdits) {
  const qint64 seq = dm->insertRequest(request("상담", "198010210700"), "메모", {"단골"},
                                       contact("010-1234-5678", "a@b.kr"));
  const QString tagBefore = *dm->tag(seq);
  dm->addConsultation(seq, QDate(2026, 3, 1), "첫 상담");
  dm->addConsultation(seq, QDate(2026, 12, 1), "이직");
  dm->addConsultation(seq, QDate(2025, 1, 5), "예전 기록");
  dm->addConsultation(seq, QDate(2026, 12, 1), "같은 날 두 번째");
  const std::vector<Consultation> expected{{"2026-12-01", "같은 날 두 번째"},
                                           {"2026-12-01", "이직"},
                                           {"2026-03-01", "첫 상담"},
                                           {"2025-01-05", "예전 기록"}};
  EXPECT_EQ(dm->history(seq), expected);
  EXPECT_EQ(*dm->tag(seq), tagBefore);

  ChartRequest edited = request("상담", "198010210800");
  dm->updateRequest(seq, edited, "메모2", {}, tagBefore);
  std::optional<RecordRow> row = dm->record(seq);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->BIRTH, "198010210800");
  EXPECT_EQ(row->phone, "010-1234-5678");
  EXPECT_EQ(row->email, "a@b.kr");
  EXPECT_EQ(row->history, expected);
  // A contact given replaces the stored one; an empty one removes it.
  dm->updateRequest(seq, edited, "메모2", {}, {}, contact("", "c@d.kr"));
  row = dm->record(seq);
  EXPECT_EQ(row->phone, "");
  EXPECT_EQ(row->email, "c@d.kr");
  dm->updateRequest(seq, edited, "메모2", {}, {}, Contact{});
  EXPECT_EQ(sideRows(dm->databasePath(), "MyungSikContact", seq), 0);
  EXPECT_EQ(dm->record(seq)->history, expected);

  // The JSON: "phone"/"email" only when there are some, "history" only where asked.
  dm->updateRequest(seq, edited, "메모2", {}, {}, contact("010-1234-5678", ""));
  const QJsonObject shown = recordObject(*dm->record(seq), true, true);
  EXPECT_EQ(shown.value("phone").toString(), "010-1234-5678");
  EXPECT_FALSE(shown.contains("email"));
  EXPECT_EQ(shown.value("history").toArray().size(), 4);
  EXPECT_EQ(shown.value("history").toArray()[0].toObject().value("text").toString(),
            "같은 날 두 번째");
  EXPECT_FALSE(recordObject(*dm->record(seq), true).contains("history"));
  const qint64 plain = dm->insertRequest(request("보통", "199001011200"));
  for (const char *key : {"phone", "email", "history"})
    EXPECT_FALSE(recordObject(*dm->record(plain), true, true).contains(key)) << key;

  // What may not be kept is refused, and nothing is written.
  EXPECT_THROW(dm->addConsultation(seq, QDate(2026, 12, 2), " "), RecordsError);
  EXPECT_THROW(dm->addConsultation(seq, QDate(), "x"), RecordsError);
  EXPECT_THROW(dm->addConsultation(999, QDate(2026, 12, 2), "x"), RecordsError);
  EXPECT_THROW(dm->insertRequest(request("전화", "199001011200"), {}, {}, contact("12", "")),
               RecordsError);
  EXPECT_THROW(dm->updateRequest(seq, edited, {}, {}, {}, contact("", "no-at")), RecordsError);
  EXPECT_EQ(dm->history(seq).size(), 4u);
  EXPECT_EQ(dm->record(seq)->phone, "010-1234-5678");
  EXPECT_EQ(dm->rowCount(), 2);
}

TEST_F(RecordsTest, DeletingAClientRemovesContactAndConsultations) {
  const QString db = dm->databasePath();
  const qint64 a = dm->insertRequest(request("하나", "198010210700"), {}, {},
                                     contact("010-1111-2222", "a@b.kr"));
  const qint64 b =
      dm->insertRequest(request("둘", "198010210700"), {}, {}, contact("010-3333-4444", ""));
  dm->addConsultation(a, QDate(2026, 1, 1), "x");
  dm->addConsultation(b, QDate(2026, 1, 1), "y");
  EXPECT_TRUE(dm->deleteRow(a));
  EXPECT_EQ(sideRows(db, "MyungSikContact", a), 0);
  EXPECT_EQ(sideRows(db, "MyungSikHistory", a), 0);
  EXPECT_EQ(dm->history(b).size(), 1u);
  EXPECT_EQ(dm->deleteAll(), 1);
  EXPECT_EQ(sideRows(db, "MyungSikContact", b), 0);
  EXPECT_EQ(sideRows(db, "MyungSikHistory", b), 0);
}

// Another installation's table without AUTOINCREMENT gives a deleted client's SEQ to the next
// person: none of the former client's contact or consultations shows with them, not even after
// the new person is edited or given a consultation of their own.
TEST_F(RecordsTest, ASeqGivenToSomeoneElseShowsNoneOfTheFormerClientsHistory) {
  const QString shared = dir.filePath("shared");
  QDir().mkpath(shared);
  rawSql(shared + "/DAON.s3db",
         {"create table MyungSik (NAME nvarchar(20), BIRTH char(12), SEQ integer primary key, "
          "YANGUM char(1), SEX char(1), YAJA char(1), JUNGJONG char(1), DOSI smallint, REG_DATE "
          "datetime)"});
  dm = std::make_unique<RecordStore>(shared);
  const QString db = dm->databasePath();
  dm->insertRequest(request("먼저", "197001010000"));
  const qint64 secret = dm->insertRequest(request("김비밀", "198010210700"), {}, {},
                                          contact("010-9999-8888", "secret@b.kr"));
  dm->addConsultation(secret, QDate(2026, 5, 1), "이혼 상담");
  rawSql(db, {QStringLiteral("delete from MyungSik where SEQ = %1").arg(secret),
              "insert into MyungSik (NAME,BIRTH,YANGUM,SEX,YAJA,JUNGJONG,DOSI) values "
              "('새손님','199512250930','0','0','0','0',0)"});
  ASSERT_EQ(dm->record(secret)->NAME, "새손님") << "the SEQ comes back";
  // (The list's search drops what was left; the edit must not take it over before that.)
  auto nothingOfTheFormer = [&](bool search) {
    const std::optional<RecordRow> shown = dm->record(secret);
    EXPECT_TRUE(shown->phone.isEmpty());
    EXPECT_TRUE(shown->email.isEmpty());
    for (const Consultation &c : dm->history(secret)) EXPECT_NE(c.TEXT, "이혼 상담");
    EXPECT_TRUE(dm->contacts().empty());
    for (const RecordRow &r : dm->rowsWithExtras())
      for (const Consultation &c : r.history) EXPECT_NE(c.TEXT, "이혼 상담");
    if (!search) return;
    const std::vector<BookEntry> book = dm->book();
    EXPECT_FALSE(finds(book, "010-9999-8888", secret));
    EXPECT_FALSE(finds(book, "secret@", secret));
    for (const char *q : {"010-9999-8888", "secret@"})
      EXPECT_EQ(dm->bookPage(BookQuery(QString::fromUtf8(q))).total, 0) << q << " (in SQL)";
  };
  {
    SCOPED_TRACE("as found");
    nothingOfTheFormer(false);
    EXPECT_TRUE(dm->history(secret).empty());
  }
  {
    SCOPED_TRACE("edited here");
    dm->updateRequest(secret, request("새손님", "199512250930"), "새 메모", {});
    nothingOfTheFormer(true);
  }
  {
    SCOPED_TRACE("a consultation of their own");
    dm->addConsultation(secret, QDate(2026, 12, 1), "첫 방문");
    nothingOfTheFormer(true);
    EXPECT_EQ(dm->history(secret), (std::vector<Consultation>{{"2026-12-01", "첫 방문"}}));
  }
  EXPECT_EQ(sideRows(db, "MyungSikHistory", secret), 1);
  EXPECT_EQ(sideRows(db, "MyungSikContact", secret), 0);
}

// A program that knows nothing of them deletes a row with what it knows stands beside it (the
// revision row too), and the SEQ comes back: the contact and consultations it left count for no
// one, and are gone once the database is opened again.
TEST_F(RecordsTest, ConsultationsLeftWithoutTheirRevisionCountForNoOne) {
  const QString shared = dir.filePath("shared");
  QDir().mkpath(shared);
  rawSql(shared + "/DAON.s3db",
         {"create table MyungSik (NAME nvarchar(20), BIRTH char(12), SEQ integer primary key, "
          "YANGUM char(1), SEX char(1), YAJA char(1), JUNGJONG char(1), DOSI smallint, REG_DATE "
          "datetime)"});
  dm = std::make_unique<RecordStore>(shared);
  const QString db = dm->databasePath();
  const qint64 seq =
      dm->insertRequest(request("김비밀", "198010210700"), {}, {}, contact("010-9999-8888", ""));
  dm->addConsultation(seq, QDate(2026, 5, 1), "이혼 상담");
  rawSql(db, {QStringLiteral("delete from MyungSik where SEQ = %1").arg(seq),
              QStringLiteral("delete from MyungSikRevision where SEQ = %1").arg(seq),
              "insert into MyungSik (NAME,BIRTH,YANGUM,SEX,YAJA,JUNGJONG,DOSI) values "
              "('새손님','199512250930','0','0','0','0',0)"});
  ASSERT_EQ(dm->record(seq)->NAME, "새손님");
  EXPECT_TRUE(dm->record(seq)->phone.isEmpty());
  EXPECT_TRUE(dm->history(seq).empty());
  EXPECT_TRUE(dm->rowsWithExtras().front().history.empty());
  dm = std::make_unique<RecordStore>(shared);
  EXPECT_EQ(sideRows(db, "MyungSikHistory", seq), 0);
  EXPECT_EQ(sideRows(db, "MyungSikContact", seq), 0);
}

// A record file carries the contact and the consultations (version 3) and merges them with the
// row; a table without any is written as before, and older files read as they did.
TEST_F(RecordsTest, RecordFilesCarryContactsAndConsultations) {
  const qint64 plain = dm->insertRequest(request("보통", "199001011200"), "메모", {"단골"});
  const QByteArray version2 = dm->exportDocument();
  EXPECT_TRUE(version2.contains("version=\"2\""));
  EXPECT_FALSE(version2.contains("contact"));

  const qint64 seq = dm->insertRequest(request("연락", "198010210700"), {}, {},
                                       contact("+82 10-1234-5678", "hong@example.kr"));
  dm->addConsultation(seq, QDate(2026, 3, 1), "첫 상담 <이직> & \"결혼\"\r\n둘째 줄");
  dm->addConsultation(seq, QDate(2026, 3, 1), "같은 날");
  dm->addConsultation(seq, QDate(2026, 12, 1), "최근");
  const QByteArray doc = dm->exportDocument();
  EXPECT_TRUE(doc.contains("version=\"3\""));
  EXPECT_TRUE(doc.contains("<contact PHONE=\"+82 10-1234-5678\" EMAIL=\"hong@example.kr\"/>"));
  EXPECT_LT(doc.indexOf("최근"), doc.indexOf("같은 날")); // newest first

  const RecordRows read = readRecordDocument(doc, "t");
  ASSERT_EQ(read.size(), 2u);
  const RecordRow stored = *dm->record(seq);
  const auto it =
      std::find_if(read.begin(), read.end(), [](const RecordRow &r) { return r.NAME == "연락"; });
  ASSERT_NE(it, read.end());
  EXPECT_EQ(*it, stored);

  // Into an empty table: the rows get new SEQs, each with its own contact and history in order.
  QTemporaryDir other;
  RecordStore into(other.path());
  into.insertRequest(request("먼저 있던", "197001010000"));
  const MergeResult m = into.merge(read);
  EXPECT_EQ(m.added, 2);
  for (const RecordRow &r : into.rowsWithExtras()) {
    if (r.NAME == "연락") {
      EXPECT_EQ(r.phone, stored.phone);
      EXPECT_EQ(r.email, stored.email);
      EXPECT_EQ(r.history, stored.history);
      EXPECT_EQ(into.history(r.SEQ), stored.history);
    } else {
      EXPECT_TRUE(r.phone.isEmpty() && r.history.empty()) << r.NAME.toStdString();
    }
  }
  // Exported again, the document is the same but for the SEQs and row order.
  EXPECT_EQ(readRecordDocument(into.exportDocument(), "u").size(), 3u);

  // A row whose consultation may not be kept is refused, and names why.
  RecordRow bad = stored;
  bad.NAME = "나쁜";
  bad.history.push_back({"2026-13-01", "x"});
  const MergeResult refused = into.merge({bad});
  EXPECT_EQ(refused.refused, 1);
  EXPECT_TRUE(refused.problems.value(0).contains("상담 날짜"))
      << refused.problems.value(0).toStdString();

  // Deleting the contact and history brings the document back to version 2, byte for byte.
  EXPECT_TRUE(dm->deleteRow(seq));
  EXPECT_EQ(dm->exportDocument(), version2);
  EXPECT_TRUE(dm->deleteRow(plain));

  // A version 2 file still reads, without contacts.
  QFile v2(QStringLiteral(DAON_TEST_DATA "/records-v2.daon"));
  ASSERT_TRUE(v2.open(QIODevice::ReadOnly));
  const RecordRows old = readRecordDocument(v2.readAll(), "v2");
  ASSERT_FALSE(old.empty());
  for (const RecordRow &r : old) EXPECT_TRUE(r.phone.isEmpty() && r.history.empty());
  EXPECT_GT(dm->merge(old).added, 0);
}

TEST_F(RecordsTest, TheSearchFindsAPhoneOrAnEmail) {
  const qint64 a = dm->insertRequest(request("전화", "198010210700"), {}, {},
                                     contact("010-1234 5678", "Hong.Gil@Example.kr"));
  const qint64 b = dm->insertRequest(request("없음", "199001011200"));
  const std::vector<BookEntry> book = dm->book();
  // The web's pages narrow the same search in SQL: they must find the same rows.
  const auto paged = [&](const char *query, qint64 seq) {
    const BookPage page = dm->bookPage(BookQuery(QString::fromUtf8(query)));
    return std::any_of(page.rows.begin(), page.rows.end(), [&](const RecordRow &r) {
      return r.SEQ == seq && r.phone == "010-1234 5678";
    });
  };
  for (const char *q : {"010-1234-5678", "01012345678", "1234-5678", "-5678", "(010)1234",
                        "hong.gil", "example.KR", "전화 -5678"}) {
    EXPECT_TRUE(finds(book, q, a)) << q;
    EXPECT_TRUE(paged(q, a)) << q << " (in SQL)";
  }
  for (const char *q : {"010-9999", "5678", "nobody@", "1980 -9999"}) {
    EXPECT_FALSE(finds(book, q, a)) << q;
    EXPECT_FALSE(paged(q, a)) << q << " (in SQL)";
  }
  // A birth of four digits is the birth, not a phone's digits; a row without a contact is found
  // as before.
  EXPECT_TRUE(finds(book, "1980", a));
  EXPECT_TRUE(finds(book, "1990", b));
  EXPECT_FALSE(finds(book, "-5678", b));
}
