#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

#include <QDate>
#include <QFile>
#include <QRegularExpression>

#include "cli/options.hpp"
#include "cli/qtapp.hpp"
#include "cli/report_cmd.hpp"
#include "ganji/boundaries.hpp"
#include "render/chartimage.hpp"
#include "tests/cli_run.hpp"

namespace {

CliRun report(std::vector<std::string> args) {
  args.insert(args.begin(), "report");
  return runDaon(args);
}

size_t lines(const std::string &s) {
  return static_cast<size_t>(std::count(s.begin(), s.end(), '\n'));
}

std::vector<std::string> words(const std::string &s) {
  std::istringstream in(s);
  std::vector<std::string> w;
  for (std::string x; in >> x;) w.push_back(x);
  return w;
}

} // namespace

// Complete reports worked through by hand from the rules: a chosen decade and year with months,
// a lunar leap-month birth, 23:30 with and without 야자시, a summer-time birth, and a region
// offset that carries 1999-12-31 23:58 into 2000.
TEST(Report, CompleteReports) {
  std::ifstream in(DAON_TEST_DATA "/reports.txt");
  ASSERT_TRUE(in) << DAON_TEST_DATA;
  std::string line, args, expected;
  int checked = 0;
  auto check = [&] {
    if (args.empty()) return;
    const auto r = runDaon([&] {
      auto w = words(args);
      w.insert(w.begin(), "report");
      return w;
    }());
    EXPECT_EQ(r.code, 0) << args << r.err;
    EXPECT_EQ(r.out, expected) << args;
    ++checked;
  };
  while (std::getline(in, line)) {
    if (line.rfind("ARGS ", 0) == 0) {
      check();
      args = line.substr(5);
      expected.clear();
    } else {
      expected += line + '\n';
    }
  }
  check();
  EXPECT_EQ(checked, 6);
}

TEST(ReportCommand, LinesOfTheReport) {
  EXPECT_EQ(lines(report({"--birth", "199001011200"}).out), 27u);
  EXPECT_EQ(lines(report({"--birth", "199001011200", "--decade", "2"}).out), 38u);
  const auto months = report({"--birth=199001011200", "--decade=2", "--year=4", "--months"});
  EXPECT_EQ(lines(months.out), 39u);
  EXPECT_NE(months.out.find("\n월운:"), std::string::npos);
}

TEST(ReportCommand, RejectedRequestsAndBadOptions) {
  const auto rejected = report({"--birth", "198004310000"});
  EXPECT_EQ(rejected.code, 1);
  EXPECT_EQ(rejected.out, "");
  EXPECT_EQ(rejected.err,
            "잘못 입력하셨습니다. 198010100700 과 같이 생년월일시를 정확히 입력해 주세요.\n");
  // Eight digits are a date without its hour, checked as a date; other lengths keep their message.
  EXPECT_EQ(report({"--birth", "19800431"}).err,
            "잘못 입력하셨습니다. 198010100700 과 같이 생년월일시를 정확히 입력해 주세요.\n");
  EXPECT_EQ(report({"--birth", "198004301"}).err,
            "198010100700와 같이 12자리 입력을 하여야 합니다.\n");
  // Longer than twelve: refused as `records add` refuses it, never charted by its first twelve.
  const std::string out =
      (std::filesystem::temp_directory_path() / "daon-long-birth-chart.svg").string();
  std::filesystem::remove(out);
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"report", "--birth", "19900101120000999"},
        {"report", "--birth", "1990010112001", "--format", "json"},
        {"chart", "--birth", "19900101120000999", "--out", out}}) {
    const CliRun r = runDaon(args);
    EXPECT_EQ(r.code, 1) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
    EXPECT_EQ(r.err, "198010100700와 같이 12자리 입력을 하여야 합니다.\n") << args[0];
  }
  EXPECT_FALSE(std::filesystem::exists(out));

  const std::vector<std::vector<std::string>> bad = {
      {},
      {"--name", "x"},
      {"--birth", "199001011200", "--calendar", "3"},
      {"--birth", "199001011200", "--region", "15"},
      {"--birth", "199001011200", "--sex"},
      {"--birth", "199001011200", "--year", "2"},
      {"--birth", "199001011200", "--decade", "10"},
      {"--birth", "199001011200", "--decade", "1", "--months"},
      {"--birth", "199001011200", "--format", "xml"},
      {"--birth", "199001011200", "--luck-start", "birthday"},
      {"--birth", "199001011200", "--bogus"},
      {"--batch", "/nonexistent/daon-requests.txt"},
  };
  for (const auto &args : bad) {
    const auto r = report(args);
    EXPECT_EQ(r.code, 2) << (args.empty() ? "" : args.back());
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(lines(r.err), 1u) << r.err;
  }
}

// `--format summary`: the readable summary of the same chart; `--luck-start exact` moves the
// decades' start years and the years listed under the decade chosen, in every format.
TEST(ReportCommand, SummaryAndTheLuckStartRule) {
  const auto summary = report({"--birth", "197608150530", "--calendar", "2", "--name", "을",
                               "--decade", "4", "--format", "summary"});
  ASSERT_EQ(summary.code, 0) << summary.err;
  EXPECT_EQ(summary.out.rfind("사주 명식 요약: 을 (여성)\n", 0), 0u) << summary.out;
  EXPECT_NE(summary.out.find("입력은 음력 윤달 1976-08-15이며 양력으로 바꾸어 보았습니다."),
            std::string::npos);
  EXPECT_NE(summary.out.find("정확한 대운 시작 시각은 1986-11-19 "), std::string::npos);
  EXPECT_NE(summary.out.find("50 | 2025 | 壬辰"), std::string::npos) << summary.out;
  EXPECT_NE(summary.out.find("[세운: 壬辰 대운의 해]\n연도 | 나이 | 세운 | 십신(천간/지지) | "
                             "십이운성\n2025 | 50세 | "),
            std::string::npos);
  const auto exact = report({"--birth", "197608150530", "--calendar", "2", "--decade", "4",
                             "--format", "summary", "--luck-start", "exact"});
  EXPECT_NE(exact.out.find("50 | 2026 | 壬辰"), std::string::npos) << exact.out;
  EXPECT_NE(exact.out.find("\n2026 | 51세 | "), std::string::npos);
  // The compact report keeps its lines; its years follow the rule chosen.
  const auto text = report({"--birth", "197610080530", "--decade", "4"});
  const auto moved = report({"--birth", "197610080530", "--decade", "4", "--luck-start", "exact"});
  EXPECT_EQ(lines(text.out), 38u);
  EXPECT_NE(text.out.find("\n2025:"), std::string::npos);
  EXPECT_NE(moved.out.find("\n2026:"), std::string::npos);
  EXPECT_EQ(moved.out.find("\n2025:"), std::string::npos);
  const auto j = nlohmann::json::parse(
      report({"--birth", "197610080530", "--format", "json", "--luck-start", "exact"}).out);
  EXPECT_EQ(j["decades"][4]["startYear"], 2026);
  EXPECT_EQ(j["readingOptions"]["luckStart"], "exact");
}

TEST(ReportCommand, JsonDocument) {
  const auto r = report({"--birth", "202302011530", "--calendar", "2", "--name", "홍 \"길동\" <&>",
                         "--region", "2", "--decade", "1", "--year", "3", "--format", "json"});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["request"]["name"], "홍 \"길동\" <&>");
  EXPECT_EQ(j["request"]["solarBirth"], "202303221530");
  EXPECT_EQ(j["lunarLeapMonth"], true);
  EXPECT_EQ(j["shiftedMoment"], "202303221536");
  EXPECT_EQ(j["correctedMoment"], "202303221506");
  EXPECT_EQ(j["correctionReasons"][0], "동경135 기준 적용 -30분");
  EXPECT_EQ(j["natal"]["day"]["stem"]["tenGod"], "본원");
  EXPECT_EQ(j["decades"].size(), 10u);
  EXPECT_EQ(j["years"].size(), 10u);
  EXPECT_EQ(j["months"].size(), 12u);
  EXPECT_EQ(j["selectedDecade"], 1);
  EXPECT_EQ(j["boundaries"].size(), 8u);
  EXPECT_TRUE(j["warnings"].is_array());
}

// A place of birth: its zone and longitude from the place list, the basis of the day and hour.
TEST(ReportCommand, PlacesAndBases) {
  const auto places = runDaon({"places", "평양"});
  ASSERT_EQ(places.code, 0) << places.err;
  EXPECT_EQ(places.out.substr(0, places.out.find('\n')),
            "평양직할시\t평양직할시\t북한\tAsia/Pyongyang\t39.0339\t125.7543");
  EXPECT_EQ(runDaon({"places", "Seoul", "--limit", "1"}).out.substr(0, 15), "서울특별시");
  EXPECT_EQ(runDaon({"places", "zzzq"}).code, 1);
  EXPECT_EQ(runDaon({"places"}).code, 2);

  const auto seoul = report(
      {"--birth", "202402041200", "--place", "Seoul", "--basis", "true-solar", "--format", "json"});
  ASSERT_EQ(seoul.code, 0) << seoul.err;
  const auto j = nlohmann::json::parse(seoul.out);
  EXPECT_EQ(j["place"]["name"], "서울특별시");
  EXPECT_EQ(j["place"]["zone"], "Asia/Seoul");
  EXPECT_EQ(j["pillarMoment"], "2024-02-04 11:14");
  // The defaults stay as they were: a Korean place on the standard basis reports alike.
  EXPECT_EQ(report({"--birth", "199001011200", "--place", "서울"}).out,
            report({"--birth", "199001011200"}).out);
  const auto gap = report({"--birth", "198805080230", "--place", "서울"});
  EXPECT_EQ(gap.code, 1);
  EXPECT_NE(gap.err.find("없는 시각입니다"), std::string::npos) << gap.err;
  EXPECT_EQ(report({"--birth", "199001011200", "--place", "zzzq"}).code, 1);
  EXPECT_EQ(report({"--birth", "199001011200", "--basis", "sideral"}).code, 2);
}

// The pillars that hang on minutes, in the JSON: each change, the warnings within the
// uncertainty, and the other sky's pillars when they differ.
TEST(ReportCommand, JsonBoundariesAndWarnings) {
  // 17:29 on 2024-02-04: a minute before 입춘 on the mean model's corrected clock, before the
  // real 입춘 (17:27) by two minutes.
  const auto mean = report({"--birth", "202402041729", "--format", "json"});
  ASSERT_EQ(mean.code, 0) << mean.err;
  const auto j = nlohmann::json::parse(mean.out);
  bool monthAfter = false;
  for (const auto &b : j["boundaries"])
    if (b["pillar"] == "month" && b["side"] == "after") {
      monthAfter = true;
      EXPECT_EQ(b["minutes"], 1);
      EXPECT_EQ(b["pillar_then"], "丙寅");
      EXPECT_EQ(b["term"], "입춘");
      EXPECT_EQ(b["termMoment"], "2024-02-04 17:00");
    }
  EXPECT_TRUE(monthAfter);
  EXPECT_EQ(j["otherSky"]["sky"], "precise");
  EXPECT_EQ(j["otherSky"]["pillars"][2], "丙寅");
  const std::vector<std::string> warnings = j["warnings"];
  EXPECT_EQ(warnings,
            (std::vector<std::string>{"시주: 1분 뒤 辛酉", "월주: 1분 뒤 丙寅 (입춘 17:00)",
                                      "연주: 1분 뒤 甲辰 (입춘 17:00)",
                                      "천문 절입 기준으로는 연주 甲辰, 월주 丙寅"}));
  // No uncertainty: only the other sky is said.
  const auto none = nlohmann::json::parse(
      report({"--birth", "202402041729", "--format", "json", "--uncertainty", "0"}).out);
  EXPECT_EQ(none["warnings"].size(), 1u);
  for (const char *bad : {"-1", "1441", "x", ""})
    EXPECT_EQ(report({"--birth", "202402041729", "--uncertainty", bad}).code, 2) << bad;
}

TEST(ReportCommand, BatchOfRequests) {
  const auto dir = std::filesystem::temp_directory_path() / "daon-batch-test";
  std::filesystem::create_directories(dir);
  const auto file = dir / "requests.txt";
  {
    std::ofstream f(file);
    f << "--birth 199001011200 --sex 1\n"
      << "\n"
      << "--birth 198004310000\n"
      << "--birth 199001011200 --decade 11\n"
      << "--birth 199001011200 --name \"김 철수\" --decade 0 --year 0 --months\n";
  }
  const auto r = report({"--batch", file.string()});
  std::filesystem::remove_all(dir);
  ASSERT_EQ(r.code, 0);
  std::vector<std::string> blocks;
  std::string block;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    if (line == "---") {
      blocks.push_back(block);
      block.clear();
    } else {
      block += line + '\n';
    }
  }
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[0], report({"--birth", "199001011200", "--sex", "1"}).out);
  EXPECT_EQ(
      blocks[1],
      "ERROR: 잘못 입력하셨습니다. 198010100700 과 같이 생년월일시를 정확히 입력해 주세요.\n");
  EXPECT_EQ(blocks[2].rfind("ERROR: ", 0), 0u);
  EXPECT_EQ(lines(blocks[3]), 39u);
}

// Whatever one line throws becomes that line's ERROR line, without its partial output, and the
// batch goes on.
TEST(ReportCommand, BatchLineFailuresOfAnyKind) {
  std::istringstream in("ok\nlength\nother\nok\n");
  std::ostringstream out;
  const int code = daon::runBatch(in, out, [](std::string_view line, std::string &text) {
    text += "partial\n";
    if (line == "length") throw std::length_error("label list is full");
    if (line == "other") throw 42;
    text += "done\n";
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out.str(), "partial\ndone\n---\nERROR: label list is full\n---\n"
                       "ERROR: unexpected failure\n---\npartial\ndone\n---\n");
}

// The help comes from the same table as the parser: every option it lists is accepted, and
// `report` and `records add` share the request options.
TEST(ReportCommand, EveryOptionInTheHelpIsAccepted) {
  using daon::RequestFieldInfo, daon::kRequestFields, daon::cli::codeValues;
  const std::string help = runDaon({"report", "--help"}).out;
  std::istringstream in(help);
  int listed = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("  --", 0) != 0) continue;
    const std::string name = line.substr(2, line.find(' ', 2) - 2);
    ++listed;
    std::vector<std::string> args = {"report", "--birth", "199001011200"};
    if (name == "--batch") args = {"report"};
    if (name == "--year" || name == "--months") args.insert(args.end(), {"--decade", "1"});
    if (name == "--months") args.insert(args.end(), {"--year", "1"});
    args.push_back(name);
    if (name == "--format")
      args.push_back("json");
    else if (const auto run = daon::runChoiceOfOption(name))
      args.push_back(std::string(daon::runChoiceInfo(*run).words.back()));
    else if (const auto place = daon::placeFieldOfOption(name);
             place && daon::placeFieldInfo(*place).kind == daon::ValueKind::Choice)
      args.push_back(std::string(daon::placeFieldInfo(*place).words.front()));
    else if (name == "--place")
      args.push_back("서울");
    else if (name == "--zone")
      args.push_back("Asia/Seoul");
    else if (name == "--batch")
      args.push_back("/dev/null");
    else if (name == "--stem-clash")
      args.push_back("opposite");
    else if (name == "--star-basis")
      args.push_back("day");
    else if (name == "--luck-start")
      args.push_back("exact");
    else if (name != "--months")
      args.push_back(name == "--birth" ? "199001011200" : "1");
    const CliRun r = runDaon(args);
    EXPECT_EQ(r.code, 0) << name << ": " << r.err;
  }
  // The options of report's own and one per entry of the request field, place field and run
  // choice tables.
  EXPECT_EQ(listed, 11 + static_cast<int>(kRequestFields.size() + daon::kPlaceFields.size() +
                                          daon::kRunChoices.size()));
  // Every coded field in the usage lines of report, chart and records add, with its values.
  const std::string records = runDaon({"records", "--help"}).out;
  const std::string chart = runDaon({"chart", "--help"}).out;
  for (const char *code : {"[--calendar 0|1|2]", "[--sex 0|1]", "[--region 0..14]"})
    EXPECT_NE(help.find(code), std::string::npos) << code;
  for (const RequestFieldInfo &f : kRequestFields) {
    const std::string code =
        "[" + std::string(f.option) + " " + std::string(codeValues(f.field)) + "]";
    for (const std::string *usage : {&help, &records, &chart})
      EXPECT_NE(usage->substr(0, usage->find("\n\n")).find(code), std::string::npos) << code;
  }
}

// The choices of a run come from their table: its words are the names the calendar and the JSON
// documents use, every command that takes them shows them in its usage, and a bad or missing
// value is refused by the option's name with the words it takes.
TEST(ReportCommand, TheChoicesOfARunComeFromTheirTable) {
  using daon::RunChoice, daon::runChoiceInfo;
  for (int code = 0; code < 2; ++code) {
    EXPECT_EQ(runChoiceInfo(RunChoice::Sky).words[static_cast<size_t>(code)],
              daon::skyName(static_cast<daon::SkyKind>(code)));
    EXPECT_EQ(runChoiceInfo(RunChoice::Lunar).words[static_cast<size_t>(code)],
              daon::lunarMonthsName(static_cast<daon::LunarMonths>(code)));
  }
  const std::string both = "[--sky mean|precise] [--lunar table|official]";
  EXPECT_EQ(daon::cli::runChoiceUsage(), both);
  for (const char *command : {"report", "chart", "match", "calendar", "to-lunar", "to-solar"}) {
    const std::string help = runDaon({command, "--help"}).out;
    EXPECT_NE(help.substr(0, help.find('\n')).find(both), std::string::npos) << command;
  }
  const struct {
    std::vector<std::string> args;
    std::string err;
  } refused[] = {
      {{"report", "--birth", "199001011200", "--sky", "real"},
       "daon: report: --sky must be mean or precise\n"},
      {{"chart", "--birth", "199001011200", "--lunar=moon", "--out", "x.svg"},
       "daon: chart: --lunar must be table or official\n"},
      {{"to-lunar", "2024", "1", "1", "--lunar=x"},
       "daon: to-lunar: --lunar must be table or official\n"},
      {{"to-solar", "2024", "1", "1", "0", "--sky"}, "daon: to-solar: --sky needs a value\n"},
  };
  for (const auto &r : refused) {
    const CliRun run = runDaon(r.args);
    EXPECT_EQ(run.code, 2) << r.args[0];
    EXPECT_EQ(run.err, r.err);
  }
  // Given as --sky=precise or as two words, on a command that parses its own arguments.
  EXPECT_EQ(runDaon({"to-lunar", "2023", "3", "22", "--sky=precise"}).out,
            runDaon({"to-lunar", "2023", "3", "22", "--sky", "precise"}).out);
  EXPECT_EQ(runDaon({"pillars", "2024", "1", "1", "0", "0", "--lunar", "table"}).code, 2)
      << "pillars takes the sky only";
}

// A birth on a day where the month table and the official calendar part: the JSON says so in one
// warning (the text report stays as it is), and --lunar official takes the official date, for a
// solar birth and for a lunar one typed from the official calendar.
TEST(ReportCommand, LunarMonthsWhereTableAndOfficialPart) {
  struct Case {
    std::vector<std::string> args;
    std::string lunarDate;
    std::string solarBirth;
    std::string warning; // empty: none about the lunar months
  };
  const std::string table =
      "양력 1990-10-20은(는) 내장 월표로 음력 1990-09-03, 공식 달력으로 음력 1990-09-02입니다: "
      "공식 달력의 날짜는 음력 기준 '공식'(--lunar official)이 줍니다.";
  const Case cases[] = {
      {{"--birth", "199010201200"}, "199009031200", "199010201200", table},
      {{"--birth", "199010201200", "--lunar", "official"},
       "199009021200",
       "199010201200",
       "양력 1990-10-20은(는) 공식 달력으로 음력 1990-09-02, 내장 월표로 음력 1990-09-03입니다: "
       "월표의 날짜는 음력 기준 '월표'(--lunar table)가 줍니다."},
      {{"--birth", "199009021200", "--calendar", "1"},
       "199009021200",
       "199010191200",
       "양력 1990-10-19은(는) 내장 월표로 음력 1990-09-02, 공식 달력으로 음력 1990-09-01입니다: "
       "공식 달력의 날짜는 음력 기준 '공식'(--lunar official)이 줍니다."},
      {{"--birth", "199009021200", "--calendar", "1", "--lunar", "official"},
       "199009021200",
       "199010201200",
       "양력 1990-10-20은(는) 공식 달력으로 음력 1990-09-02, 내장 월표로 음력 1990-09-03입니다: "
       "월표의 날짜는 음력 기준 '월표'(--lunar table)가 줍니다."},
      {{"--birth", "199010171200"}, "199008291200", "199010171200", ""},
      {{"--birth", "199011171200", "--lunar", "official"}, "199010011200", "199011171200", ""},
  };
  for (const Case &c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--sex", "1", "--format", "json"});
    const CliRun r = report(args);
    ASSERT_EQ(r.code, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["lunarDate"], c.lunarDate) << c.args[1];
    EXPECT_EQ(j["request"]["solarBirth"], c.solarBirth) << c.args[1];
    int about = 0;
    for (const auto &w : j["warnings"])
      if (w.get<std::string>().find("음력 기준") != std::string::npos) {
        ++about;
        EXPECT_EQ(w, c.warning);
      }
    EXPECT_EQ(about, c.warning.empty() ? 0 : 1) << c.args[1];
  }
  // The text report has no warnings: it reads as it always has.
  const CliRun text = report({"--birth", "199010201200", "--sex", "1"});
  EXPECT_EQ(text.err, "");
  EXPECT_EQ(text.out.find("공식"), std::string::npos);
}

// `daon chart --out X.pdf` writes the 감명지 (its header from the data folder's 설정 → 인쇄),
// readable by its owner only; `--layout screen` writes the chart window's page exactly as before.
TEST(ChartCommand, ThePdfIsTheSheetAndScreenKeepsThePage) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("daon-sheet-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  {
    std::ofstream ini(dir / "daon.ini");
    ini << "[Print]\nOffice=\"다온 명리상담실\"\nContact=051-000-0000\n";
  }
  const std::vector<std::string> request = {"--name",   "김수연", "--birth",    "198703141030",
                                            "--region", "2",      "--data-dir", dir.string()};
  auto chart = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = {"chart"};
    args.insert(args.end(), request.begin(), request.end());
    args.insert(args.end(), extra.begin(), extra.end());
    return runDaon(args);
  };
  const std::string sheet = (dir / "sheet.pdf").string(), screen = (dir / "screen.pdf").string();
  ASSERT_EQ(chart({"--out", sheet}).code, 0);
  ASSERT_EQ(chart({"--out", screen, "--layout", "screen"}).code, 0);
  for (const std::string &file : {sheet, screen})
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << file;
  auto text = [](const std::string &file) {
    std::string out;
    if (FILE *p = ::popen(("pdftotext '" + file + "' - 2>/dev/null").c_str(), "r")) {
      char buf[4096];
      for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
      ::pclose(p);
    }
    return out;
  };
  const std::string sheetText = text(sheet);
  if (sheetText.empty()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  for (const char *what : {"김수연 님", "감명지", "다온 명리상담실", "051-000-0000", "상담 메모"})
    EXPECT_NE(sheetText.find(what), std::string::npos) << what;
  // The screen page: the chart window's drawing and its footer, as `chart` wrote it before the
  // sheet (the same bytes but for the moment of writing).
  const std::string screenText = text(screen);
  EXPECT_NE(screenText.find("김수연(여)"), std::string::npos);
  EXPECT_NE(screenText.find("인쇄"), std::string::npos);
  EXPECT_EQ(screenText.find("감명지"), std::string::npos);
  {
    const daon::cli::GuiApp gui;
    daon::ChartRequest r;
    r.Name = "김수연";
    r.Birth = "198703141030";
    r.Dosi = 2;
    const daon::ValidRequest valid = daon::validateRequest(r);
    const daon::Tpalja c = daon::makePalja(valid);
    daon::Skies skies;
    const daon::ChartNotes notes = daon::chartNotes(
        c, daon::meanSky(), &skies.sky(daon::SkyKind::Precise), daon::kDefaultUncertainty);
    QByteArray want =
        daon::chartPrintPdf(daon::fileScene(valid.request(), c, {}, notes, {}),
                            QStringLiteral("다온 · %1 인쇄")
                                .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    QFile f(QString::fromStdString(screen));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray got = f.readAll();
    static const QRegularExpression moment(QStringLiteral("/CreationDate \\(D:[0-9Z+'-]*\\)"));
    const QString a = QString::fromLatin1(want).replace(moment, QString());
    const QString b = QString::fromLatin1(got).replace(moment, QString());
    EXPECT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b) << "the screen page changed";
  }

  // --layout belongs to a PDF, and is one of two words.
  EXPECT_EQ(chart({"--out", (dir / "x.svg").string(), "--layout", "screen"}).code, 2);
  EXPECT_EQ(chart({"--out", (dir / "x.pdf").string(), "--layout", "paper"}).code, 2);
  EXPECT_FALSE(std::filesystem::exists(dir / "x.svg"));
  EXPECT_FALSE(std::filesystem::exists(dir / "x.pdf"));
  std::filesystem::remove_all(dir);
}
