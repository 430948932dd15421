#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ganji/ganji.hpp"

using namespace daon;

namespace {
const std::string kMetal = "\xEF\xA4\x8A";     // U+F90A
const std::string kLookAlike = "\xE9\x87\x91"; // U+91D1, never used
const std::string kMetal3 = "3" + kMetal;
const std::string kMetal4 = "4" + kMetal;
} // namespace

TEST(Ganji, PairTableAndLookups) {
  EXPECT_EQ(getGanjiNo("甲子"), 0);
  EXPECT_EQ(getGanjiNo("甲戌"), 10);
  EXPECT_EQ(getGanjiNo("丙午"), 42);
  EXPECT_EQ(getGanjiNo("癸亥"), 59);
  for (int n = 0; n < 60; ++n) EXPECT_EQ(getGanjiNo(arrGanji(n)), n);
  EXPECT_EQ(getOhang("甲子"), "");
  EXPECT_EQ(getOhang("庚"), kMetal);
  EXPECT_EQ(getOhang("酉"), kMetal);
  EXPECT_NE(getOhang("庚"), kLookAlike);

  struct Case {
    const char *text, *element;
    int emyang, emyangO;
  };
  const Case cases[] = {{"子", "水", 0, 1}, {"巳", "火", 1, 0}, {"午", "火", 0, 1},
                        {"亥", "水", 1, 0}, {"辰", "土", 1, 1}, {"戊", "土", 1, 1},
                        {"己", "土", 0, 0}, {"x", "", 0, 0}};
  for (const auto &c : cases) {
    const GanjiChar g(c.text);
    EXPECT_EQ(g.OhangV, c.element) << c.text;
    EXPECT_EQ(g.polarity, c.emyang) << c.text;
    EXPECT_EQ(g.displayPolarity, c.emyangO) << c.text;
  }
  EXPECT_EQ(Tji("卯").jijanggan, "甲 乙");
  const Tganji p("庚辰");
  EXPECT_EQ(p.StrGanji, "庚辰");
  EXPECT_EQ(p.gan.OhangV, kMetal);
  EXPECT_EQ(p.ji.OhangV, "土");
  EXPECT_EQ(p.ji.jijanggan, "乙癸戊");
  EXPECT_EQ(p.gan.jumsu, 0);
  EXPECT_TRUE(p.gan.sipsinV.empty() && p.ji.unsungV.empty() && p.sinsal.empty());
  EXPECT_EQ(getOhangStyle(p.gan), "mr4Label");
  EXPECT_EQ(getOhangStyle(Tgan("?")), "");
  const Tganji one("甲");
  EXPECT_EQ(one.ji.jaV, "");
  EXPECT_EQ(one.ji.OhangV, "");
}

TEST(Ganji, TenGods) {
  const Tgan gap("甲");
  const char *stems[] = {"비견", "겁재", "식신", "상관", "편재",
                         "정재", "편관", "정관", "편인", "정인"};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(gap.getSipsin(Tgan(arrGan[i])), stems[i]) << i;
  const char *branches[] = {"정인", "정재", "비견", "겁재", "편재", "식신",
                            "상관", "정재", "편관", "정관", "편재", "편인"};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(gap.getSipsin(Tji(arrJi[i])), branches[i]) << i;
  EXPECT_EQ(Tgan("癸").getSipsin(Tji("午")), "편재");
  EXPECT_EQ(Tgan("丙").getSipsin(Tji("午")), "겁재");
  EXPECT_EQ(Tgan("丙").getSipsin(Tji("巳")), "비견");
}

TEST(Ganji, TwelveStagesBothMethods) {
  // Rows of the 연해자평식 table, stages at 子 丑 寅 ... 亥.
  const char *rows[10][12] = {
      {"목욕", "관대", "건록", "제왕", "쇠", "병", "사", "묘", "절", "태", "양", "장생"},
      {"병", "쇠", "제왕", "건록", "관대", "목욕", "장생", "양", "태", "절", "묘", "사"},
      {"태", "양", "장생", "목욕", "관대", "건록", "제왕", "쇠", "병", "사", "묘", "절"},
      {"절", "묘", "사", "병", "쇠", "제왕", "건록", "관대", "목욕", "장생", "양", "태"},
      {"태", "양", "장생", "목욕", "관대", "건록", "제왕", "쇠", "병", "사", "묘", "절"},
      {"절", "묘", "사", "병", "쇠", "제왕", "건록", "관대", "목욕", "장생", "양", "태"},
      {"사", "묘", "절", "태", "양", "장생", "목욕", "관대", "건록", "제왕", "쇠", "병"},
      {"장생", "양", "태", "절", "묘", "사", "병", "쇠", "제왕", "건록", "관대", "목욕"},
      {"제왕", "쇠", "병", "사", "묘", "절", "태", "양", "장생", "목욕", "관대", "건록"},
      {"건록", "관대", "목욕", "장생", "양", "태", "절", "묘", "사", "병", "쇠", "제왕"}};
  for (int s = 0; s < 10; ++s)
    for (int b = 0; b < 12; ++b) {
      const Tgan day(arrGan[s]);
      const Tji branch(arrJi[b]);
      EXPECT_EQ(unsungLabel(day.getUnsung(branch, StageMethod::Yeonhae)), rows[s][b]) << s << b;
      // Method 1 changes only 戊 and 己, which then follow 壬 and 癸.
      const int as = s == 4 ? 8 : s == 5 ? 9 : s;
      EXPECT_EQ(unsungLabel(day.getUnsung(branch, StageMethod::Myeongri)), rows[as][b]) << s << b;
    }
}

namespace {
RelationList hapAfter(const char *a, std::vector<const char *> others) {
  Tji x(a);
  for (auto o : others) x.chkJiHap(Tji(o));
  return x.Hap;
}
} // namespace

TEST(Ganji, StemRelations) {
  Tgan gap("甲"), gi("己");
  gap.chkGanHap(gi);
  EXPECT_EQ(gap.Hap, LabelList{"土"});
  EXPECT_TRUE(gi.Hap.empty());
  Tgan eul("乙");
  eul.chkGanHap(Tgan("庚"));
  EXPECT_EQ(eul.Hap, LabelList{kMetal});
  Tgan a("甲"), b("戊");
  a.chkGanHap(b);
  b.chkGanHap(a);
  EXPECT_EQ(a.Chung, LabelList{"戊"});
  EXPECT_EQ(b.Chung, LabelList{"甲"});
  Tgan c("甲");
  c.chkGanHap(Tgan("甲"));
  c.chkGanHap(Tgan("辛"));
  EXPECT_TRUE(c.Hap.empty() && c.Chung.empty());
}

TEST(Ganji, BranchRelations) {
  struct Case {
    const char *own;
    std::vector<const char *> others;
    LabelList hap;
  };
  const Case cases[] = {
      {"子", {"丑"}, {"4水", "土"}},
      {"午", {"未"}, {"4火", "火"}},
      {"寅", {"午"}, {"3火"}},
      {"午", {"戌"}, {"3火"}},
      {"寅", {"戌"}, {}},
      {"寅", {"辰"}, {}},
      {"寅", {"卯"}, {"4木"}},
      {"寅", {"午", "午"}, {"3火"}},
      {"子", {"丑", "丑"}, {"4水", "土", "土"}},
      {"寅", {"未"}, {"암"}},
      {"寅", {"丑"}, {"암"}},
      {"寅", {"亥"}, {"木"}},
      {"辰", {"酉"}, {kMetal}},
      {"酉", {"巳"}, {kMetal3}},
      {"申", {"酉"}, {kMetal4}},
  };
  for (const auto &c : cases) EXPECT_EQ(hapAfter(c.own, c.others), c.hap) << c.own;
  Tji in("寅");
  in.chkJiHap(Tji("申"));
  EXPECT_EQ(in.Chung, LabelList{"申"});
}

TEST(Ganji, HiddenStemBranchCombination) {
  Tgan jeong("丁");
  Tji hae("亥");
  jeong.chkAmHap(hae, 3);
  jeong.chkAmHap(hae, 3);
  EXPECT_EQ(jeong.Hap, LabelList{"암"});
  EXPECT_EQ(hae.Hap, LabelList{"암"});

  Tgan gap("甲");
  Tji o("午");
  gap.Hap = {"土", "3火"};
  o.Hap = {"火", "4火"};
  gap.chkAmHap(o, 3);
  EXPECT_EQ(gap.Hap, (LabelList{"3火", "土"}));
  EXPECT_EQ(o.Hap, (LabelList{"4火", "火"}));

  Tji already("亥");
  already.Hap = {"암"};
  Tgan(jeong).chkAmHap(already, 2);
  EXPECT_EQ(already.Hap, LabelList{"암"});

  for (int side : {0, 1, 2, 3}) {
    Tgan im("壬");
    Tji ou("午");
    im.chkAmHap(ou, static_cast<int16_t>(side));
    EXPECT_EQ(im.Hap.contains("암"), side == 1 || side == 3) << side;
    EXPECT_EQ(ou.Hap.contains("암"), side == 2 || side == 3) << side;
  }
}

TEST(Ganji, PairPredicates) {
  EXPECT_TRUE(isGwimun("酉子"));
  EXPECT_FALSE(isGwimun("子午"));
  EXPECT_TRUE(isBaekho("壬戌"));
  EXPECT_FALSE(isGoegang("壬戌"));
  EXPECT_TRUE(isGoegang("戊戌"));
  EXPECT_FALSE(isGoegang("戊辰"));
  EXPECT_TRUE(isBaekho("戊辰"));
}

TEST(Ganji, LabelSortIsCodePointOrder) {
  LabelList l = {"천을", "공망", "4木", "3火", "문창", "귀문"};
  l.sort();
  EXPECT_EQ(l, (LabelList{"3火", "4木", "공망", "귀문", "문창", "천을"}));
}
