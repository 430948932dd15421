#include "cli/cli.hpp"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <span>

#include "calendar/calendar.hpp"
#include "cli/args.hpp"
#include "cli/backup_cmd.hpp"
#include "cli/calendar_cmd.hpp"
#include "cli/chart_cmd.hpp"
#include "cli/key_cmd.hpp"
#include "cli/match_cmd.hpp"
#include "cli/options.hpp"
#include "cli/places_cmd.hpp"
#include "cli/records_cmd.hpp"
#include "cli/report_cmd.hpp"
#include "cli/restore_cmd.hpp"
#include "cli/serve_cmd.hpp"
#include "cli/sync_cmd.hpp"
#include "daon_version.hpp"
#include "ganji/ganji.hpp"
#include "ganji/request.hpp"
#include "records/record.hpp"

namespace daon {
namespace {

using cli::Args;
using cli::Context;
using cli::parseInt;
using cli::UsageError;

// Years the calendar commands accept; day counts stay well inside 32 bits.
constexpr int64_t kMinYear = -99999;
constexpr int64_t kMaxYear = 99999;

struct Command {
  std::string_view name;
  std::string_view usage;
  std::string_view help;
  size_t argCount; // positional arguments, or SIZE_MAX when the command parses its own
  std::function<int(Args, Context &)> run;
  // The choices of the run (kRunChoices) it takes besides its arguments.
  std::span<const RunChoice> runChoices = {};
  bool takes(RunChoice choice) const {
    return std::find(runChoices.begin(), runChoices.end(), choice) != runChoices.end();
  }
};

constexpr RunChoice kSkyAndLunar[] = {RunChoice::Sky, RunChoice::Lunar};
constexpr RunChoice kSkyOnly[] = {RunChoice::Sky};
const std::string kToLunarUsage = "daon to-lunar Y M D " + cli::runChoiceUsage(kSkyAndLunar);
const std::string kToSolarUsage = "daon to-solar Y M D L " + cli::runChoiceUsage(kSkyAndLunar);
const std::string kPillarsUsage = "daon pillars Y M D h m " + cli::runChoiceUsage(kSkyOnly);

// The sky of the calendar commands, for a year it must cover.
const Sky &skyFor(Context &ctx, int32_t year) {
  const Sky &sky = ctx.sky();
  if (!sky.covers(year))
    throw UsageError(
        "year must be " + std::to_string(sky.firstYear()) + ".." + std::to_string(sky.lastYear()) +
        " under --sky " + std::string(skyName(sky.kind())) +
        (ctx.chosen.lunar ? " --lunar " + std::string(lunarMonthsName(*ctx.chosen.lunar))
                          : std::string()));
  return sky;
}

std::string formatMoment(const Moment &m) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02u:%02u", m.year, unsigned{m.month},
                unsigned{m.day}, unsigned{m.hour}, unsigned{m.minute});
  return buf;
}

Date parseSolarDate(Args a) {
  const auto y = static_cast<int32_t>(parseInt(a[0], "year", kMinYear, kMaxYear));
  const auto m = static_cast<int>(parseInt(a[1], "month", 1, 12));
  const auto d = static_cast<int>(parseInt(a[2], "day", 1, 31));
  if (!isValidCivilDate(y, m, d))
    throw UsageError("day " + std::to_string(d) + " does not exist in " + std::to_string(y) + "-" +
                     std::to_string(m));
  return {y, static_cast<uint16_t>(m), static_cast<uint16_t>(d)};
}

Moment parseMoment(Args a, int64_t minYear, int64_t maxYear) {
  const auto y = parseInt(a[0], "year", minYear, maxYear);
  (void)y;
  const Date d = parseSolarDate(a.first(3));
  if (d.year < minYear || d.year > maxYear)
    throw UsageError("year must be " + std::to_string(minYear) + ".." + std::to_string(maxYear));
  return {d.year, d.month, d.day, static_cast<uint16_t>(parseInt(a[3], "hour", 0, 23)),
          static_cast<uint16_t>(parseInt(a[4], "minute", 0, 59))};
}

std::string dateText(const Date &d) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", d.year, unsigned{d.month}, unsigned{d.day});
  return buf;
}

// The months not chosen, where the month table and the official calendar part (1912..2097): the
// sky whose conversions a note compares with, and how to choose it.
struct OtherMonths {
  const Sky &sky;
  std::string name; // "the official calendar" or "the month table"
  std::string option;
};
std::optional<OtherMonths> otherMonthsAt(Context &ctx, const Sky &sky, const Date &solar) {
  if (!lunarSpanDates(solar.year, solar.month, solar.day)) return std::nullopt;
  const LunarMonths other =
      sky.lunarMonths() == LunarMonths::Table ? LunarMonths::Official : LunarMonths::Table;
  const Sky &otherSky = ctx.skies.sky(sky.kind(), other);
  if (!otherSky.covers(solar.year)) return std::nullopt;
  return OtherMonths{otherSky,
                     other == LunarMonths::Official ? "the official calendar" : "the month table",
                     "--lunar " + std::string(lunarMonthsName(other))};
}

int cmdToLunar(Args a, Context &ctx) {
  std::ostream &out = ctx.out;
  const Date d = parseSolarDate(a);
  const Sky &sky = skyFor(ctx, d.year);
  const LunarDate l = sky.solarToLunar(d.year, d.month, d.day);
  out << l.year << ' ' << l.month << ' ' << l.day << ' ' << (l.leap ? 1 : 0) << '\n';
  if (const auto other = otherMonthsAt(ctx, sky, d))
    ctx.err << "daon: to-lunar: " << other->name << " makes " << dateText(d) << " lunar "
            << lunarDateText(other->sky.solarToLunar(d.year, d.month, d.day)) << " ("
            << other->option << ")\n";
  return 0;
}

// Why a lunar date does not exist, in one sentence: the month's length, the year's leap month, or
// the nearest one.
std::string missingLunarText(const Sky &sky, int32_t y, uint16_t m, uint16_t d, bool leap) {
  const MissingLunarDate why = whyNoLunarDate(sky, y, m, d, leap);
  const std::string ys = std::to_string(y), ms = std::to_string(m);
  if (why.monthDays)
    return "lunar " + lunarDateText({y, m, d, leap}) +
           " does not exist: " + (leap ? "leap month " : "month ") + ms + " of " + ys + " has " +
           std::to_string(why.monthDays) + " days";
  // A regular month the new-moon search does not find (far from the table's years).
  if (!leap) return "no solar date found for lunar " + ys + "-" + ms + "-" + std::to_string(d);
  std::string out = "lunar " + ys + " has no leap month " + ms + " (윤" + ms + "월): ";
  if (why.leapMonth) return out + ys + " has 윤" + std::to_string(why.leapMonth) + "월";
  out += ys + " has none";
  if (why.nearestMonth)
    out += "; the nearest is " + std::to_string(why.nearestYear) + " 윤" +
           std::to_string(why.nearestMonth) + "월";
  return out;
}

int cmdToSolar(Args a, Context &ctx) {
  std::ostream &out = ctx.out, &err = ctx.err;
  const auto y = static_cast<int32_t>(parseInt(a[0], "lunar year", kMinYear, kMaxYear));
  const auto m = static_cast<uint16_t>(parseInt(a[1], "lunar month", 1, 12));
  const auto d = static_cast<uint16_t>(parseInt(a[2], "lunar day", 1, 30));
  const bool leap = parseInt(a[3], "leap flag", 0, 1) == 1;
  const Sky &sky = skyFor(ctx, y);
  // The input form's check, and the leap flag must come back too: a date that does not exist is
  // refused rather than run on into the next month.
  const auto s = solarOfTypedLunar(sky, y, m, d, leap, true);
  if (!s) {
    err << "daon: to-solar: " << missingLunarText(sky, y, m, d, leap) << '\n';
    return 1;
  }
  out << s->year << ' ' << s->month << ' ' << s->day << '\n';
  if (const auto other = otherMonthsAt(ctx, sky, *s)) {
    const LunarDate typed{y, m, d, leap};
    const auto there = solarOfTypedLunar(other->sky, y, m, d, leap, true);
    if (there != s)
      err << "daon: to-solar: " << other->name
          << (there ? " puts lunar " + lunarDateText(typed) + " on " + dateText(*there)
                    : " has no lunar " + lunarDateText(typed))
          << " and makes " << dateText(*s) << " lunar "
          << lunarDateText(other->sky.solarToLunar(s->year, s->month, s->day)) << " ("
          << other->option << ")\n";
  }
  return 0;
}

int cmdPillars(Args a, Context &ctx) {
  std::ostream &out = ctx.out;
  const Moment m = parseMoment(a, kMinYear, kMaxYear);
  const Sky &sky = skyFor(ctx, m.year);
  const GanjiOfMoment g = sky.ganjiOfMoment(m);
  out << arrGanji(g.yearGanji) << ' ' << arrGanji(g.monthGanji) << ' ' << arrGanji(g.dayGanji)
      << ' ' << arrGanji(g.hourGanji) << '\n';
  const auto terms = sky.jeolgiAround(m);
  for (size_t i = 0; i < terms.size(); ++i)
    out << (i ? " " : "") << terms[i].index << ':' << formatMoment(terms[i].moment);
  out << '\n';
  return 0;
}

int cmdAdjust(Args a, Context &ctx) {
  std::ostream &out = ctx.out;
  const Moment m = parseMoment(a, 1, 9999);
  const TAdjDate adj(static_cast<uint16_t>(m.year), m.month, m.day, m.hour, m.minute);
  out << formatMoment(adj.corrected()) << ' ' << adj.diffMin << '\n';
  for (std::string_view r : adj.reason) out << r << '\n';
  return 0;
}

const std::vector<Command> &commands() {
  static const std::vector<Command> list = {
      {"to-lunar", kToLunarUsage,
       "Converts the solar date Y-M-D to the Korean lunar calendar and prints\n"
       "\"Y M D L\" (L = 1 for a leap month, else 0). Years 1884..2097 use the month table,\n"
       "every other year the new-moon search. "
       "Under --sky precise, months start on the UTC+9 date of\n"
       "the true new moon and are numbered by their principal terms (years 1600..2400).\n"
       "--lunar official takes those months under either sky, --lunar table the month table.\n"
       "On a day where the month table and the official calendar part (docs/lunar.md), a\n"
       "note on stderr gives the other's lunar date.",
       3, cmdToLunar, kSkyAndLunar},
      {"to-solar", kToSolarUsage,
       "Converts the lunar date Y-M-D (L = 1 for a leap month) to the solar calendar and\n"
       "prints \"Y M D\". A lunar date that does not exist (a day past the month's end, a\n"
       "leap month the year does not have) exits 1 saying why. --sky and --lunar as for\n"
       "to-lunar.",
       4, cmdToSolar, kSkyAndLunar},
      {"pillars", kPillarsUsage,
       "Prints the year, month, day and hour pillars of the moment, then the month-opening\n"
       "term at or before it, that month's middle term and the next month-opening term as\n"
       "\"k:YYYY-MM-DD HH:MM\" (k = the term's index, 24 = the next start of spring).\n"
       "--sky precise takes the terms from the real sun (years 1600..2400) instead of the\n"
       "mean model; a term counts from the minute it falls in.",
       5, cmdPillars, kSkyOnly},
      {"adjust", "daon adjust Y M D h m",
       "Corrects a recorded Korean birth time for the 135° meridian and summer-time periods\n"
       "and prints \"YYYY-MM-DD HH:MM diffMin\", then each applied reason on a line.",
       5, cmdAdjust},
      {"calendar", kCalendarUsage, kCalendarHelp, SIZE_MAX, cmdCalendar},
      {"chart", kChartUsage, kChartHelp, SIZE_MAX, cmdChart},
      {"match", kMatchUsage, kMatchHelp, SIZE_MAX, cmdMatch},
      {"places", kPlacesUsage, kPlacesHelp, SIZE_MAX, cmdPlaces},
      {"report", kReportUsage, kReportHelp, SIZE_MAX, cmdReport},
      {"records", kRecordsUsage, kRecordsHelp, SIZE_MAX, cmdRecords},
      {"serve", kServeUsage, kServeHelp, SIZE_MAX, cmdServe},
      {"sync", kSyncUsage, kSyncHelp, SIZE_MAX, cmdSync},
      {"key", kKeyUsage, kKeyHelp, SIZE_MAX, cmdKey},
      {"backup", kBackupUsage, kBackupHelp, SIZE_MAX, cmdBackup},
      {"restore", kRestoreUsage, kRestoreHelp, SIZE_MAX, cmdRestore},
  };
  return list;
}

const Command *findCommand(std::string_view name) {
  for (const auto &c : commands())
    if (c.name == name) return &c;
  return nullptr;
}

void printUsage(std::ostream &out) {
  out << "다온 — Four Pillars charting\n\nUsage:\n  daon [--data-dir DIR]   (no command: the "
         "desktop program)\n";
  for (const auto &c : commands()) out << "  " << c.usage << '\n';
  out << "  daon --version\n";
  out << "\nRun 'daon COMMAND --help' for the details of a command.\n";
}

// What the shell completion is built from (a build step fills packaging/daon.bash-completion.in
// with it), so that it lists the options the program takes: `request`, the request's options in
// order; `place`, the place group's; `run`, the choices of the run; `free`, the place options
// whose value is typed freely; `values`, a line per option of a fixed list with the values it
// takes.
int printCompletionWords(std::string_view what, std::ostream &out) {
  struct Target {
    ChartRequest request;
  };
  if (what == "request") {
    std::string line;
    for (const auto &o : cli::requestOptions<Target>()) (line += line.empty() ? "" : " ") += o.name;
    out << line << '\n';
    return 0;
  }
  const auto words = [&out](auto &&list) {
    std::string line;
    for (const auto &e : list) (line += line.empty() ? "" : " ") += e;
    out << line << '\n';
    return 0;
  };
  std::vector<std::string_view> options;
  if (what == "place") {
    for (const PlaceFieldInfo &f : kPlaceFields) options.push_back(f.option);
    return words(options);
  }
  if (what == "free") {
    for (const PlaceFieldInfo &f : kPlaceFields)
      if (f.kind != ValueKind::Choice) options.push_back(f.option);
    return words(options);
  }
  if (what == "run") {
    for (const RunChoiceInfo &c : kRunChoices) options.push_back(c.option);
    return words(options);
  }
  if (what == "values") {
    for (const RequestFieldInfo &f : kRequestFields) {
      out << f.option;
      for (int i = 0; i <= f.last(); ++i) out << ' ' << i;
      out << '\n';
    }
    for (const PlaceFieldInfo &f : kPlaceFields) {
      if (f.kind != ValueKind::Choice) continue;
      out << f.option;
      for (std::string_view w : f.words) out << ' ' << w;
      out << '\n';
    }
    for (const RunChoiceInfo &c : kRunChoices) {
      out << c.option;
      for (std::string_view w : c.words) out << ' ' << w;
      out << '\n';
    }
    return 0;
  }
  return 2;
}

bool isHelp(std::string_view s) {
  return s == "--help" || s == "-h";
}

} // namespace

GlobalOptions splitGlobalOptions(const std::vector<std::string> &allArgs) {
  GlobalOptions g;
  for (size_t i = 0; i < allArgs.size(); ++i) {
    if (allArgs[i] == "--data-dir") {
      if (i + 1 >= allArgs.size()) {
        g.error = "--data-dir needs a folder";
        return g;
      }
      g.dataDir = allArgs[++i];
    } else if (allArgs[i].rfind("--data-dir=", 0) == 0) {
      g.dataDir = allArgs[i].substr(11);
    } else {
      g.rest.push_back(allArgs[i]);
    }
  }
  return g;
}

int runCli(const std::vector<std::string> &allArgs, std::ostream &out, std::ostream &err) {
  // --data-dir DIR may stand anywhere; every command that uses the records reads it.
  const GlobalOptions g = splitGlobalOptions(allArgs);
  if (!g.error.empty()) {
    err << "daon: " << g.error << '\n';
    return 2;
  }
  const std::vector<std::string> &args = g.rest;
  if (args.empty() || isHelp(args[0])) {
    printUsage(out);
    return 0;
  }
  if (args[0] == "--complete-words" && args.size() == 2) return printCompletionWords(args[1], out);
  if (args[0] == "--version") {
    out << "daon " DAON_VERSION "\n";
    return 0;
  }
  const Command *cmd = findCommand(args[0]);
  if (!cmd) {
    err << "daon: unknown command '" << args[0] << "' (see 'daon --help')\n";
    return 2;
  }
  for (const auto &a : Args(args).subspan(1)) {
    if (isHelp(a)) {
      out << "Usage: " << cmd->usage << "\n\n" << cmd->help << '\n';
      return 0;
    }
  }
  // Every failure of every command ends here: bad usage exits 2, anything the engines or the
  // records refuse exits 1 with its message.
  Context ctx{out, err, g.dataDir};
  try {
    std::vector<std::string> positional;
    Args rest = Args(args).subspan(1);
    if (!cmd->runChoices.empty()) {
      // --sky VALUE or --sky=VALUE of each choice the command takes; the rest are its arguments.
      for (size_t i = 0; i < rest.size(); ++i) {
        const std::string_view arg = rest[i];
        const RunChoiceInfo *choice = nullptr;
        std::string_view value;
        for (const RunChoiceInfo &c : kRunChoices) {
          if (!cmd->takes(c.choice)) continue;
          if (arg == c.option) {
            if (i + 1 >= rest.size()) throw UsageError(std::string(c.option) + " needs a value");
            choice = &c;
            value = rest[++i];
            break;
          }
          if (arg.starts_with(c.option) && arg.substr(c.option.size()).starts_with('=')) {
            choice = &c;
            value = arg.substr(c.option.size() + 1);
            break;
          }
        }
        if (choice)
          choice->set(ctx.chosen, cli::parseRunChoice(*choice, value));
        else
          positional.push_back(rest[i]);
      }
      rest = positional;
    }
    if (cmd->argCount != SIZE_MAX && rest.size() != cmd->argCount)
      throw UsageError("expects " + std::to_string(cmd->argCount) + " arguments, got " +
                       std::to_string(rest.size()) + " (usage: " + std::string(cmd->usage) + ")");
    return cmd->run(rest, ctx);
  } catch (const UsageError &e) {
    err << "daon: " << cmd->name << ": " << e.what() << '\n';
    return 2;
  } catch (const RequestError &e) {
    err << e.what() << '\n'; // the rejection's message, as it has always read
    return 1;
  } catch (const RecordsError &e) {
    err << e.what() << '\n';
    return 1;
  } catch (const std::exception &e) {
    err << "daon: " << cmd->name << ": " << e.what() << '\n';
    return 1;
  }
}

} // namespace daon
