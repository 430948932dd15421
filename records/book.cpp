#include "records/book.hpp"

#include <QRegularExpression>

#include "ganji/birthmoment.hpp"
#include "ganji/palja.hpp"
#include "ganji/request.hpp"
#include "records/recordstore.hpp"

namespace daon {

BookIndexRow bookIndexOf(const RecordRow &row, const Sky &sky) {
  BookIndexRow out;
  if (!rowProblem(row).isEmpty()) return out;
  const ChartRequest r = requestOfRecord(row);
  try {
    const ValidRequest valid = validateRequest(r, sky);
    const Tpalja chart = makePalja(valid);
    out.pillars = chart.pillarIndexes();
    out.luckYear = chart.birthYear() + chart.DaeunNo() - 1;
    const Moment d = birthMomentOf(valid.request(), chart).luck.date;
    out.luckStart = QDate(d.year, d.month, d.day);
  } catch (const std::exception &) {
    return {}; // a stored row the chart cannot be built from: found by its texts only
  }
  return out;
}

std::optional<QDate> luckTurnIn(const BookEntry &e, int year, LuckStartRule rule) {
  // The decades start every ten years from the first: one comparison, no calendar walk.
  const bool exact = rule == LuckStartRule::Exact && e.luckStart.isValid();
  const int first = exact ? e.luckStart.year() : e.luckYear;
  if (first <= 0) return std::nullopt;
  const int k = year - first;
  if (k < 0 || k % 10 != 0 || k / 10 >= 10) return std::nullopt;
  if (!exact) return QDate(year, 1, 1);
  const QDate d = e.luckStart.addYears(k);
  return d.year() == year ? std::optional<QDate>(d) : std::nullopt;
}

BookQuery::BookQuery(const QString &text, LuckStartRule rule) : rule_(rule) {
  static const QRegularExpression date(
      QStringLiteral("^(\\d{4})(?:-(\\d{1,2})(?:-(\\d{1,2}))?)?$"));
  static const QRegularExpression digits(QStringLiteral("^\\d{4,12}$"));
  static const QRegularExpression turn(QStringLiteral("^대운전환:(\\d{1,4})$"));
  static const QString positions[5] = {QStringLiteral("시주:"), QStringLiteral("일주:"),
                                       QStringLiteral("월주:"), QStringLiteral("연주:"),
                                       QStringLiteral("년주:")};
  for (const QString &word :
       text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
    Term t{Kind::Text, word};
    if (word.size() > 1 && word.startsWith('#')) {
      t = {Kind::Tag, word.mid(1)};
    } else if (const auto m = turn.match(word); m.hasMatch()) {
      t.kind = Kind::LuckTurn;
      t.year = m.captured(1).toInt();
    } else if (const int g = getGanjiNo(word.toStdString()); g >= 0) {
      t.kind = Kind::Pillar;
      t.pillar = g;
    } else if (const auto m = date.match(word); m.hasMatch()) {
      t.kind = Kind::Birth;
      t.text = m.captured(1);
      if (m.capturedLength(2)) t.text += m.captured(2).rightJustified(2, '0');
      if (m.capturedLength(3)) t.text += m.captured(3).rightJustified(2, '0');
    } else if (digits.match(word).hasMatch()) {
      t.kind = Kind::Birth;
    } else {
      for (int i = 0; i < 5; ++i)
        if (word.startsWith(positions[i])) {
          const int p = getGanjiNo(word.mid(positions[i].size()).toStdString());
          if (p >= 0) t = {Kind::Pillar, word, p, std::min(i, 3)};
        }
    }
    // A word of a phone number's characters ("010-1234", "-5678") finds the phones holding its
    // digits, blanks and hyphens aside.
    static const QRegularExpression phone(QStringLiteral("^[0-9+()-]*[0-9][0-9+()-]*$"));
    if (t.kind == Kind::Text && phone.match(word).hasMatch()) t.digits = phoneDigits(word);
    terms_.push_back(t);
  }
}

bool BookQuery::matches(const BookEntry &e) const {
  for (const Term &t : terms_) {
    switch (t.kind) {
    case Kind::Tag:
      if (!std::any_of(e.row.tags.begin(), e.row.tags.end(), [&](const QString &tag) {
            return tag.compare(t.text, Qt::CaseInsensitive) == 0;
          }))
        return false;
      break;
    case Kind::Pillar:
      if (t.position >= 0
              ? e.pillars[static_cast<size_t>(t.position)] != t.pillar
              : std::find(e.pillars.begin(), e.pillars.end(), t.pillar) == e.pillars.end())
        return false;
      break;
    case Kind::Birth:
      // Seven digits or more may be a phone number too ("01012345678").
      if (!e.row.BIRTH.startsWith(t.text) &&
          !(t.text.size() >= kPhoneDigitsFound && phoneDigits(e.row.phone).contains(t.text)))
        return false;
      break;
    case Kind::LuckTurn:
      if (!luckTurnIn(e, t.year, rule_)) return false;
      break;
    case Kind::Text:
      if (!e.row.NAME.contains(t.text, Qt::CaseInsensitive) &&
          !e.row.memo.contains(t.text, Qt::CaseInsensitive) &&
          !(e.row.place &&
            (*e.row.place)[PlaceField::Place].text.contains(t.text, Qt::CaseInsensitive)) &&
          !e.row.email.contains(t.text, Qt::CaseInsensitive) &&
          !(!t.digits.isEmpty() && phoneDigits(e.row.phone).contains(t.digits)))
        return false;
      break;
    }
  }
  return true;
}

std::optional<QDate> BookQuery::luckTurn(const BookEntry &e) const {
  for (const Term &t : terms_)
    if (t.kind == Kind::LuckTurn) return luckTurnIn(e, t.year, rule_);
  return std::nullopt;
}

} // namespace daon
