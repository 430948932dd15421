// 궁합 laid out for a counsellor: the relations of two charts grouped by what they bear on, each
// listed once, the summary's two counts and its sentence, the text and the JSON.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <bit>

#include "ganji/match.hpp"

using namespace daon;

namespace {

ChartRequest requestOf(const std::string &name, const std::string &birth, int sex) {
  ChartRequest r;
  r.Name = name;
  r.Birth = birth;
  r.Sex = static_cast<int16_t>(sex);
  return r;
}

struct Pair {
  ValidRequest a, b;
  Tpalja ca, cb;
  MatchReading m;
  MatchSummary s;
  Pair(const ChartRequest &ra, const ChartRequest &rb, int32_t year)
      : a(validateRequest(ra)), b(validateRequest(rb)), ca(makePalja(a)), cb(makePalja(b)),
        m(matchOf(ca, cb)), s(summarizeMatch(ca, cb, m, year)) {}
};

// "group kind chars pairs": one item as a line.
std::vector<std::string> itemsOf(const MatchSummary &s) {
  static const char *kGroup[] = {"일간", "일지", "띠", "대운", "그밖"};
  static const char *kPos[] = {"시", "일", "월", "연"};
  std::vector<std::string> out;
  for (const MatchItem &it : s) {
    std::string line = std::string(kGroup[static_cast<int>(it.group)]) + " " +
                       std::string(relationKindName(it.kind)) + " " + matchItemChars(it);
    for (int a = 0; a < 4; ++a)
      for (int b = 0; b < 4; ++b)
        if (it.pairs & (1u << (4 * a + b))) line += std::string(" ") + kPos[a] + kPos[b];
    out.push_back(line);
  }
  return out;
}

} // namespace

// The pair of the flat list's own test: A 1990-01-01 12:00, a man (甲午 丙寅 丙子 己巳); B
// 1980-10-21 07:00, a woman (癸卯 丁卯 丙戌 庚申). Their sixteen relations, grouped: the day
// masters 丙 and 丁 neither combine nor clash, the spouse palaces 寅 and 卯 neither; the 띠 巳 and
// 申 are 육합, 형 and 파. The rest: 丙庚 충 holds at two pairs (A's day and month stems are both
// 丙) and 午卯 파 at two (B's hour and day branches are both 卯), so thirteen relations are ten
// items. In 2026 A (decades from 8) is in his 癸酉 decade (28), B (from 4) in her 辛巳 (44): 酉
// and 巳 are two of 巳酉丑 with its middle, a 반합 of metal; 癸 and 辛 neither combine nor clash.
TEST(MatchSummary, AHandWorkedPairGroupedAndEachRelationOnce) {
  const Pair p(requestOf("A", "199001011200", 1), requestOf("B", "198010210700", 0), 2026);
  ASSERT_EQ(p.ca.paljaV(), "甲午丙寅丙子己巳");
  ASSERT_EQ(p.cb.paljaV(), "癸卯丁卯丙戌庚申");
  EXPECT_EQ(
      itemsOf(p.s),
      (std::vector<std::string>{
          "띠 육합 巳申 연연", "띠 형 巳申 연연", "띠 파 巳申 연연", "대운 반합 酉巳",
          "그밖 천간충 甲庚 시연", "그밖 천간충 丙庚 일연 월연", "그밖 천간충 己癸 연시",
          "그밖 파 午卯 시시 시일", "그밖 삼합 午戌 시월", "그밖 충 寅申 일연", "그밖 형 寅申 일연",
          "그밖 형 子卯 월시 월일", "그밖 반합 子申 월연", "그밖 원진 巳戌 연월"}));
  // Every relation of the flat list stands at exactly one pair of exactly one item.
  int pairs = 0;
  for (const MatchItem &it : p.s)
    if (it.group != MatchGroup::Decades) pairs += std::popcount(it.pairs);
  EXPECT_EQ(pairs, static_cast<int>(p.m.count));

  // The decades of 2026: each chart's, and their relations by the same rules.
  for (const auto &[c, d] : {std::pair{&p.ca, p.s.decadeA}, std::pair{&p.cb, p.s.decadeB}}) {
    const CurrentLuck now = currentLuckOf(*c, 2026);
    ASSERT_GE(now.decade, 0);
    EXPECT_EQ(d.decade, now.decade);
    EXPECT_EQ(d.ganji, ganjiIndexOf(c->Daeun()[static_cast<size_t>(now.decade)]));
  }
  EXPECT_EQ(arrGanji(p.s.decadeA.ganji), "癸酉");
  EXPECT_EQ(p.s.decadeA.startAge, 28);
  EXPECT_EQ(arrGanji(p.s.decadeB.ganji), "辛巳");
  EXPECT_EQ(p.s.decadeB.startAge, 44);

  // The summary: harmony = the 띠's 육합 and A's missing 금 that B supplies; tension = the 띠's 형
  // (파 is listed, not counted; the other pillars are not counted).
  EXPECT_EQ(p.s.harmony, 2);
  EXPECT_EQ(p.s.tension, 1);
  EXPECT_EQ(matchVerdict(p.s), "조화가 긴장보다 많은 궁합입니다.");
}

// The day masters and spouse palaces of hand-worked pairs: 1984-03-31 is a 甲子 day, 1984-04-25 a
// 己丑 day (甲己 합, 子丑 육합), 1984-04-06 a 庚午 day (甲庚 충, 子午 충); each is counted. The
// summary's sentence follows its two counts (docs/readings.md, 궁합).
TEST(MatchSummary, TheCountsAndTheirSentence) {
  auto firstGroups = [](const MatchSummary &s) {
    std::vector<std::string> out;
    for (const std::string &line : itemsOf(s))
      if (line.rfind("일간", 0) == 0 || line.rfind("일지", 0) == 0) out.push_back(line);
    return out;
  };
  const Pair hap(requestOf("A", "198403311200", 1), requestOf("B", "198404251200", 0), 2026);
  ASSERT_EQ(hap.ca.ArrStrganji(Position::Day), "甲子");
  ASSERT_EQ(hap.cb.ArrStrganji(Position::Day), "己丑");
  EXPECT_EQ(firstGroups(hap.s),
            (std::vector<std::string>{"일간 천간합 甲己 일일", "일지 육합 子丑 일일"}));
  const Pair chung(requestOf("A", "198403311200", 1), requestOf("B", "198404061200", 0), 2026);
  ASSERT_EQ(chung.cb.ArrStrganji(Position::Day), "庚午");
  EXPECT_EQ(firstGroups(chung.s),
            (std::vector<std::string>{"일간 천간충 甲庚 일일", "일지 충 子午 일일"}));
  // Counted by hand: 甲己 합, 子丑 육합, A's missing 토 that B holds four times, and B's single
  // 목, 화 and 수 that A holds at least twice: 6, nothing against. 甲庚 충 and 子午 충 against
  // A's 토 from B and B's 목 from A: 2 and 2.
  EXPECT_EQ(std::make_pair(hap.s.harmony, hap.s.tension), std::make_pair(6, 0));
  EXPECT_EQ(matchVerdict(hap.s), "조화가 긴장보다 많은 궁합입니다.");
  EXPECT_EQ(std::make_pair(chung.s.harmony, chung.s.tension), std::make_pair(2, 2));
  EXPECT_EQ(matchVerdict(chung.s), "조화와 긴장이 엇비슷한 궁합입니다.");

  // The sentence is the comparison of the two counts.
  MatchSummary s;
  const std::pair<std::pair<int, int>, std::string_view> sentences[] = {
      {{3, 1}, "조화가 긴장보다 많은 궁합입니다."},
      {{1, 3}, "긴장이 조화보다 많은 궁합입니다."},
      {{2, 2}, "조화와 긴장이 엇비슷한 궁합입니다."},
      {{0, 0}, "일간·배우자궁·띠 사이에 합도 충도 없고, 서로 채워 주는 오행도 없습니다."}};
  for (const auto &[counts, sentence] : sentences) {
    s.harmony = counts.first;
    s.tension = counts.second;
    EXPECT_EQ(matchVerdict(s), sentence);
  }
}

// The text: the two charts side by side with their positions named, the groups in order, each
// relation once (午卯 파 one line with both pairs), the summary last. The JSON: every key the flat
// reading had, and "summary".
TEST(MatchSummary, TheTextAndTheJson) {
  const Pair p(requestOf("홍길동", "199001011200", 1), requestOf("김영희", "198010210700", 0),
               2026);
  const std::string text = matchSummaryText(p.a.request(), p.ca, p.b.request(), p.cb, p.m, p.s);
  const std::vector<std::string> expected = {
      "A 홍길동(남) 1990-01-01 12:00 (양)\n",
      "B 김영희(여) 1980-10-21 07:00 (양)\n",
      "      A                   B\n"
      "      시  일  월  연      시  일  월  연\n"
      "천간  甲  丙  丙  己      癸  丁  丙  庚\n"
      "지지  午  寅  子  巳      卯  卯  戌  申\n",
      "일간 (천간합·충)\n  A 丙 · B 丁: 없음\n  A에게 B는 겁재, B에게 A는 겁재\n",
      "배우자궁 (일지 합·충·형·원진)\n  A 寅 · B 卯: 없음\n",
      "띠 (연지)\n  A 巳 · B 申: 육합(수), 형, 파\n",
      "  A의 약한 오행을 B가 채움: 금\n",
      "지금의 대운 (2026년)\n  A 癸酉 대운(28세부터) · B 辛巳 대운(44세부터): 반합(금)\n",
      "그 밖의 관계\n",
      "  천간충 丙庚: A일·B연, A월·B연\n",
      "  파 午卯: A시·B시, A시·B일\n",
      "요약: 조화 2 · 긴장 1\n  조화가 긴장보다 많은 궁합입니다.\n",
  };
  size_t at = 0;
  for (const std::string &part : expected) {
    const size_t found = text.find(part, at);
    EXPECT_NE(found, std::string::npos) << part << "\n--- in ---\n" << text;
    if (found != std::string::npos) at = found + part.size();
  }
  size_t lines = 0;
  for (size_t i = text.find("午卯"); i != std::string::npos; i = text.find("午卯", i + 1)) ++lines;
  EXPECT_EQ(lines, 1u);

  const auto j =
      nlohmann::json::parse(matchJson(p.a.request(), p.ca, p.b.request(), p.cb, p.m, p.s));
  const auto flat = nlohmann::json::parse(matchJson(p.a.request(), p.ca, p.b.request(), p.cb, p.m));
  for (const auto &[key, value] : flat.items()) EXPECT_EQ(j[key], value) << key;
  const auto &s = j["summary"];
  EXPECT_EQ(s["harmony"], 2);
  EXPECT_EQ(s["tension"], 1);
  EXPECT_EQ(s["verdict"], "조화가 긴장보다 많은 궁합입니다.");
  EXPECT_EQ(s["dayMasters"]["a"], "丙");
  EXPECT_TRUE(s["dayMasters"]["relations"].empty());
  EXPECT_EQ(s["yearBranches"]["relations"].size(), 3u);
  EXPECT_EQ(s["yearBranches"]["relations"][0],
            nlohmann::json::parse(R"({"kind":"육합","chars":"巳申","makes":"수",)"
                                  R"("pairs":[["year","year"]]})"));
  EXPECT_EQ(s["elements"]["aFromB"], nlohmann::json::array({"금"}));
  EXPECT_EQ(s["others"].size(), 10u);
  EXPECT_EQ(s["decades"]["a"]["decade"], p.s.decadeA.decade);
  EXPECT_EQ(s["year"], 2026);
}

// A chart without its hour takes part with three pillars: nothing joins its hour, and the text
// says so where its hour would stand.
TEST(MatchSummary, AChartWithoutItsHour) {
  const Pair p(requestOf("A", "19900101", 1), requestOf("B", "198010210700", 0), 2026);
  for (const MatchRelation &r : p.m) EXPECT_NE(r.a, 0);
  for (const MatchItem &it : p.s) EXPECT_EQ(it.pairs & 0xF, 0); // no pair from A's hour
  const std::string text = matchSummaryText(p.a.request(), p.ca, p.b.request(), p.cb, p.m, p.s);
  EXPECT_NE(text.find("A A(남) 1990-01-01 시간 모름 (양)"), std::string::npos) << text;
  EXPECT_NE(text.find("천간  －  丙  丙  己"), std::string::npos) << text;
  EXPECT_NE(text.find("A: 시간 모름 (시주 없이 세 기둥)"), std::string::npos) << text;
  const auto j =
      nlohmann::json::parse(matchJson(p.a.request(), p.ca, p.b.request(), p.cb, p.m, p.s));
  EXPECT_EQ(j["a"]["hourKnown"], false);
  EXPECT_FALSE(j["b"].contains("hourKnown"));
}
