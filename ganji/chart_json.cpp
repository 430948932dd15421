#include "ganji/chart_json.hpp"

#include "ganji/birthmoment.hpp"
#include "ganji/hints.hpp"
#include "ganji/fields.hpp"

#include "calendar/birthtime.hpp"
#include "calendar/gregorian.hpp"
#include "calendar/jeolgi.hpp"

#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <rapidjson/allocators.h>
#include <rapidjson/prettywriter.h>

namespace daon {
namespace {

// The writer's output: a buffer on the stack, handed on to the caller's string whenever it fills
// and at the end (a string would be filled with zeros before it is written). The free functions
// below let the writer put runs of characters without a check each.
class StringSink {
public:
  using Ch = char;
  explicit StringSink(std::string &out) : out_(out) {}
  StringSink(const StringSink &) = delete;
  StringSink &operator=(const StringSink &) = delete;
  ~StringSink() { flush(); }

  void reserve(size_t n) {
    if (static_cast<size_t>(end_ - pos_) < n) [[unlikely]]
      make(n);
  }
  void putUnsafe(char c) { *pos_++ = c; }
  void putUnsafe(char c, size_t n) {
    std::memset(pos_, c, n);
    pos_ += n;
  }
  // Most runs are a few characters (a key, a label): copied in two overlapping moves of a fixed
  // size, without a call.
  void putUnsafe(const char *s, size_t n) {
    char *const d = pos_;
    pos_ += n;
    if (n >= 16 || n == 0) {
      if (n) std::memcpy(d, s, n);
    } else if (n >= 8) {
      std::memcpy(d, s, 8);
      std::memcpy(d + n - 8, s + n - 8, 8);
    } else if (n >= 4) {
      std::memcpy(d, s, 4);
      std::memcpy(d + n - 4, s + n - 4, 4);
    } else {
      d[0] = s[0];
      d[n / 2] = s[n / 2];
      d[n - 1] = s[n - 1];
    }
  }
  // An indentation of at most 32 spaces as one fixed move (room for it is reserved).
  void putSpaces(size_t n) {
    static constexpr char kSpaces[32] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                         ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                         ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    if (n > sizeof kSpaces) return putUnsafe(' ', n);
    std::memcpy(pos_, kSpaces, sizeof kSpaces);
    pos_ += n;
  }
  void Put(char c) {
    reserve(1);
    putUnsafe(c);
  }
  void Flush() {}

private:
  void flush() {
    out_.append(begin_, pos_);
    pos_ = begin_;
  }
  // Room for n more: the buffer handed on, and a larger one for a string longer than it.
  void make(size_t n) {
    flush();
    if (n <= static_cast<size_t>(end_ - begin_)) return;
    large_ = std::make_unique<char[]>(n);
    begin_ = pos_ = large_.get();
    end_ = begin_ + n;
  }
  std::string &out_;
  char buffer_[16 << 10];
  std::unique_ptr<char[]> large_;
  char *begin_ = buffer_;
  char *pos_ = buffer_;
  char *end_ = buffer_ + sizeof buffer_;
};

// Found by argument lookup, ahead of the library's generic ones.
inline void PutReserve(StringSink &s, size_t n) {
  s.reserve(n);
}
inline void PutUnsafe(StringSink &s, char c) {
  s.putUnsafe(c);
}
inline void PutN(StringSink &s, char c, size_t n) {
  s.reserve(n);
  s.putUnsafe(c, n);
}

using Writer = rapidjson::PrettyWriter<StringSink, rapidjson::UTF8<>, rapidjson::UTF8<>,
                                       rapidjson::MemoryPoolAllocator<>>;

} // namespace
} // namespace daon

// A string: its runs of characters that need no escape go out as single copies, found eight
// characters at a time; '"', '\\' and control characters escaped as the document always had them
// (\n, \u001f).
template <>
inline bool daon::Writer::Base::WriteString(const char *str, rapidjson::SizeType length) {
  daon::StringSink &os = *os_;
  os.reserve(2 + static_cast<size_t>(length) * 6);
  os.putUnsafe('"');
  constexpr uint64_t kOnes = 0x0101010101010101, kHigh = 0x8080808080808080;
  auto hasZero = [&](uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  const char *p = str;
  const char *const end = str + length;
  while (true) {
    const char *const run = p;
    for (; end - p >= 8; p += 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      if (((w - kOnes * 0x20) & ~w & kHigh) | hasZero(w ^ (kOnes * '"')) |
          hasZero(w ^ (kOnes * '\\')))
        break;
    }
    while (p != end && static_cast<unsigned char>(*p) >= 0x20 && *p != '"' && *p != '\\') ++p;
    os.putUnsafe(run, static_cast<size_t>(p - run));
    if (p == end) break;
    const auto c = static_cast<unsigned char>(*p++);
    os.putUnsafe('\\');
    switch (c) {
    case '"':
      os.putUnsafe('"');
      break;
    case '\\':
      os.putUnsafe('\\');
      break;
    case '\b':
      os.putUnsafe('b');
      break;
    case '\f':
      os.putUnsafe('f');
      break;
    case '\n':
      os.putUnsafe('n');
      break;
    case '\r':
      os.putUnsafe('r');
      break;
    case '\t':
      os.putUnsafe('t');
      break;
    default: {
      static constexpr char kHex[] = "0123456789abcdef";
      const char u[5] = {'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
      os.putUnsafe(u, 5);
    }
    }
  }
  os.putUnsafe('"');
  return true;
}

// What comes before a value: the comma or colon, the line break and the indentation, put with
// one check for room. Two spaces a level, as SetIndent(' ', 2) asks.
template <> inline void daon::Writer::PrettyPrefix(rapidjson::Type) {
  if (Base::level_stack_.Empty()) {
    Base::hasRoot_ = true;
    return;
  }
  typename Base::Level *const level = Base::level_stack_.template Top<typename Base::Level>();
  const size_t indent =
      Base::level_stack_.GetSize() / sizeof(typename Base::Level) * indentCharCount_;
  daon::StringSink &os = *Base::os_;
  os.reserve(2 + std::max<size_t>(indent, 32));
  const bool name = !level->inArray && level->valueCount % 2 == 0;
  if (level->valueCount > 0) {
    if (level->inArray || name) {
      os.putUnsafe(',');
      os.putUnsafe('\n');
    } else {
      os.putUnsafe(':');
      os.putUnsafe(' ');
    }
  } else {
    os.putUnsafe('\n');
  }
  if (level->inArray || name) os.putSpaces(indent);
  level->valueCount++;
}

// The indentation before a closing bracket, as one move.
template <> inline void daon::Writer::WriteIndent() {
  const size_t indent =
      Base::level_stack_.GetSize() / sizeof(typename Base::Level) * indentCharCount_;
  daon::StringSink &os = *Base::os_;
  os.reserve(std::max<size_t>(indent, 32));
  os.putSpaces(indent);
}

// A key: one of the document's own names (this file's and the engine tables' fixed texts), which
// never need an escape, copied as they are.
template <> inline bool daon::Writer::Key(const char *str, rapidjson::SizeType length, bool) {
  PrettyPrefix(rapidjson::kStringType);
  daon::StringSink &os = *Base::os_;
  os.reserve(2 + static_cast<size_t>(length));
  os.putUnsafe('"');
  os.putUnsafe(str, length);
  os.putUnsafe('"');
  return true;
}

// Integers straight into the room reserved for them, as the library does for its own buffer.
template <> inline bool daon::Writer::Base::WriteInt64(int64_t i) {
  char buffer[24];
  const char *const end = rapidjson::internal::i64toa(i, buffer);
  os_->reserve(static_cast<size_t>(end - buffer));
  os_->putUnsafe(buffer, static_cast<size_t>(end - buffer));
  return true;
}

namespace daon {
namespace {

// A double as the chart's JSON has always written it: the shortest digits that read back as the
// same number, in plain decimals from 0.0001 to below 1e15 (an integral value with ".0"), else as
// d.ddde-XX; NaN and infinities as null.
char *putDouble(char *out, double v) {
  if (!std::isfinite(v)) return std::copy_n("null", 4, out);
  if (std::signbit(v)) {
    *out++ = '-';
    v = -v;
  }
  if (v == 0) return std::copy_n("0.0", 3, out);
  char sci[32];
  char *const end = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific).ptr;
  char *const e = std::find(sci, end, 'e');
  char digits[24];
  int k = 0; // the count of significant digits
  for (const char *p = sci; p != e; ++p)
    if (*p != '.') digits[k++] = *p;
  int exponent = 0;
  std::from_chars(e + 1 + (e[1] == '+'), end, exponent);
  const int n = exponent + 1; // where the decimal point falls, counted from the first digit
  constexpr int kMaxExp = 15, kMinExp = -4;
  if (k <= n && n <= kMaxExp) {
    out = std::copy_n(digits, k, out);
    out = std::fill_n(out, n - k, '0');
    return std::copy_n(".0", 2, out);
  }
  if (0 < n && n <= kMaxExp) {
    out = std::copy_n(digits, n, out);
    *out++ = '.';
    return std::copy_n(digits + n, k - n, out);
  }
  if (kMinExp < n && n <= 0) {
    out = std::copy_n("0.", 2, out);
    out = std::fill_n(out, -n, '0');
    return std::copy_n(digits, k, out);
  }
  *out++ = digits[0];
  if (k > 1) {
    *out++ = '.';
    out = std::copy_n(digits + 1, k - 1, out);
  }
  *out++ = 'e';
  int x = n - 1;
  *out++ = x < 0 ? '-' : '+';
  x = std::abs(x);
  if (x >= 100) *out++ = static_cast<char>('0' + x / 100);
  *out++ = static_cast<char>('0' + x / 10 % 10);
  *out++ = static_cast<char>('0' + x % 10);
  return out;
}

// Whether s is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool validUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int n = 0;
    uint32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF)
      n = 1, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF)
      n = 2, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4)
      n = 3, cp = c & 0x07;
    else
      return false;
    if (i + static_cast<size_t>(n) >= s.size()) return false;
    for (int j = 1; j <= n; ++j) {
      const auto d = static_cast<unsigned char>(s[i + static_cast<size_t>(j)]);
      if ((d & 0xC0) != 0x80) return false;
      cp = cp << 6 | (d & 0x3F);
    }
    if ((n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += static_cast<size_t>(n) + 1;
  }
  return true;
}

// One chart's document, written as it goes: two-space indentation, one array element a line,
// [] and {} when empty. No tree is built.
class JsonOut {
public:
  explicit JsonOut(std::string &out)
      : sink_(out), pool_(pool_buffer_, sizeof pool_buffer_), w_(sink_, &pool_) {
    w_.SetIndent(' ', 2);
  }

  void beginObject() { w_.StartObject(); }
  void beginObject(std::string_view key) {
    this->key(key);
    w_.StartObject();
  }
  void endObject() { w_.EndObject(); }
  void beginArray() { w_.StartArray(); }
  void beginArray(std::string_view key) {
    this->key(key);
    w_.StartArray();
  }
  void endArray() { w_.EndArray(); }

  void key(std::string_view k) { w_.Key(k.data(), static_cast<rapidjson::SizeType>(k.size())); }
  // The chart's own texts (table names, characters, moments): known to be plain UTF-8.
  void value(std::string_view s) {
    w_.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
  }
  void value(const std::string &s) { value(std::string_view(s)); }
  void value(const char *s) { value(std::string_view(s)); }
  void value(bool b) { w_.Bool(b); }
  template <std::integral T>
  requires(!std::same_as<T, bool>) void value(T n) {
    if constexpr (std::is_signed_v<T>)
      w_.Int64(n);
    else
      w_.Uint64(n);
  }
  void value(double d) {
    char buf[40];
    w_.RawValue(buf, static_cast<size_t>(putDouble(buf, d) - buf), rapidjson::kNumberType);
  }
  void null() { w_.Null(); }
  template <class T> void member(std::string_view k, const T &v) {
    key(k);
    value(v);
  }
  template <class List> void strings(std::string_view k, const List &list) {
    beginArray(k);
    for (const auto &s : list) value(std::string_view(s));
    endArray();
  }

  // Text a person typed (a name, a place): text that is not UTF-8 is refused, as a JSON reader
  // would refuse the document.
  void text(std::string_view k, std::string_view s) {
    if (!validUtf8(s))
      throw std::invalid_argument("The chart's " + std::string(k) +
                                  " is not UTF-8 text and cannot be written as JSON.");
    member(k, s);
  }

  // Moments, written without a text of their own.
  void moment(std::string_view k, const Moment &m) {
    char buf[kMomentTextSize];
    member(k, std::string_view(buf, static_cast<size_t>(writeMoment(buf, m) - buf)));
  }
  void isoMoment(std::string_view k, const Moment &m, int32_t offsetSeconds) {
    char buf[kMomentTextSize];
    member(k,
           std::string_view(buf, static_cast<size_t>(writeIsoMoment(buf, m, offsetSeconds) - buf)));
  }

private:
  StringSink sink_;
  // The writer's stack of open objects and arrays stays in this buffer: a chart is six deep.
  alignas(8) char pool_buffer_[1024];
  rapidjson::MemoryPoolAllocator<> pool_;
  Writer w_;
};

void charObject(JsonOut &j, const GanjiChar &g) {
  j.member("char", g.jaV);
  j.member("element", g.OhangV);
  j.member("polarity", g.polarity);
  j.member("displayPolarity", g.displayPolarity);
  j.member("tenGod", g.sipsinV);
  j.member("points", g.jumsu);
  j.strings("hap", g.Hap);
  j.strings("chung", g.Chung);
}

void stemObject(JsonOut &j, std::string_view key, const Tgan &s) {
  j.beginObject(key);
  charObject(j, s);
  j.endObject();
}

void branchObject(JsonOut &j, std::string_view key, const Tji &b) {
  j.beginObject(key);
  charObject(j, b);
  j.member("hiddenStems", b.jijanggan);
  j.member("stage", b.unsungV);
  j.endObject();
}

// The members every pillar object opens with: its text, stem, branch and stars.
void pillarMembers(JsonOut &j, const Tganji &p) {
  j.member("pillar", p.StrGanji);
  stemObject(j, "stem", p.gan);
  branchObject(j, "branch", p.ji);
  j.strings("stars", p.sinsal);
}

std::string_view isoUtc(char *buf, int64_t utcSeconds) {
  const Moment m = momentAtOffset(utcSeconds, 0);
  const int64_t sec = ((utcSeconds % 60) + 60) % 60;
  const int n = std::snprintf(buf, kMomentTextSize, "%04d-%02d-%02dT%02d:%02d:%02dZ", m.year,
                              m.month, m.day, m.hour, m.minute, static_cast<int>(sec));
  return {buf, static_cast<size_t>(n)};
}

// Where the birth moment comes from: the instant, the place and basis, each correction, the
// moment of the day and hour pillars, the terms around it and the exact start of the luck.
void birthMoment(JsonOut &j, const ChartRequest &r, const Tpalja &c, const BirthMoment &m) {
  char buf[kMomentTextSize];
  j.member("instant", isoUtc(buf, m.clock.utcSeconds));
  // Every moment with the offset of its clock (ISO 8601), beside the forms kept for readers.
  j.isoMoment("enteredAt", m.entered, m.enteredOffset);
  if (r.placed()) {
    j.beginObject("place");
    for (const PlaceFieldInfo *f : chartPlaceFields()) {
      switch (f->kind) {
      case ValueKind::Text:
        j.text(f->member, r.*f->text);
        break;
      case ValueKind::Number:
        if (const std::optional<double> &v = r.*f->number) {
          j.member(f->member, *v);
        } else {
          j.key(f->member);
          j.null();
        }
        break;
      case ValueKind::Choice:
        j.member(f->member, f->wordOf(f->code(r)));
        break;
      }
    }
    j.endObject();
  }
  j.member("basis", timeBasisName(r.Basis));
  j.moment("pillarMoment", c.correctedMoment());
  j.isoMoment("pillarMomentAt", c.correctedMoment(), m.pillarOffset);
  j.beginArray("corrections");
  for (const Correction &x : m.corrections) {
    j.beginObject();
    j.member("reason", x.reason);
    j.member("minutes", x.minutes);
    j.member("seconds", x.seconds);
    j.endObject();
  }
  j.endArray();
  j.beginArray("termsAround");
  for (const JeolgiMoment &t : m.terms) {
    j.beginObject();
    j.member("index", t.index % 24);
    j.member("name", kJeolgiNames[static_cast<size_t>(t.index % 24)]);
    j.moment("moment", t.moment);
    j.isoMoment("at", t.moment, BirthMoment::kTermOffset);
    j.endObject();
  }
  j.endArray();
  j.beginObject("luckStart");
  j.member("years", m.luck.years);
  j.member("months", m.luck.months);
  j.member("days", m.luck.days);
  j.member("hours", m.luck.hours);
  j.member("date", std::string_view(buf, static_cast<size_t>(writeMoment(buf, m.luck.date) - buf))
                       .substr(0, 10));
  j.isoMoment("at", m.luck.date, m.enteredOffset);
  // Without the hour the span is counted from the birth's day, read at noon.
  if (!c.hourKnown()) j.member("note", kDayLuckStartNote);
  j.endObject();
}

std::string_view element(Element e) {
  return kElementHangul[static_cast<size_t>(idx(e))];
}

std::string_view branchText(Branch b) {
  return arrJi[static_cast<size_t>(idx(b))];
}

void relations(JsonOut &j, std::string_view key, const Relations &rs) {
  j.beginArray(key);
  for (const Relation &x : rs) {
    j.beginObject();
    j.member("kind", relationKindName(x.kind));
    j.beginArray("positions");
    for (int i = 0; i < x.count; ++i) j.value(slotName(x.at[static_cast<size_t>(i)]));
    j.endArray();
    j.member("chars", relationChars(x));
    if (x.makes) j.member("makes", element(*x.makes));
    j.endObject();
  }
  j.endArray();
}

// What every pillar object gains: its 납음, its twelve stars from the year and the day branch,
// and whether its branch is empty (공망) by the day's or the year's ten-day group.
void pillarReadings(JsonOut &j, int ganji, const std::array<int, 4> &natal) {
  const Branch b = static_cast<Branch>(ganji % 12);
  j.member("nabeum", nabeumOf(ganji));
  j.beginObject("twelveStars");
  j.member("byYear", twelveStarName(twelveStarOf(static_cast<Branch>(natal[3] % 12), b)));
  j.member("byDay", twelveStarName(twelveStarOf(static_cast<Branch>(natal[1] % 12), b)));
  j.endObject();
  j.beginObject("empty");
  j.member("byDay", isEmptyIn(natal[1], b));
  j.member("byYear", isEmptyIn(natal[3], b));
  j.endObject();
}

// The readings of the whole chart: 공망, relations, balance, 태원 명궁 신궁, 소운 and the parts of
// the score.
void chartReadings(JsonOut &j, const Tpalja &c, const std::array<int, 4> &natal,
                   const ReadingOptions &options) {
  j.beginObject("gongmang");
  for (const auto &[k, g] : {std::pair{"day", natal[1]}, {"year", natal[3]}}) {
    const std::array<Branch, 2> e = gongmangOf(g);
    j.beginArray(k);
    j.value(branchText(e[0]));
    j.value(branchText(e[1]));
    j.endArray();
  }
  j.endObject();
  relations(j, "relations", relationsOf(natal, options));
  const Balance b = balanceOf(natal);
  j.beginObject("balance");
  j.beginObject("elements");
  for (size_t i = 0; i < 5; ++i) j.member(kElementHangul[i], b.elements[i]);
  j.endObject();
  j.beginObject("elementsWeighted");
  for (size_t i = 0; i < 5; ++i) j.member(kElementHangul[i], std::round(b.weighted[i] * 100) / 100);
  j.endObject();
  j.beginObject("tenGods");
  for (size_t i = 0; i < 5; ++i) j.member(kTenGodGroups[i], b.tenGods[i]);
  j.endObject();
  j.endObject();
  j.member("taewon", arrGanji(taewonOf(natal[2])));
  // 명궁 and 신궁 count from the hour: null without it.
  for (const auto &[key, g] : {std::pair{"myeonggung", myeonggungOf(natal[3], natal[2], natal[0])},
                               {"singung", singungOf(natal[3], natal[2], natal[0])}}) {
    if (g >= 0) {
      j.member(key, arrGanji(g));
    } else {
      j.key(key);
      j.null();
    }
  }
  j.beginArray("sowoon");
  const SowoonList s = sowoonOf(c);
  for (int i = 0; i < s.count; ++i) {
    const Sowoon &w = s.items[static_cast<size_t>(i)];
    j.beginObject();
    j.member("age", w.age);
    j.member("year", w.year);
    j.member("pillar", arrGanji(w.ganji));
    pillarReadings(j, w.ganji, natal);
    j.endObject();
  }
  j.endArray();
  // The score's parts: each stem and branch but the day stem, with its ten god and points.
  j.beginArray("scoreParts");
  auto part = [&](int i, const char *kind, const GanjiChar &g) {
    j.beginObject();
    j.member("position", slotName(i));
    j.member("part", kind);
    j.member("char", g.jaV);
    j.member("tenGod", g.sipsinV);
    j.member("points", g.jumsu);
    j.endObject();
  };
  const int first = c.hourKnown() ? 0 : 1; // an hour not known has no part
  for (int i = first; i < 4; ++i)
    if (i != 1) part(i, "stem", c.stemAt(i));
  for (int i = first; i < 4; ++i) part(i, "branch", c.branchAt(i));
  j.endArray();
  j.beginObject("readingOptions");
  j.member("stemClash", stemClashRuleName(options.stemClash));
  j.member("starBasis", starBasisName(options.starBasis));
  j.member("luckStart", luckStartRuleName(options.luckStart));
  j.endObject();
}

// What a practitioner reads next (ganji/hints.hpp): 사령 with the days since the month's term,
// 격국 with the rule that decided it, the two hints of the useful element each named by its
// method, the 삼재 years and the common stars the pillars' own "stars" do not already hold.
void practiceReadings(JsonOut &j, const Tpalja &c, int32_t currentYear) {
  const Saryeong s = saryeongOf(c);
  j.beginObject("saryeong");
  j.member("stem", arrGan[static_cast<size_t>(idx(s.stem))]);
  j.member("part", saryeongPartName(s));
  j.member("month", branchText(s.month));
  // Whole hundredths of a day, cut (not rounded) so that the figure never reaches the next stem's
  // first day before the stem does.
  j.member("daysElapsed",
           static_cast<double>(std::max<int64_t>(0, s.minutes) * 100 / 1440) / 100.0);
  j.endObject();
  auto choice = [&](const GyeokChoice &g) {
    j.member("name", gyeokName(g.gyeok));
    j.member("stem", arrGan[static_cast<size_t>(idx(g.stem))]);
    j.member("rule", gyeokRuleText(g.rule));
  };
  const Gyeokguk g = gyeokgukOf(c);
  j.beginObject("gyeokguk");
  choice(g.choice);
  j.member("open", g.open);
  if (g.other) {
    j.beginObject("other");
    choice(*g.other);
    j.endObject();
  }
  j.endObject();
  const Stem day = c.stemAt(Position::Day).stem().value_or(Stem::Gap);
  auto stems = [&](const Stem *list, int n) {
    j.beginArray("stems");
    for (int i = 0; i < n; ++i) j.value(arrGan[static_cast<size_t>(idx(list[i]))]);
    j.endArray();
  };
  j.beginObject("yongsin");
  const EokbuHint e = eokbuOf(day, c.TJumsu());
  j.beginObject("eokbu");
  j.member("method", "억부");
  j.member("hint", true);
  stems(e.stems.data(), e.stemCount);
  j.beginArray("groups");
  for (int i = 0; i < e.groupCount; ++i)
    j.value(kTenGodGroups[static_cast<size_t>(e.groups[static_cast<size_t>(i)])]);
  j.endArray();
  j.member("score", e.score);
  j.member("verdict", verdictOf(e.score));
  j.member("reason", eokbuReason(e));
  j.endObject();
  const JohuHint h = johuOf(day, s.month);
  j.beginObject("johu");
  j.member("method", "조후");
  j.member("hint", true);
  stems(h.stems.data(), h.count);
  j.member("reason", johuReason(h));
  j.endObject();
  j.endObject();
  j.beginObject("samjae");
  j.member("basis", "연지");
  j.beginArray("branches");
  for (const Branch b : samjaeBranches(c.branchAt(Position::Year).branch().value_or(Branch::Ja)))
    j.value(branchText(b));
  j.endArray();
  j.beginArray("years");
  for (const SamjaeYear &y : samjaeYearsOf(c, currentYear)) {
    j.beginObject();
    j.member("year", y.year);
    j.member("pillar", arrGanji(y.ganji));
    j.member("kind", samjaeKindName(y.kind));
    if (y.current) j.member("current", true);
    j.endObject();
  }
  j.endArray();
  j.endObject();
  j.beginArray("sinsal");
  for (const CommonStarHit &x : commonStarsOf(c)) {
    const Tganji &p = c.pillarAt(x.at);
    const CommonStarBasis basis = commonStarBasis(x.star);
    j.beginObject();
    j.member("name", commonStarName(x.star));
    j.member("basis", commonStarBasisName(basis));
    j.member("position", slotName(static_cast<int>(x.at)));
    j.member("char", basis == CommonStarBasis::Pillar ? p.StrGanji
                     : x.onStem                       ? p.gan.jaV
                                                      : p.ji.jaV);
    j.endObject();
  }
  j.endArray();
}
} // namespace

void appendChartJson(std::string &out, const ChartRequest &r, const Tpalja &c, const Sky &sky,
                     const SelectedLuck &luck, const Sky *otherSky, int uncertainty,
                     const ReadingOptions &readings, int32_t currentYear) {
  const size_t mark = out.size();
  try {
    const int selectedDecade = luck.years ? luck.selection.decade : -1;
    const int selectedYear = luck.months ? luck.selection.year : -1;
    JsonOut j(out);
    j.beginObject();
    j.beginObject("request");
    j.text("name", r.Name);
    j.text("birth", r.Birth);
    j.text("solarBirth", r.SBirth);
    for (const RequestFieldInfo &f : kRequestFields) j.member(f.key, f.get(r));
    j.member("regionMinutes", aDosiMin[r.Dosi]);
    if (!c.hourKnown()) j.member("hourKnown", false); // absent: the hour is known
    j.endObject();
    j.member("sky", skyName(c.sky().kind()));
    j.member("shiftedMoment", formatBirth(c.dSolarDate()));
    j.member("correctedMoment", formatBirth(c.correctedMoment()));
    j.member("correctionMinutes", c.correctionMinutes());
    j.strings("correctionReasons", c.correctionReasons());
    j.member("lunarDate", c.sLunaDate());
    j.member("lunarLeapMonth", c.LunaYun());
    j.beginArray("pillars");
    for (int i = 0; i < 4; ++i) j.value(c.ArrStrganji(i));
    j.endArray();
    const BirthMoment moment = birthMomentOf(r, c);
    birthMoment(j, r, c, moment);
    const std::array<int, 4> pillars = c.pillarIndexes();
    const CurrentLuck current =
        currentYear ? currentLuckOf(c, currentYear, readings.luckStart) : CurrentLuck{};
    j.beginObject("natal");
    for (int i = 0; i < 4; ++i) {
      j.beginObject(slotName(i));
      pillarMembers(j, c.pillarAt(i));
      if (pillars[static_cast<size_t>(i)] >= 0)
        pillarReadings(j, pillars[static_cast<size_t>(i)], pillars);
      else
        j.member("hourKnown", false); // the hour pillar of a chart without its hour: empty
      j.endObject();
    }
    j.endObject();
    j.member("score", c.TJumsu());
    j.member("verdict", verdictShown(c)); // without the hour: the verdicts it may reach
    j.member("direction", c.direction() == 1 ? "forward" : "backward");
    j.member("startAge", c.DaeunNo());
    j.beginArray("decades");
    for (int i = 0; i < 10; ++i) {
      j.beginObject();
      pillarMembers(j, c.Daeun()[i]);
      j.member("startAge", c.aDaeunNo()[i]);
      j.member("startYear", decadeStartYear(c, i, readings.luckStart));
      const int g = ganjiIndexOf(c.Daeun()[i]);
      pillarReadings(j, g, pillars);
      relations(j, "relations", relationsOf(pillars, readings, g));
      if (current.decade == i) j.member("current", true);
      j.endObject();
    }
    j.endArray();
    // Today's decade and its year: what a page opens on first view.
    if (current.decade >= 0) {
      j.beginObject("currentLuck");
      j.member("decade", current.decade);
      if (current.year >= 0) j.member("year", current.year);
      j.endObject();
    }
    if (selectedDecade >= 0) {
      j.member("selectedDecade", selectedDecade);
      j.beginArray("years");
      for (int i = 0; i < 10; ++i) {
        j.beginObject();
        pillarMembers(j, luck.years->Seun[i]);
        j.member("year", luck.years->aSeunNo[i]);
        j.member("age", luck.years->aSeunAge[i]);
        const int g = ganjiIndexOf(luck.years->Seun[i]);
        pillarReadings(j, g, pillars);
        relations(j, "relations", relationsOf(pillars, readings, g));
        if (current.decade == selectedDecade && current.year == i) j.member("current", true);
        j.endObject();
      }
      j.endArray();
    }
    if (selectedYear >= 0) {
      j.member("selectedYear", selectedYear);
      j.beginArray("months");
      for (int i = 0; i < 12; ++i) {
        j.beginObject();
        pillarMembers(j, luck.months->walun[i]);
        j.member("month", i + 1);
        const int g = ganjiIndexOf(luck.months->walun[i]);
        pillarReadings(j, g, pillars);
        // The month's twelve stage (its branch object keeps the empty one months always had)
        // and its relations to the chart, as the years have them.
        j.member("stage",
                 unsungLabel(c.natal().dayStem().getUnsung(luck.months->walun[i].ji, c.method())));
        relations(j, "relations", relationsOf(pillars, readings, g));
        j.endObject();
      }
      j.endArray();
    }
    const BirthBoundaries b = birthBoundaries(c, sky, otherSky);
    j.beginArray("boundaries");
    for (const PillarBoundary &x : b.changes) {
      j.beginObject();
      j.member("pillar", slotName(static_cast<int>(x.pillar)));
      j.member("side", x.after ? "after" : "before");
      j.member("minutes", x.minutes);
      j.member("pillar_then", arrGanji(x.then));
      if (x.term >= 0) {
        j.member("term", kJeolgiNames[static_cast<size_t>(x.term)]);
        j.moment("termMoment", x.termMoment);
        j.isoMoment("termAt", x.termMoment, BirthMoment::kTermOffset);
      }
      j.endObject();
    }
    j.endArray();
    if (b.otherKind) {
      j.beginObject("otherSky");
      j.member("sky", skyName(*b.otherKind));
      j.beginArray("pillars");
      for (int g : b.otherPillars) j.value(arrGanji(g));
      j.endArray();
      j.endObject();
    }
    j.beginArray("warnings");
    for (const std::string &w : moment.clockWarnings) j.value(w);
    for (const std::string &w : boundaryWarnings(b, uncertainty)) j.value(w);
    if (const auto w = lunarMonthsWarning(c)) j.value(*w);
    j.endArray();
    j.member("uncertainty", uncertainty); // the minutes the warnings and boundaries are read within
    chartReadings(j, c, pillars, readings);
    practiceReadings(j, c, currentYear);
    j.endObject();
  } catch (...) {
    out.resize(mark); // nothing half-written
    throw;
  }
}

std::string chartJson(const ChartRequest &r, const Tpalja &c, const Sky &sky,
                      const SelectedLuck &luck, const Sky *otherSky, int uncertainty,
                      const ReadingOptions &readings, int32_t currentYear) {
  std::string out;
  appendChartJson(out, r, c, sky, luck, otherSky, uncertainty, readings, currentYear);
  return out;
}

} // namespace daon
