// The client book: every saved chart with what a practitioner searches it by (its pillars, the
// start of its decades, its memo and tags), and the search language of the list and of
// `daon records list --find`.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

#include "calendar/sky.hpp"
#include "ganji/palja.hpp"
#include "records/record.hpp"

namespace daon {

// A saved chart as the book keeps it: the row (with its place, memo and tags) and what its chart
// gives, computed when it is saved (or when the index is rebuilt).
struct BookEntry {
  RecordRow row;
  std::array<int, 4> pillars{-1, -1, -1, -1}; // sixty-pair indexes, hour first; -1: no chart
  QDate luckStart;      // the exact start of the first decade (invalid when unknown)
  int32_t luckYear = 0; // the first decade's calendar year by its 대운수 (세는나이)
};

// What the chart of a row gives the book, under the sky the program charts under. A row whose
// request no longer validates gives none.
struct BookIndexRow {
  std::array<int, 4> pillars{-1, -1, -1, -1};
  QDate luckStart;
  int32_t luckYear = 0;
};
BookIndexRow bookIndexOf(const RecordRow &row, const Sky &sky);

// The search language: words separated by blanks, every one must match.
//   "#단골"           a tag (whole, ignoring case)
//   "甲子"            any natal pillar;  "일주:甲子" (시주 일주 월주 연주/년주) that pillar only
//   "1980", "1980-10", "1980-10-21", "198010"   the birth as typed, from its start
//   "대운전환:2027"   the decade luck changes in that year (its decades starting by the rule
//                    the query is made with: by 대운수, or on the exact luck-start date)
//   "010-1234-5678", "-5678", "01012345678"   a phone number holding those digits (a word of
//                     digits alone: seven or more, else it is the birth)
//   anything else     part of the name, the memo, the place or the e-mail, ignoring case
class BookQuery {
public:
  explicit BookQuery(const QString &text, LuckStartRule rule = LuckStartRule::Age);
  bool empty() const { return terms_.empty(); }
  bool matches(const BookEntry &e) const;
  // With a 대운전환 word: the day the entry's decade changes in that year.
  std::optional<QDate> luckTurn(const BookEntry &e) const;

private:
  friend class RecordStore; // narrows a search to the rows that may match, in SQL
  enum class Kind { Tag, Pillar, Birth, LuckTurn, Text };
  struct Term {
    Kind kind;
    QString text;
    int pillar = -1;   // sixty-pair index
    int position = -1; // -1 any, else 0 hour … 3 year
    int year = 0;
    QString digits = {}; // a phone number's digits the word holds
  };
  // The fewest digits a word of digits alone needs to find a phone number (fewer: a birth only).
  static constexpr int kPhoneDigitsFound = 7;
  std::vector<Term> terms_;
  LuckStartRule rule_ = LuckStartRule::Age;
};

// When the decade changes in `year`, or nothing. By 대운수 (LuckStartRule::Age) a decade opens
// with its calendar year: 1 January of it. Exactly: the exact start moved by whole decades (1
// January of the 대운수 year when the exact start is unknown).
std::optional<QDate> luckTurnIn(const BookEntry &e, int year,
                                LuckStartRule rule = LuckStartRule::Age);

} // namespace daon
