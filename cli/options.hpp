// Declarative option tables: one row per option says its name, its value, its help and how it
// applies to what the command builds. Parsing, the usage fragment and the help lines all come
// from the same rows, so they cannot disagree.
#pragma once

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/args.hpp"
#include "ganji/lookups.hpp"
#include "ganji/request.hpp"

namespace daon::cli {

template <class Target> struct Option {
  std::string_view name;      // "--sex"
  std::string_view value;     // the value as the usage line shows it ("0|1"); empty for a flag
  std::string_view helpValue; // the value's name beside the option in the help ("K"), if any
  std::string_view help;      // lines joined by '\n'
  void (*apply)(Target &target, std::string_view value, std::string_view name);
  bool flag() const { return value.empty(); }
};

template <class Target> using OptionTable = std::vector<Option<Target>>;

struct Parsed {
  std::vector<std::string> positional;
  std::vector<std::string_view> seen; // option names in the order given
  bool has(std::string_view name) const {
    return std::find(seen.begin(), seen.end(), name) != seen.end();
  }
};

// Reads --name VALUE, --name=VALUE and flags; any other word is positional when the command takes
// such words, else an unknown option.
template <class Target>
Parsed parseOptions(const OptionTable<Target> &table, Args args, Target &target,
                    bool positionalAllowed) {
  Parsed parsed;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    if (name.rfind("--", 0) != 0) {
      if (!positionalAllowed) throw UsageError("unknown option '" + args[i] + "'");
      parsed.positional.push_back(name);
      continue;
    }
    std::string inlineValue;
    bool hasInline = false;
    if (const auto eq = name.find('='); eq != std::string::npos) {
      inlineValue = name.substr(eq + 1);
      hasInline = true;
      name.resize(eq);
    }
    const auto row = std::find_if(table.begin(), table.end(),
                                  [&](const Option<Target> &o) { return o.name == name; });
    if (row == table.end() || (row->flag() && hasInline))
      throw UsageError("unknown option '" + args[i] + "'");
    std::string value;
    if (!row->flag()) {
      if (!hasInline && i + 1 >= args.size()) throw UsageError(name + " needs a value");
      value = hasInline ? inlineValue : args[++i];
    }
    row->apply(target, value, row->name);
    parsed.seen.push_back(row->name);
  }
  return parsed;
}

// "[--calendar 0|1|2] [--sex 0|1] …" for the rows from `first` on.
template <class Target>
std::string optionUsage(const OptionTable<Target> &table, size_t first = 0,
                        size_t count = SIZE_MAX) {
  std::string out;
  for (size_t i = first; i < table.size() && i - first < count; ++i) {
    if (!out.empty()) out += ' ';
    out += '[';
    out += table[i].name;
    if (!table[i].flag()) (out += ' ') += table[i].value;
    out += ']';
  }
  return out;
}

// One help line per option: the name (and value name) in a column of 13, then the help, its
// further lines indented under it.
template <class Target> std::string optionHelp(const OptionTable<Target> &table) {
  std::string out;
  for (const auto &o : table) {
    std::string head = std::string(o.name);
    if (!o.helpValue.empty()) (head += ' ') += o.helpValue;
    head.resize(std::max<size_t>(head.size() + 1, 13), ' ');
    std::string_view help = o.help;
    out += "  " + head;
    for (size_t nl; (nl = help.find('\n')) != std::string_view::npos; help.remove_prefix(nl + 1))
      (out += help.substr(0, nl)) += "\n" + std::string(15, ' ');
    (out += help) += '\n';
  }
  return out;
}

// A coded field's values as the usage line shows them: "0|1|2" for a short list, else "0..14".
inline std::string_view codeValues(RequestField field) {
  static const auto texts = [] {
    std::array<std::string, kRequestFields.size()> out;
    for (const RequestFieldInfo &f : kRequestFields) {
      std::string &t = out[static_cast<size_t>(f.field)];
      if (f.last() <= 2)
        for (int16_t i = 0; i <= f.last(); ++i) t += (i ? "|" : "") + std::to_string(i);
      else
        t = "0.." + std::to_string(f.last());
    }
    return out;
  }();
  return texts[static_cast<size_t>(field)];
}

// The request's own options, shared by `report` and `records add`: Target has a ChartRequest
// member `request`.
template <class Target> OptionTable<Target> requestOptions() {
  OptionTable<Target> table = {
      {"--birth", "YYYYMMDDHHMM", "",
       "the birth moment as typed, 12 digits (solar or lunar per --calendar)",
       [](Target &t, std::string_view v, std::string_view) { t.request.Birth = v; }},
      {"--name", "N", "", "the person's name (default empty)",
       [](Target &t, std::string_view v, std::string_view) { t.request.Name = v; }},
  };
  // The coded fields, from the one table of them.
  for (const RequestFieldInfo &f : kRequestFields)
    table.push_back({f.option, codeValues(f.field), "", f.help,
                     [](Target &t, std::string_view v, std::string_view n) {
                       const RequestFieldInfo &info = fieldInfo(*fieldOfOption(n));
                       info.set(t.request, static_cast<int32_t>(parseInt(v, n, 0, info.last())));
                     }});
  return table;
}

// Degrees east or north: a decimal number within ±limit.
inline double parseDegrees(std::string_view v, std::string_view name, double limit) {
  double d = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
  if (ec != std::errc() || end != v.data() + v.size() || !(d >= -limit && d <= limit))
    throw UsageError(std::string(name) + " must be a number of degrees within ±" +
                     std::to_string(static_cast<int>(limit)));
  return d;
}

// The place of birth and the clock of the pillars, shared by `report` and `chart`: Target has a
// ChartRequest `request` and a std::string `placeQuery` (the --place the command looks up).
template <class Target> OptionTable<Target> placeOptions() {
  OptionTable<Target> table;
  for (const PlaceFieldInfo &f : kPlaceFields)
    table.push_back({f.option, f.value, f.helpValue, f.help,
                     [](Target &t, std::string_view v, std::string_view n) {
                       const PlaceFieldInfo &info = placeFieldInfo(*placeFieldOfOption(n));
                       switch (info.kind) {
                       case ValueKind::Text:
                         // A place is looked up (resolvePlace); the other texts are taken as given.
                         if (info.field == PlaceField::Place)
                           t.placeQuery = v;
                         else
                           t.request.*info.text = v;
                         break;
                       case ValueKind::Number:
                         t.request.*info.number = parseDegrees(v, n, info.limit);
                         break;
                       case ValueKind::Choice:
                         const auto code = info.codeOf(v);
                         if (!code) throw UsageError(std::string(info.refusal));
                         info.setCode(t.request, *code);
                         break;
                       }
                     }});
  return table;
}

// Looks a --place up: the best match fills the request's place, zone and coordinates.
// A place and a region other than 기준시 are refused: each brings its own longitude minutes.
template <class Target> void resolvePlace(Target &t, Context &ctx) {
  if ((!t.placeQuery.empty() || !t.request.Zone.empty() || t.request.Longitude) &&
      t.request.Dosi != 0)
    throw UsageError("--region cannot be given with a place (--place, --zone or --longitude): "
                     "choose one");
  if (t.placeQuery.empty()) return;
  const auto place = ctx.places().find(t.placeQuery);
  if (!place) throw RequestError("'" + t.placeQuery + "'(으)로 시작하는 곳이 없습니다.");
  t.request.Place = place->name;
  t.request.Zone = place->zone;
  t.request.Longitude = place->longitude;
  t.request.Latitude = place->latitude;
}

// Choosing luck, shared by `report` and `chart`: Target has int members `decade` and `year`.
template <class Target> OptionTable<Target> luckOptions() {
  return {
      {"--decade", "K", "K", "select decade K (0..9): adds the ten years of that decade",
       [](Target &o, std::string_view v, std::string_view n) {
         o.decade = static_cast<int>(parseInt(v, n, 0, 9));
       }},
      {"--year", "K", "K", "with --decade, select year K (0..9) of that decade",
       [](Target &o, std::string_view v, std::string_view n) {
         o.year = static_cast<int>(parseInt(v, n, 0, 9));
       }},
  };
}

// A choice of the run's values as the usage line shows them: "mean|precise".
inline std::string_view runChoiceValueText(RunChoice choice) {
  static const auto texts = [] {
    std::array<std::string, kRunChoices.size()> out;
    for (const RunChoiceInfo &c : kRunChoices)
      out[static_cast<size_t>(c.choice)] = runChoiceValues(c);
    return out;
  }();
  return texts[static_cast<size_t>(choice)];
}

// The option of a choice of the run (--sky, --lunar), from the table: Target has a RunChoices
// `run`. `help` stands for the table's where a command says more of it.
template <class Target>
Option<Target> runChoiceOption(RunChoice choice, std::string_view help = {}) {
  const RunChoiceInfo &info = runChoiceInfo(choice);
  return {info.option, runChoiceValueText(choice), "", help.empty() ? info.help : help,
          [](Target &o, std::string_view v, std::string_view n) {
            const RunChoiceInfo &info = runChoiceInfo(*runChoiceOfOption(n));
            info.set(o.run, parseRunChoice(info, v));
          }};
}

// The options of every choice of the run, in the table's order.
template <class Target> OptionTable<Target> runChoiceOptions() {
  OptionTable<Target> table;
  for (const RunChoiceInfo &c : kRunChoices) table.push_back(runChoiceOption<Target>(c.choice));
  return table;
}

// "[--sky mean|precise] [--lunar table|official]": the usage of the choices of the run given (all
// of them when none is).
inline std::string runChoiceUsage(std::span<const RunChoice> choices = {}) {
  std::string out;
  for (const RunChoiceInfo &c : kRunChoices) {
    if (!choices.empty() && std::find(choices.begin(), choices.end(), c.choice) == choices.end())
      continue;
    (out += out.empty() ? "[" : " [") += c.option;
    ((out += ' ') += runChoiceValueText(c.choice)) += ']';
  }
  return out;
}

// Where schools differ on the readings beside the chart: Target has a ReadingOptions `readings`.
template <class Target> OptionTable<Target> readingChoiceOptions() {
  return {
      {"--stem-clash", "chart|opposite", "",
       "천간충: the chart's ten pairs (default) or only 甲庚 乙辛 丙壬 丁癸",
       [](Target &t, std::string_view v, std::string_view) {
         const auto rule = stemClashRuleOf(v);
         if (!rule) throw UsageError("--stem-clash must be chart or opposite");
         t.readings.stemClash = *rule;
       }},
      {"--star-basis", "year|day", "",
       "the branch the twelve stars (12신살) count from: the year's (default) or the day's",
       [](Target &t, std::string_view v, std::string_view) {
         const auto basis = starBasisOf(v);
         if (!basis) throw UsageError("--star-basis must be year or day");
         t.readings.starBasis = *basis;
       }},
      {"--luck-start", "age|exact", "",
       "when a decade starts: by its 대운수 (default; the decade of 대운수 N from the year\n"
       "one is N in 세는나이) or on the exact luck-start date, moved by whole decades",
       [](Target &t, std::string_view v, std::string_view) {
         const auto rule = luckStartRuleOf(v);
         if (!rule) throw UsageError("--luck-start must be age or exact");
         t.readings.luckStart = *rule;
       }},
  };
}

// Where the coded options (--calendar …) stand in requestOptions, and how many: the usage lines
// list the birth and name apart.
inline constexpr size_t kRequestCodeOptions = 2;
inline constexpr size_t kRequestCodeCount = kRequestFields.size();

} // namespace daon::cli
