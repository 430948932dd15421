#include <gtest/gtest.h>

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
