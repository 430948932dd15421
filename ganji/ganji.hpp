// Stems, branches and pillars as value objects; ten gods, twelve stages, and the relations
// between stems and branches.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace daon {

// Ordinary ordered list of labels; duplicates allowed.
using LabelList = std::vector<std::string>;

// The metal element is the compatibility ideograph U+F90A everywhere, never U+91D1.
#define DAON_METAL "\xEF\xA4\x8A"

inline constexpr std::array<std::string_view, 10> arrGan = {"甲", "乙", "丙", "丁", "戊",
                                                            "己", "庚", "辛", "壬", "癸"};
inline constexpr std::array<std::string_view, 12> arrJi = {"子", "丑", "寅", "卯", "辰", "巳",
                                                           "午", "未", "申", "酉", "戌", "亥"};
inline constexpr std::array<std::string_view, 5> arrOhang = {"木", "火", "土", DAON_METAL, "水"};
inline constexpr std::array<std::string_view, 12> arrUnsung = {
    "장생", "목욕", "관대", "건록", "제왕", "쇠", "병", "사", "묘", "절", "태", "양"};

// Name of sixty-pair index n (0..59): stem n mod 10 then branch n mod 12.
std::string_view arrGanji(int n);
// Pair index of a sixty-pair name; -1 for any other text.
int getGanjiNo(std::string_view text);
std::string_view getOhang(std::string_view text);
int8_t getEmyang(std::string_view text);
int8_t getEmyangO(std::string_view text);

int stemIndex(std::string_view text);   // -1 when not a stem name
int branchIndex(std::string_view text); // -1 when not a branch name

// Ascending order of code points (UTF-8 byte order), stable: digit labels come first and Hangul
// labels in ascending Hangul order, which is what every sorted label list requires.
void sortLabels(LabelList &list);
bool holds(const LabelList &list, std::string_view label);

class Tgan {
public:
  Tgan() = default;
  explicit Tgan(std::string_view aganji);
  virtual ~Tgan() = default;
  Tgan(const Tgan &) = default;
  Tgan &operator=(const Tgan &) = default;

  std::string jaV;
  std::string OhangV;
  int8_t emyangV = 0;
  int8_t emyangoV = 0;
  int8_t jumsu = 0;
  std::string sipsinV;
  LabelList Hap;
  LabelList Chung;
  LabelList Hyung; // kept for the record layout; nothing fills it

  // Ten-god label of `other` relative to this (day) stem; empty when an element is unknown.
  std::string_view getSipsin(const Tgan &other) const;
  // Twelve-stage index of this (day) stem at `branch`; -1 for unknown names.
  int8_t getUnsung(std::string_view branch, int method) const;

  // Each test labels only this object (chkAmHap: as `side` says).
  void chkGanHap(const Tgan &other);
  void chkJiHap(const Tgan &other);
  void chkAmHap(Tgan &branch, int16_t side);

protected:
  int8_t stem_ = -1;   // index into arrGan, -1 when jaV is no stem
  int8_t branch_ = -1; // index into arrJi, -1 when jaV is no branch
};

class Tji : public Tgan {
public:
  Tji() = default;
  explicit Tji(std::string_view aganji);
  std::string jijanggan;
  std::string unsungV;
};

class Tganji {
public:
  explicit Tganji(std::string_view aganji);
  Tji ji;
  Tgan gan;
  std::string StrGanji;
  LabelList sinsal;
};

std::string_view unsungLabel(int8_t stage); // empty for -1
std::string_view getOhangStyle(const Tgan &g);

bool isGwimun(std::string_view text);
bool isBaekho(std::string_view text);
bool isGoegang(std::string_view text);

} // namespace daon
