// The client book: edits, the search, and what stands beside a row (place, memo, tags, index,
// revision) when SEQs come back or rows change in place.
#include "tests/records_fixture.hpp"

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
// 김춘자 1980-10-21 07:00 (癸卯 丁卯 丙戌 庚申, hour first; 대운수 4, so her decades open 1983,
// 1993 …; exactly they start 1985-01-25), 이민호 1990-01-01 12:00, a man (甲午 丙寅 丙子 己巳;
// 대운수 8: 1997 …; exactly 1998-04-29), 박춘식 1980-03-05 09:00 (甲辰 丁丑 戊寅 庚申), and a row
// another program added (no index row until the book asks).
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
    LuckStartRule rule = LuckStartRule::Age;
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
      // The decades start by the rule the query is made with, as the chart frames them.
      {"대운전환:2027", {leeSeq, other}},
      {"대운전환:2023", {kim}},
      {"대운전환:2033", {kim}},
      {"대운전환:2028", {}},
      {"대운전환:2025", {}},
      {"대운전환:1982", {}},
      {"대운전환:2027", {}, LuckStartRule::Exact},
      {"대운전환:2028", {leeSeq, other}, LuckStartRule::Exact},
      {"대운전환:2025", {kim}, LuckStartRule::Exact},
      {"대운전환:2023", {}, LuckStartRule::Exact},
  };
  for (const auto &c : cases) {
    const BookQuery q(QString::fromUtf8(c.query), c.rule);
    std::vector<qint64> found;
    for (const BookEntry &e : book)
      if (q.matches(e)) found.push_back(e.row.SEQ);
    std::sort(found.begin(), found.end());
    std::vector<qint64> expected = c.seqs;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected) << c.query << " " << luckStartRuleName(c.rule);
    // The same rows when the statement narrows the search in SQL (what the web list pages).
    const BookPage page = dm->bookPage(q);
    std::vector<qint64> paged;
    for (const RecordRow &r : page.rows) paged.push_back(r.SEQ);
    std::sort(paged.begin(), paged.end());
    EXPECT_EQ(paged, expected) << c.query << " (in SQL)";
    EXPECT_EQ(page.total, static_cast<qint64>(expected.size())) << c.query;
  }
  // Pages of a search and of the list, in the list's order, with the count of every match.
  const BookPage second =
      dm->bookPage(BookQuery(QStringLiteral("#단골")), {}, RecordOrder::Name, 1, 1);
  EXPECT_EQ(second.total, 2);
  ASSERT_EQ(second.rows.size(), 1u);
  EXPECT_EQ(second.rows[0].SEQ, park); // 김춘자, then 박춘식
  EXPECT_EQ(second.rows[0].tags, QStringList{"단골"});
  const BookPage byBirth = dm->bookPage(BookQuery({}), {}, RecordOrder::Birth, 0, 2);
  EXPECT_EQ(byBirth.total, 4);
  ASSERT_EQ(byBirth.rows.size(), 2u);
  EXPECT_EQ(byBirth.rows[0].SEQ, park);
  EXPECT_EQ(byBirth.rows[1].SEQ, kim);
  EXPECT_EQ(byBirth.rows[1].memo, "첫 상담\n재방문 예정");
  const BookPage prefixed = dm->bookPage(BookQuery({}), QStringLiteral("OTHER"), RecordOrder::Name);
  ASSERT_EQ(prefixed.rows.size(), 1u);
  EXPECT_EQ(prefixed.rows[0].SEQ, other);
  EXPECT_EQ(dm->bookPage(BookQuery({}), {}, RecordOrder::Name, 10, 5).rows.size(), 0u);
  // The day of the turn: exactly her day; by 대운수 the decade opens with its year.
  const auto entry =
      std::find_if(book.begin(), book.end(), [&](const BookEntry &e) { return e.row.SEQ == kim; });
  EXPECT_EQ(BookQuery(QStringLiteral("대운전환:2025"), LuckStartRule::Exact).luckTurn(*entry),
            QDate(2025, 1, 25));
  EXPECT_EQ(BookQuery(QStringLiteral("대운전환:2023")).luckTurn(*entry), QDate(2023, 1, 1));
  EXPECT_TRUE(BookQuery(QStringLiteral("  ")).empty());
  // The index is computed once: asking again computes nothing; a new engine revision would.
  EXPECT_EQ(dm->ensureIndex(), 0);
  rawSql(dm->databasePath(), {"update MyungSikIndexInfo set VALUE='engine 0'"});
  EXPECT_EQ(dm->ensureIndex(), 4);
}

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
    for (const char *word : {"#비밀", "이혼", "York"})
      EXPECT_EQ(dm->bookPage(BookQuery(QString::fromUtf8(word))).total, 0) << word;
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
