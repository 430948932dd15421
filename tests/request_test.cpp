#include <gtest/gtest.h>

#include "calendar/precise_sky.hpp"
#include "ganji/request.hpp"

using namespace daon;

namespace {

// The message of the first failing rule, or "" when the request is accepted.
std::string check(const std::string &birth, int yangum = 0, int dosi = 0) {
  ChartRequest r;
  r.Birth = birth;
  r.Yangum = static_cast<int16_t>(yangum);
  r.Dosi = dosi;
  try {
    validateRequest(r);
    return "";
  } catch (const RequestError &e) {
    return e.what();
  }
}

const std::string kSolar =
    "잘못 입력하셨습니다. 198010100700 과 같이 생년월일시를 정확히 입력해 주세요.";
const std::string kLunar = "잘못 입력하셨습니다. 음력 일자가 맞는지 확인해 주세요.";
const std::string kLeap = "잘못 입력하셨습니다. 음력 일자가 맞는지 윤달인지 확인해 주세요.";

} // namespace

TEST(Request, EveryMessageInOrderOfPrecedence) {
  struct Case {
    std::string birth;
    int yangum;
    std::string message;
  };
  const Case cases[] = {
      {"19801010070", 0, "198010100700와 같이 12자리 입력을 하여야 합니다."},
      {"", 0, "198010100700와 같이 12자리 입력을 하여야 합니다."},
      {"198O10100700", 0, "'198O' is not a valid integer value"},
      {"abcd13329999", 0, "'abcd' is not a valid integer value"}, // conversion before range
      {"1980aa100700", 0, "'aa' is not a valid integer value"},
      {"1980101007x0", 0, "'x0' is not a valid integer value"},
      {"100013329999", 0, "년은 1000년 보다 커야합니다."},
      {"100113010000", 0, "달은 01월에서 12월 사이 입력 가능합니다."},
      {"100100010000", 0, "달은 01월에서 12월 사이 입력 가능합니다."},
      {"198001322500", 0, "일자는 1일에서 31일까지 입력 가능합니다."},
      {"198001002500", 0, "일자는 1일에서 31일까지 입력 가능합니다."},
      {"198001312460", 0, "시는 00시에서 23시까지 입력 가능합니다."},
      {"198001312360", 0, "분은 00분에서 59분까지 입력 가능합니다."},
      {"198004310000", 0, kSolar},
      {"202302290000", 0, kSolar},
      {"202401300000", 1, kLunar}, // the first month of 2024 has 29 days
      {"202401300000", 2, kLeap},
      {"202401010000", 2, kLeap},  // 2024 has no leap month: the table addresses month 2
      {"291010010000", 1, kLunar}, // no such month in the new-moon method
      {"291010010000", 2, kLeap},
      {"198001312359", 0, ""},
      {"198001010000", 0, ""},
      {"100101010000", 0, ""},
      {"202302010000", 2, ""},
      {"209905010000", 2, ""}, // outside the table: the regular month is accepted
      // A birth is twelve characters: a longer one is refused, never charted by its first twelve.
      {"2023020100001", 0, "198010100700와 같이 12자리 입력을 하여야 합니다."},
      {"19900101120000999", 0, "198010100700와 같이 12자리 입력을 하여야 합니다."},
  };
  for (const auto &c : cases) EXPECT_EQ(check(c.birth, c.yangum), c.message) << c.birth;
}

TEST(Request, SolarBirthHandedToTheChart) {
  const auto solarBirth = [](const std::string &birth, int yangum) {
    ChartRequest r;
    r.Birth = birth;
    r.Yangum = static_cast<int16_t>(yangum);
    return validateRequest(r).request().SBirth;
  };
  EXPECT_EQ(solarBirth("202302011530", 2), "202303221530");
  EXPECT_EQ(solarBirth("202302011530", 0), "202302011530");
  EXPECT_EQ(solarBirth("2023+2011530", 0), "202302011530");
}

// The validation hands the chart a typed birth: the solar moment (a lunar date converted, a part
// typed with a sign read as its number), the codes as their types, the region's minutes and, for a
// place, its zone (Asia/Seoul when only a longitude is given), longitude, basis and longitude
// minutes. The chart takes it as it is.
TEST(Request, TheChartGetsATypedBirth) {
  struct Case {
    const char *birth;
    int16_t yangum, sex, yaja, jungjong;
    int32_t dosi;
    std::optional<double> longitude;
    TimeBasis basis;
    BirthInput want;
  };
  const Case cases[] = {
      {"202302011530",
       2,
       1,
       1,
       1,
       2,
       std::nullopt,
       TimeBasis::Standard,
       {{2023, 3, 22, 15, 30}, Sex::Male, YajaRule::Applied, StageMethod::Myeongri, 6}},
      {"2023+2011530",
       0,
       0,
       0,
       0,
       0,
       std::nullopt,
       TimeBasis::Standard,
       {{2023, 2, 1, 15, 30}, Sex::Female, YajaRule::NotApplied, StageMethod::Yeonhae, 0}},
      {"198010100700",
       0,
       1,
       0,
       0,
       0,
       129.0,
       TimeBasis::Standard,
       {{1980, 10, 10, 7, 0},
        Sex::Male,
        YajaRule::NotApplied,
        StageMethod::Yeonhae,
        0,
        Fold::Earlier,
        BirthOptions{"Asia/Seoul", 129.0, TimeBasis::Standard, 6}}},
      {"198010100700",
       0,
       1,
       0,
       0,
       0,
       126.0,
       TimeBasis::TrueSolar,
       {{1980, 10, 10, 7, 0},
        Sex::Male,
        YajaRule::NotApplied,
        StageMethod::Yeonhae,
        0,
        Fold::Earlier,
        BirthOptions{"Asia/Seoul", 126.0, TimeBasis::TrueSolar, 0}}},
  };
  for (const Case &k : cases) {
    ChartRequest r;
    r.Birth = k.birth;
    r.Yangum = k.yangum;
    r.Sex = k.sex;
    r.Yaja = k.yaja;
    r.Jungjong = k.jungjong;
    r.Dosi = k.dosi;
    r.Longitude = k.longitude;
    r.Basis = k.basis;
    const ValidRequest valid = validateRequest(r);
    EXPECT_EQ(valid.birth(), k.want) << k.birth;
    // The text kept for the record and the JSON says the same moment.
    EXPECT_EQ(parseBirth(valid.request().SBirth), k.want.solar) << k.birth;
    const Tpalja chart = makePalja(valid);
    EXPECT_EQ(chart.input(), k.want) << k.birth;
    EXPECT_EQ(chart.sSolarDate(), valid.request().SBirth) << k.birth;
  }
}

TEST(Request, CodesFromStoredDataAndDatesPastTheLastYear) {
  EXPECT_NE(check("198001010000", 3), "");
  EXPECT_NE(check("198001010000", -1), "");
  EXPECT_NE(check("198001010000", 0, 15), "");
  EXPECT_NE(check("198001010000", 0, -1), "");
  EXPECT_EQ(check("999912312358", 0, 1), "");
  EXPECT_EQ(check("999912312358", 0, 2), "9999년 12월 31일 이후의 날짜는 계산할 수 없습니다.");
  EXPECT_EQ(check("999912152358", 1, 0), "9999년 12월 31일 이후의 날짜는 계산할 수 없습니다.");
}

TEST(Request, AcceptedRequestBuildsItsChart) {
  ChartRequest r;
  r.Birth = "100101010000";
  r.Dosi = 13; // -5 minutes: 1000-12-31 23:55
  const auto chart = makePalja(validateRequest(r));
  EXPECT_EQ(chart.birthYear(), 1000);
  EXPECT_EQ(chart.Daeun().size(), 10u);
}

// Under the precise sky the year and month turn at the term's real instant. A clock time is
// turned into that instant by the civil time of its period: UTC+9 (1912–1954 and from 1961),
// UTC+8:30 (1954–1961 and before 1912), an hour more in summer time. A birth one or two minutes
// either side of each term gets the pillar of its side, and the start age of the luck counts
// from the term just passed or the one about to come.
TEST(Request, PreciseSkyJudgesYearAndMonthByTheRealInstant) {
  const PreciseSky sky;
  const struct {
    Moment after;       // a day soon after the term
    int clockMinusUtc9; // the clock's offset from UTC+9 in minutes, then
  } cases[] = {
      {{1910, 3, 8, 12, 0}, -30}, // 경칩; before 1912: the clock as 127.5° time
      {{1930, 2, 7, 12, 0}, 0},   // 입춘: the year turns too
      {{1957, 7, 10, 12, 0}, 30}, // 소서; UTC+8:30 with summer time
      {{1958, 1, 8, 12, 0}, -30}, // 소한; UTC+8:30
      {{1975, 10, 11, 12, 0}, 0}, // 한로
      {{1988, 8, 10, 12, 0}, 60}, // 입추; summer time
      {{2024, 2, 6, 12, 0}, 0},   // 입춘 17:27
      {{2030, 6, 8, 12, 0}, 0},   // 망종
  };
  for (const auto &c : cases) {
    const JeolgiMoment term = sky.jeolgiAround(c.after)[0];
    ASSERT_EQ(term.index % 2, 0) << "a month-opening term";
    const GanjiOfMoment before = sky.ganjiOfMoment(addMinutes(term.moment, -1440));
    const GanjiOfMoment after = sky.ganjiOfMoment(addMinutes(term.moment, 1440));
    ASSERT_NE(before.monthGanji, after.monthGanji);
    for (const int minutes : {-2, -1, 1, 2}) {
      const Moment clock = addMinutes(term.moment, minutes + c.clockMinusUtc9);
      const GanjiOfMoment &expected = minutes < 0 ? before : after;
      for (const int16_t sex : {0, 1}) {
        ChartRequest r;
        r.Birth = formatBirth(clock);
        r.Sex = sex;
        const auto chart = makePalja(validateRequest(r, sky));
        const std::string at = r.Birth + " sex " + std::to_string(sex);
        EXPECT_EQ(chart.ArrStrganji(2), arrGanji(expected.monthGanji)) << at;
        EXPECT_EQ(chart.ArrStrganji(3), arrGanji(expected.yearGanji)) << at;
        // Backward after the term, or forward before it, counts the minutes to that term.
        const bool towardTheTerm = (chart.direction() == 1) == (minutes < 0);
        if (towardTheTerm)
          EXPECT_LE(chart.DaeunNo(), 1) << at;
        else
          EXPECT_GE(chart.DaeunNo(), 8) << at;
      }
    }
  }
  // The mean model keeps its own: the corrected moment against its terms, as every saved chart.
  ChartRequest r;
  r.Birth = "202402041729";
  EXPECT_EQ(makePalja(validateRequest(r)).ArrStrganji(3), "癸卯");
  EXPECT_EQ(makePalja(validateRequest(r, sky)).ArrStrganji(3), "甲辰");
}

// Every coded field is checked against its list in the one table, with that field's name.
TEST(Request, EveryCodeIsCheckedAgainstItsList) {
  const struct {
    RequestField field;
    int32_t code;
    const char *message;
  } cases[] = {
      {RequestField::Calendar, 3, "양력/음력 구분 값이 잘못되었습니다. (3)"},
      {RequestField::Sex, 2, "성별 값이 잘못되었습니다. (2)"},
      {RequestField::Yaja, -1, "야자시/조자시 값이 잘못되었습니다. (-1)"},
      {RequestField::Method, 7, "십이운성 적용 방식 값이 잘못되었습니다. (7)"},
      {RequestField::Region, 15, "출생 지역 값이 잘못되었습니다. (15)"},
  };
  for (const auto &c : cases) {
    ChartRequest r;
    r.Birth = "199001011200";
    setFieldCode(r, c.field, c.code);
    EXPECT_EQ(fieldCode(r, c.field), c.code);
    try {
      validateRequest(r);
      ADD_FAILURE() << c.message;
    } catch (const RequestError &e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // The last code of each list is accepted (a leap month 1 of 1990 does not exist: 1 instead).
    setFieldCode(r, c.field, c.field == RequestField::Calendar ? 1 : fieldInfo(c.field).last());
    EXPECT_NO_THROW(validateRequest(r)) << c.message;
  }
  // The validation changes nothing of what it is given; the valid request carries the solar
  // birth and the sky it was checked under.
  ChartRequest lunar;
  lunar.Birth = "202302011530";
  lunar.Yangum = 2;
  const ValidRequest valid = validateRequest(lunar);
  EXPECT_EQ(lunar.SBirth, "");
  EXPECT_EQ(valid.request().SBirth, "202303221530");
  EXPECT_EQ(valid.sky().kind(), SkyKind::Mean);
}

// A lunar date that does not exist keeps the form's message and says why in its detail, as the
// windows and the pages show it on a second line.
TEST(Request, MissingLunarDateSaysWhy) {
  struct Case {
    std::string birth;
    int yangum;
    std::string message;
    std::string detail;
  };
  const Case cases[] = {
      {"197508151200", 2, kLeap,
       "음력 1975년에는 윤달이 없고, 가장 가까운 윤달은 1976년 윤8월입니다."},
      {"202303151200", 2, kLeap, "음력 2023년에는 윤3월이 없고 윤2월이 있습니다."},
      {"202306301200", 1, kLunar, "음력 2023년 6월은 29일까지입니다."},
      {"202302301200", 2, kLeap, "음력 2023년 윤2월은 29일까지입니다."},
      {"202401311200", 1, kLunar, "음력 2024년 1월은 29일까지입니다."},
  };
  for (const Case &c : cases) {
    ChartRequest r;
    r.Birth = c.birth;
    r.Yangum = static_cast<int16_t>(c.yangum);
    try {
      validateRequest(r);
      ADD_FAILURE() << c.birth << " was accepted";
    } catch (const RequestError &e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.birth;
      EXPECT_EQ(e.detail(), c.detail) << c.birth;
      EXPECT_EQ(e.shown(), c.message + "\n" + c.detail) << c.birth;
    }
  }
  // An existing leap month converts; the message of any other rejection has no detail.
  ChartRequest r;
  r.Birth = "197608151200";
  r.Yangum = 2;
  EXPECT_EQ(validateRequest(r).request().SBirth, "197610081200");
  r.Birth = "198004310000";
  r.Yangum = 0;
  try {
    validateRequest(r);
  } catch (const RequestError &e) {
    EXPECT_EQ(e.detail(), "");
    EXPECT_EQ(e.shown(), kSolar);
  }
}
