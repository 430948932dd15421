#include <gtest/gtest.h>

#include <algorithm>

#include "tests/cli_run.hpp"

namespace {
CliRun run(const std::vector<std::string> &args) {
  return runDaon(args);
}
} // namespace

TEST(Cli, CalendarCommands) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"to-lunar", "2000", "1", "1"}, "1999 11 25 0\n"},
      {{"to-lunar", "2023", "3", "22"}, "2023 2 1 1\n"},
      {{"to-lunar", "2098", "1", "1"}, "2097 11 29 0\n"},
      {{"to-solar", "2023", "2", "1", "1"}, "2023 3 22\n"},
      {{"to-solar", "2099", "3", "1", "1"}, "2099 4 21\n"},
      {{"pillars", "2000", "1", "1", "12", "0"},
       "己卯 丙子 戊午 戊午\n20:1999-12-07 22:35 21:1999-12-22 16:30 22:2000-01-06 09:48\n"},
      {{"pillars", "1996", "2", "4", "22", "7"},
       "乙亥 己丑 辛未 己亥\n22:1996-01-06 10:32 23:1996-01-21 03:52 24:1996-02-04 22:08\n"},
      {{"adjust", "1950", "7", "1", "12", "0"},
       "1950-07-01 10:30 -90\n서머타임 적용 -60분\n동경135 기준 적용 -30분\n"},
      {{"adjust", "1954", "3", "22", "0", "0"}, "1954-03-22 00:00 0\n"},
  };
  for (const auto &c : cases) {
    const CliRun r = run(c.args);
    EXPECT_EQ(r.code, 0) << c.args[0] << ' ' << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[0];
    EXPECT_EQ(r.err, "");
  }
  // Year 0 and negative years are valid for the calendar commands.
  EXPECT_EQ(run({"pillars", "0", "3", "1", "0", "0"}).code, 0);
  EXPECT_EQ(run({"to-lunar", "-100", "2", "28"}).code, 0);
}

TEST(Cli, ToSolarWithoutResultFailsClearly) {
  const CliRun r = run({"to-solar", "2910", "10", "1", "0"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("no solar date"), std::string::npos);
}

TEST(Cli, BadArgumentsExitTwoWithOneLine) {
  const std::vector<std::vector<std::string>> bad = {
      {"to-lunar"},
      {"to-lunar", "2000", "1"},
      {"to-lunar", "2000", "13", "1"},
      {"to-lunar", "2000", "x", "1"},
      {"to-lunar", "2000", "1", "1.5"},
      {"to-lunar", "2023", "2", "29"},
      {"to-lunar", "2000", "1", "1", "9"},
      {"to-lunar", "99999999999999999999", "1", "1"},
      {"to-solar", "2000", "1", "31", "0"},
      {"to-solar", "2000", "1", "1", "2"},
      {"pillars", "2000", "1", "1", "24", "0"},
      {"pillars", "2000", "1", "1", "12", "60"},
      {"pillars", "2000", "1", "0", "12", "0"},
      {"adjust", "0", "1", "1", "0", "0"},
      {"adjust", "2000", "1", "1", "-1", "0"},
      {"frobnicate"},
  };
  for (const auto &args : bad) {
    const CliRun r = run(args);
    EXPECT_EQ(r.code, 2) << args[0] << ' ' << args.size();
    EXPECT_EQ(r.out, "");
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
}

TEST(Cli, HelpDescribesEveryCommand) {
  const CliRun top = run({"--help"});
  EXPECT_EQ(top.code, 0);
  for (const char *cmd : {"to-lunar", "to-solar", "pillars", "adjust"}) {
    EXPECT_NE(top.out.find(cmd), std::string::npos) << cmd;
    const CliRun one = run({cmd, "--help"});
    EXPECT_EQ(one.code, 0);
    EXPECT_EQ(one.out.rfind("Usage: daon ", 0), 0u) << cmd;
  }
}

// The calendar commands under either sky, and the month page.
TEST(Cli, SkyChoiceOnTheCalendarCommands) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"pillars", "2024", "2", "4", "17", "26", "--sky", "precise"},
       "癸卯 乙丑 戊戌 辛酉\n22:2024-01-06 05:49 23:2024-01-20 23:07 24:2024-02-04 17:27\n"},
      {{"pillars", "--sky=precise", "2024", "2", "4", "17", "27"},
       "甲辰 丙寅 戊戌 辛酉\n0:2024-02-04 17:27 1:2024-02-19 13:13 2:2024-03-05 11:22\n"},
      {{"pillars", "2024", "2", "4", "17", "27", "--sky", "mean"},
       "甲辰 丙寅 戊戌 辛酉\n0:2024-02-04 17:00 1:2024-02-19 12:55 2:2024-03-05 11:03\n"},
      {{"to-lunar", "2033", "12", "22", "--sky", "precise"}, "2033 11 1 1\n"},
      {{"to-lunar", "2033", "12", "22"}, "2033 11 1 0\n"},
      {{"to-solar", "2033", "11", "1", "1", "--sky", "precise"}, "2033 12 22\n"},
  };
  for (const auto &c : cases) {
    const CliRun r = run(c.args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[0];
  }
  for (const auto &bad : std::vector<std::vector<std::string>>{
           {"to-lunar", "1500", "1", "1", "--sky", "precise"},
           {"pillars", "2000", "1", "1", "0", "0", "--sky", "exact"},
           {"pillars", "2000", "1", "1", "0", "0", "--sky"},
           {"calendar", "1599", "12", "--sky", "precise"},
           {"calendar", "1000", "1"},
           {"calendar", "2026", "13"},
           {"calendar", "2026"},
           {"calendar", "2026", "1", "--format", "xml"}}) {
    const CliRun r = run(bad);
    EXPECT_EQ(r.code, 2) << bad[0] << " " << bad[1];
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
  EXPECT_EQ(run({"pillars", "1500", "1", "1", "0", "0", "--sky", "precise"}).err,
            "daon: pillars: year must be 1600..2400 under --sky precise\n");
}

TEST(Cli, CalendarMonthPage) {
  const CliRun j = run({"calendar", "2026", "2", "--format", "json"});
  ASSERT_EQ(j.code, 0) << j.err;
  // The exact shape tools read: keys in this order, one entry a day, the month's terms.
  EXPECT_EQ(
      j.out.rfind("{\"year\":2026,\"month\":2,\"sky\":\"mean\",\"days\":[{\"date\":\"2026-02-01\","
                  "\"weekday\":0,\"lunar\":{\"year\":2025,\"month\":12,\"day\":14,\"leap\":false},"
                  "\"pillars\":{\"year\":\"乙巳\",\"month\":\"己丑\",\"day\":\"丙午\"}},{\"date\":"
                  "\"2026-02-02\"",
                  0),
      0u);
  EXPECT_NE(j.out.find("\"terms\":[{\"index\":0,\"name\":\"입춘\",\"moment\":\"2026-02-04 04:38\"},"
                       "{\"index\":1,\"name\":\"우수\",\"moment\":\"2026-02-19 00:33\"}]}"),
            std::string::npos);
  EXPECT_EQ(std::count(j.out.begin(), j.out.end(), '\n'), 1);
  const CliRun p = run({"calendar", "2026", "2", "--sky", "precise", "--format=json"});
  EXPECT_NE(p.out.find("\"sky\":\"precise\""), std::string::npos);
  EXPECT_NE(p.out.find("\"moment\":\"2026-02-04 05:02\""), std::string::npos);
  // A leap month is marked in the text page; the 입춘 day names the term and its time.
  const CliRun t = run({"calendar", "2023", "3", "--sky", "precise"});
  EXPECT_NE(t.out.find("2023-03-22 수  음 윤2023.02.01"), std::string::npos) << t.out;
  const CliRun f = run({"calendar", "2026", "2"});
  EXPECT_NE(f.out.find("2026-02-04 수  음   2025.12.17  丙午 庚寅 己酉  입춘 04:38\n"),
            std::string::npos)
      << f.out;
  EXPECT_EQ(std::count(f.out.begin(), f.out.end(), '\n'), 29); // heading and 28 days
}

// A lunar date that does not exist is refused with the reason; on a day where the month table and
// the official calendar part, a conversion says what the other gives (on stderr, exit 0).
TEST(Cli, LunarDatesThatDoNotExistAndWhereTheSourcesPart) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {{"to-solar", "2023", "3", "15", "1"},
       1,
       "",
       "daon: to-solar: lunar 2023 has no leap month 3 (윤3월): 2023 has 윤2월\n"},
      {{"to-solar", "1975", "8", "15", "1"},
       1,
       "",
       "daon: to-solar: lunar 1975 has no leap month 8 (윤8월): 1975 has none; the nearest is "
       "1976 윤8월\n"},
      {{"to-solar", "2023", "6", "30", "0"},
       1,
       "",
       "daon: to-solar: lunar 2023-06-30 does not exist: month 6 of 2023 has 29 days\n"},
      {{"to-solar", "1975", "8", "15", "1", "--lunar", "official"},
       1,
       "",
       "daon: to-solar: lunar 1975 has no leap month 8 (윤8월): 1975 has none; the nearest is "
       "1976 윤8월\n"},
      {{"to-solar", "1976", "8", "15", "1"}, 0, "1976 10 8\n", ""},
      {{"to-solar", "1990", "9", "2", "0"},
       0,
       "1990 10 19\n",
       "daon: to-solar: the official calendar puts lunar 1990-09-02 on 1990-10-20 and makes "
       "1990-10-19 lunar 1990-09-01 (--lunar official)\n"},
      {{"to-solar", "1990", "9", "2", "0", "--lunar", "official"},
       0,
       "1990 10 20\n",
       "daon: to-solar: the month table puts lunar 1990-09-02 on 1990-10-19 and makes 1990-10-20 "
       "lunar 1990-09-03 (--lunar table)\n"},
      {{"to-solar", "2033", "7", "1", "1"},
       0,
       "2033 8 25\n",
       "daon: to-solar: the official calendar has no lunar 윤2033-07-01 and makes 2033-08-25 lunar "
       "2033-08-01 (--lunar official)\n"},
      {{"to-solar", "2033", "11", "1", "1", "--lunar=official"},
       0,
       "2033 12 22\n",
       "daon: to-solar: the month table has no lunar 윤2033-11-01 and makes 2033-12-22 lunar "
       "2033-11-01 (--lunar table)\n"},
      {{"to-lunar", "1990", "10", "17"}, 0, "1990 8 29 0\n", ""},
      {{"to-lunar", "1990", "10", "18"},
       0,
       "1990 9 1 0\n",
       "daon: to-lunar: the official calendar makes 1990-10-18 lunar 1990-08-30 (--lunar "
       "official)\n"},
      {{"to-lunar", "1990", "10", "20", "--lunar", "official"},
       0,
       "1990 9 2 0\n",
       "daon: to-lunar: the month table makes 1990-10-20 lunar 1990-09-03 (--lunar table)\n"},
      {{"to-lunar", "2034", "1", "19", "--lunar", "official"},
       0,
       "2033 11 29 1\n",
       "daon: to-lunar: the month table makes 2034-01-19 lunar 2033-11-29 (--lunar table)\n"},
      {{"to-lunar", "2034", "1", "20", "--lunar", "official"}, 0, "2033 12 1 0\n", ""},
      {{"to-lunar", "2036", "12", "17", "--sky", "precise", "--lunar", "table"},
       0,
       "2036 11 1 0\n",
       "daon: to-lunar: the official calendar makes 2036-12-17 lunar 2036-10-30 (--lunar "
       "official)\n"},
      {{"to-lunar", "2043", "1", "10", "--sky", "precise"},
       0,
       "2042 11 30 0\n",
       "daon: to-lunar: the month table makes 2043-01-10 lunar 2042-11-29 (--lunar table)\n"},
      {{"to-lunar", "1500", "1", "1", "--lunar", "official"},
       2,
       "",
       "daon: to-lunar: year must be 1600..2400 under --sky mean --lunar official\n"},
      {{"to-lunar", "2000", "1", "1", "--lunar", "kasi"},
       2,
       "",
       "daon: to-lunar: --lunar must be table or official\n"},
  };
  for (const auto &c : cases) {
    const CliRun r = run(c.args);
    std::string line;
    for (const auto &a : c.args) line += a + ' ';
    EXPECT_EQ(r.code, c.code) << line;
    EXPECT_EQ(r.out, c.out) << line;
    EXPECT_EQ(r.err, c.err) << line;
  }
  // The month page under the official months names them.
  const CliRun page = run({"calendar", "1990", "10", "--lunar", "official", "--format", "json"});
  EXPECT_EQ(page.code, 0);
  EXPECT_NE(page.out.find("\"lunarMonths\":\"official\""), std::string::npos);
  EXPECT_NE(page.out.find("\"date\":\"1990-10-20\",\"weekday\":6,\"lunar\":{\"year\":1990,"
                          "\"month\":9,\"day\":2"),
            std::string::npos);
}
