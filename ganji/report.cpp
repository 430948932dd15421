#include "ganji/report.hpp"

#include <charconv>

namespace daon {
namespace {

void appendRun(std::string &s, const RelationList &list) {
  for (auto e : list) s += e;
}

void appendSpaced(std::string &s, const LabelList &list) {
  for (auto e : list) {
    s += e;
    s += ' ';
  }
}

// Clash partners first, then the combination labels.
void appendRelation(std::string &s, const GanjiChar &g) {
  appendRun(s, g.Chung);
  appendRun(s, g.Hap);
}

const std::string &luckLine(std::string &s, int32_t number, const Tganji &p) {
  char digits[16];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, number);
  s.assign(digits, end);
  s += ':';
  appendRelation(s, p.gan);
  s += ',';
  s += p.gan.sipsinV;
  s += ',';
  s += p.StrGanji;
  s += ',';
  s += p.ji.sipsinV;
  s += ',';
  appendRelation(s, p.ji);
  s += ',';
  s += p.ji.unsungV;
  s += ',';
  appendSpaced(s, p.sinsal);
  return s;
}

// Writes the report line by line into one scratch buffer and hands each line to emit.
template <class Emit> void writeReport(const Tpalja &c, const SelectedLuck &luck, Emit emit) {
  static constexpr std::string_view kSex[2] = {"여성", "남성"};
  static constexpr std::string_view kMethod[2] = {"연해자평식", "명리정종식"};
  static constexpr std::string_view kJoja[2] = {"야자시 미적용", "야자시 적용"};
  static constexpr std::string_view kPos[4] = {"시:", "일:", "월:", "년:"};
  auto label = [](const std::string_view(&t)[2], int v) { return t[v == 1 ? 1 : 0]; };
  std::string line;
  line.reserve(256);
  auto lineOf = [&](auto &&...parts) -> const std::string & {
    line.clear();
    (line.append(parts), ...);
    return line;
  };
  const std::string solar = c.sSolarDate();
  const std::string_view s = solar;
  if (c.hourKnown())
    emit(lineOf(s.substr(0, 4), "년 ", s.substr(4, 2), "월 ", s.substr(6, 2), "일 ", s.substr(8, 2),
                "시 ", s.substr(10, 2), "분 출생, 양력 "));
  else
    emit(lineOf(s.substr(0, 4), "년 ", s.substr(4, 2), "월 ", s.substr(6, 2), "일 ",
                kHourUnknownMark, " 출생, 양력 "));
  emit(lineOf(label(kSex, static_cast<int>(c.sex())), ",",
              label(kMethod, static_cast<int>(c.method())), ", ",
              label(kJoja, static_cast<int>(c.yaja()))));
  if (c.hourKnown())
    emit(lineOf("점수 : ", std::to_string(c.TJumsu())));
  else
    emit(lineOf("점수 : ", std::to_string(c.TJumsu()), " (", kHourUnknownMark, ": 시주 제외, ",
                verdictShown(c), ")"));
  emit(lineOf("원국 시,일,월,년"));
  std::array<const Tgan *, 4> st{};
  std::array<const Tji *, 4> br{};
  for (const Position p : kPositions) {
    st[static_cast<size_t>(p)] = &c.stemAt(p);
    br[static_cast<size_t>(p)] = &c.branchAt(p);
  }
  // The four natal columns, hour first, joined by commas.
  auto columns = [&](const auto &objs, auto part) -> const std::string & {
    line.clear();
    for (size_t i = 0; i < objs.size(); ++i) {
      if (i) line += ',';
      part(*objs[i]);
    }
    return line;
  };
  emit(columns(st, [&](const Tgan &g) { appendRelation(line, g); }));
  emit(columns(st, [&](const Tgan &g) { line += g.sipsinV; }));
  emit(columns(st, [&](const Tgan &g) { line += g.jaV; }));
  emit(columns(br, [&](const Tji &g) { line += g.jaV; }));
  emit(columns(br, [&](const Tji &g) { line += g.sipsinV; }));
  emit(columns(br, [&](const Tji &g) { appendRelation(line, g); }));
  emit(columns(br, [&](const Tji &g) { line += g.jijanggan; }));
  emit(columns(br, [&](const Tji &g) { line += g.unsungV; }));
  for (int i = 0; i < 4; ++i) {
    line.assign(kPos[i]);
    if (i == 0 && !c.hourKnown()) line += kHourUnknownMark;
    appendSpaced(line, c.sinsalAt(i));
    emit(line);
  }
  if (c.hourKnown())
    emit(lineOf("대운"));
  else
    emit(lineOf("대운 (", kDayLuckStartNote, ")"));
  for (int i = 0; i < 10; ++i) emit(luckLine(line, c.aDaeunNo()[i], c.Daeun()[i]));
  if (luck.years) {
    emit(lineOf("세운"));
    for (int i = 0; i < 10; ++i) emit(luckLine(line, luck.years->aSeunNo[i], luck.years->Seun[i]));
  }
}

} // namespace

void appendReport(std::string &out, const Tpalja &chart, const SelectedLuck &luck) {
  writeReport(chart, luck, [&out](const std::string &line) {
    out += line;
    out += '\n';
  });
}

TextList reportLines(const Tpalja &chart, const SelectedLuck &luck) {
  TextList lines;
  writeReport(chart, luck, [&lines](const std::string &line) { lines.push_back(line); });
  return lines;
}

} // namespace daon
