#include "cli/calendar_cmd.hpp"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "calendar/monthpage.hpp"
#include "cli/options.hpp"
#include "ganji/ganji.hpp"

namespace daon {
namespace {

using cli::parseInt;
using cli::UsageError;

struct CalendarOptions {
  RunChoices run;
  bool json = false;
};

const cli::OptionTable<CalendarOptions> &calendarOptions() {
  static const cli::OptionTable<CalendarOptions> table = {
      cli::runChoiceOption<CalendarOptions>(
          RunChoice::Sky,
          "mean (default): the mean solar-term model of every chart; precise: the real sun\n"
          "and moon (years 1600..2400)"),
      cli::runChoiceOption<CalendarOptions>(RunChoice::Lunar),
      {"--format", "text|json", "", "text (default) or json",
       [](CalendarOptions &o, std::string_view v, std::string_view) {
         if (v != "text" && v != "json") throw UsageError("--format must be text or json");
         o.json = v == "json";
       }},
  };
  return table;
}

// The years of the month page under each sky: the mean sky's lunar conversion runs 1001..9999.
constexpr int32_t kMeanFirst = 1001;
constexpr int32_t kMeanLast = 9999;

std::string two(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

std::string dateText(const Date &d) {
  char b[24];
  std::snprintf(b, sizeof b, "%04d-%02u-%02u", d.year, unsigned{d.month}, unsigned{d.day});
  return b;
}

std::string momentText(const Moment &m) {
  return dateText(m.date()) + " " + two(m.hour) + ":" + two(m.minute);
}

constexpr const char *kWeekdays[7] = {"일", "월", "화", "수", "목", "금", "토"};

// The lunar months, named only when --lunar chose them (the page of each sky's own months reads
// as it always has).
std::string json(const MonthPage &page, std::optional<LunarMonths> lunar) {
  using nlohmann::ordered_json;
  ordered_json j;
  j["year"] = page.year;
  j["month"] = page.month;
  j["sky"] = std::string(skyName(page.sky));
  if (lunar) j["lunarMonths"] = std::string(lunarMonthsName(*lunar));
  ordered_json days = ordered_json::array();
  for (int i = 0; i < page.dayCount; ++i) {
    const MonthPageDay &d = page.days[static_cast<size_t>(i)];
    ordered_json day;
    day["date"] = dateText(d.date);
    day["weekday"] = d.weekday;
    day["lunar"] = {{"year", d.lunar.year},
                    {"month", d.lunar.month},
                    {"day", d.lunar.day},
                    {"leap", d.lunar.leap}};
    day["pillars"] = {{"year", std::string(arrGanji(d.pillars.yearGanji))},
                      {"month", std::string(arrGanji(d.pillars.monthGanji))},
                      {"day", std::string(arrGanji(d.pillars.dayGanji))}};
    days.push_back(std::move(day));
  }
  j["days"] = std::move(days);
  ordered_json terms = ordered_json::array();
  for (int i = 0; i < page.termCount; ++i) {
    const JeolgiMoment &t = page.terms[static_cast<size_t>(i)];
    terms.push_back({{"index", t.index},
                     {"name", std::string(kJeolgiNames[static_cast<size_t>(t.index)])},
                     {"moment", momentText(t.moment)}});
  }
  j["terms"] = std::move(terms);
  return j.dump() + '\n';
}

// One line a day: date, weekday, lunar date (윤 for a leap month), the year, month and day
// pillars, and the term that falls on the day with its time.
std::string text(const MonthPage &page, std::optional<LunarMonths> lunar) {
  std::string out = std::to_string(page.year) + "년 " + std::to_string(page.month) +
                    "월  (절입: " + (page.sky == SkyKind::Precise ? "천문(정밀)" : "평균") +
                    (lunar ? " · 음력: " + std::string(lunarMonthsLabel(*lunar)) : std::string()) +
                    ")\n";
  for (int i = 0; i < page.dayCount; ++i) {
    const MonthPageDay &d = page.days[static_cast<size_t>(i)];
    out += dateText(d.date) + " " + kWeekdays[d.weekday] + "  음 " + (d.lunar.leap ? "윤" : "  ") +
           std::to_string(d.lunar.year) + "." + two(d.lunar.month) + "." + two(d.lunar.day) + "  " +
           std::string(arrGanji(d.pillars.yearGanji)) + " " +
           std::string(arrGanji(d.pillars.monthGanji)) + " " +
           std::string(arrGanji(d.pillars.dayGanji));
    for (int t = 0; t < page.termCount; ++t) {
      const JeolgiMoment &term = page.terms[static_cast<size_t>(t)];
      if (term.moment.date() == d.date)
        out += "  " + std::string(kJeolgiNames[static_cast<size_t>(term.index)]) + " " +
               two(term.moment.hour) + ":" + two(term.moment.minute);
    }
    out += '\n';
  }
  return out;
}

} // namespace

const std::string kCalendarUsage =
    "daon calendar YEAR MONTH " + cli::optionUsage(calendarOptions());

const std::string kCalendarHelp =
    "Prints a month of the 만세력: each day's date, weekday, lunar date (윤 for a leap month)\n"
    "and the year, month and day pillars of 12:00 (no birth-time correction), and the solar\n"
    "terms of the month with their moments.\n" +
    cli::optionHelp(calendarOptions()) +
    "Years 1001..9999 under the mean sky, 1600..2400 under the precise sky or --lunar official;\n"
    "others exit 2.";

int cmdCalendar(cli::Args args, cli::Context &ctx) {
  CalendarOptions o;
  const cli::Parsed p = cli::parseOptions(calendarOptions(), args, o, true);
  if (p.positional.size() != 2) throw UsageError("expects YEAR MONTH");
  ctx.chosen.lunar = o.run.lunar;
  const Sky &sky = ctx.sky(o.run.sky);
  const int64_t first = std::max<int64_t>(kMeanFirst, sky.firstYear());
  const int64_t last = std::min<int64_t>(kMeanLast, sky.lastYear());
  const auto year = static_cast<int32_t>(parseInt(p.positional[0], "year", INT32_MIN, INT32_MAX));
  if (year < first || year > last)
    throw UsageError("year must be " + std::to_string(first) + ".." + std::to_string(last) +
                     " under --sky " + std::string(skyName(o.run.sky)) +
                     (o.run.lunar ? " --lunar " + std::string(lunarMonthsName(*o.run.lunar)) : ""));
  const auto month = static_cast<uint16_t>(parseInt(p.positional[1], "month", 1, 12));
  const MonthPage page = buildMonthPage(sky, year, month);
  ctx.out << (o.json ? json(page, o.run.lunar) : text(page, o.run.lunar));
  return 0;
}

} // namespace daon
