#include "render/sheetfont.hpp"

#include <QFile>
#include <QFontDatabase>
#include <QStringList>
#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace daon {
namespace {

// Big-endian reads that say nothing (0) past the end: a damaged file gives no face, never a crash.
struct Bytes {
  const QByteArray &data;
  bool ok(qsizetype at, qsizetype n) const { return at >= 0 && n >= 0 && at + n <= data.size(); }
  uint32_t u8(qsizetype at) const { return ok(at, 1) ? static_cast<uint8_t>(data[at]) : 0; }
  uint32_t u16(qsizetype at) const { return u8(at) << 8 | u8(at + 1); }
  uint32_t u32(qsizetype at) const { return u16(at) << 16 | u16(at + 2); }
};

void put16(QByteArray &out, uint32_t v) {
  out.append(static_cast<char>(v >> 8 & 0xFF));
  out.append(static_cast<char>(v & 0xFF));
}
void put32(QByteArray &out, uint32_t v) {
  put16(out, v >> 16);
  put16(out, v & 0xFFFF);
}

uint32_t tagOf(const char *t) {
  return static_cast<uint32_t>(static_cast<uint8_t>(t[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(t[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(t[2])) << 8 | static_cast<uint8_t>(t[3]);
}

struct Table {
  uint32_t tag = 0;
  QByteArray data;
};

// The tables of the face at `offset` (a table directory) of a font or collection file.
std::vector<Table> tablesAt(const QByteArray &file, qsizetype offset) {
  const Bytes b{file};
  std::vector<Table> out;
  const uint32_t count = b.u16(offset + 4);
  for (uint32_t i = 0; i < count; ++i) {
    const qsizetype rec = offset + 12 + 16 * static_cast<qsizetype>(i);
    const qsizetype at = b.u32(rec + 8), length = b.u32(rec + 12);
    if (!b.ok(rec, 16) || !b.ok(at, length)) return {};
    out.push_back({b.u32(rec), file.mid(at, length)});
  }
  return out;
}

const Table *find(const std::vector<Table> &tables, const char *tag) {
  for (const Table &t : tables)
    if (t.tag == tagOf(tag)) return &t;
  return nullptr;
}

// A name of the name table, by its id, in the Windows (UTF-16) records.
QString nameOf(const QByteArray &name, uint32_t id) {
  const Bytes b{name};
  const uint32_t count = b.u16(2), strings = b.u16(4);
  for (uint32_t i = 0; i < count; ++i) {
    const qsizetype rec = 6 + 12 * static_cast<qsizetype>(i);
    if (b.u16(rec) != 3 || b.u16(rec + 6) != id) continue;
    const qsizetype length = b.u16(rec + 8), at = strings + b.u16(rec + 10);
    if (!b.ok(at, length)) return {};
    QString s;
    for (qsizetype k = 0; k + 1 < length; k += 2)
      s.append(QChar(static_cast<char16_t>(b.u16(at + k))));
    return s;
  }
  return {};
}

// The code point → glyph pairs of the cmap's Unicode subtable (format 12, else format 4).
std::map<char32_t, uint32_t> unicodeMap(const QByteArray &cmap) {
  const Bytes b{cmap};
  std::map<char32_t, uint32_t> out;
  const uint32_t count = b.u16(2);
  qsizetype format12 = -1, format4 = -1;
  for (uint32_t i = 0; i < count; ++i) {
    const qsizetype rec = 4 + 8 * static_cast<qsizetype>(i);
    const uint32_t platform = b.u16(rec), encoding = b.u16(rec + 2);
    const qsizetype at = b.u32(rec + 4);
    const uint32_t format = b.u16(at);
    if (format == 12 && (platform == 0 || (platform == 3 && encoding == 10))) format12 = at;
    if (format == 4 && (platform == 0 || (platform == 3 && encoding == 1))) format4 = at;
  }
  if (format12 >= 0) {
    const uint32_t groups = b.u32(format12 + 12);
    for (uint32_t g = 0; g < groups; ++g) {
      const qsizetype rec = format12 + 16 + 12 * static_cast<qsizetype>(g);
      if (!b.ok(rec, 12)) break;
      const uint32_t first = b.u32(rec), last = std::min<uint32_t>(b.u32(rec + 4), 0x10FFFF),
                     glyph = b.u32(rec + 8);
      for (uint32_t c = first; c <= last && c >= first; ++c) out[c] = glyph + (c - first);
    }
  } else if (format4 >= 0) {
    const uint32_t segments = b.u16(format4 + 6) / 2;
    const qsizetype ends = format4 + 14, starts = ends + 2 * segments + 2,
                    deltas = starts + 2 * segments, ranges = deltas + 2 * segments;
    for (uint32_t s = 0; s < segments; ++s) {
      const uint32_t end = b.u16(ends + 2 * s), start = b.u16(starts + 2 * s),
                     delta = b.u16(deltas + 2 * s), range = b.u16(ranges + 2 * s);
      for (uint32_t c = start; c <= end && c != 0xFFFF; ++c) {
        uint32_t glyph = 0;
        if (range == 0) {
          glyph = (c + delta) & 0xFFFF;
        } else {
          const uint32_t g = b.u16(ranges + 2 * s + range + 2 * (c - start));
          glyph = g ? (g + delta) & 0xFFFF : 0;
        }
        if (glyph) out[c] = glyph;
      }
    }
  }
  return out;
}

// The radicals (CJK Radicals Supplement, Kangxi Radicals): characters that only look like an
// ideograph, which a font may draw with the ideograph's own glyph.
bool isRadical(char32_t c) {
  return c >= 0x2E80 && c <= 0x2FDF;
}

// A cmap of one format 12 subtable for Unicode (platform 0 encoding 4, and Windows 3/10).
QByteArray cmapOf(const std::map<char32_t, uint32_t> &map) {
  std::vector<std::array<uint32_t, 3>> groups;
  for (const auto &[c, g] : map) {
    if (!groups.empty() && groups.back()[1] + 1 == c &&
        groups.back()[2] + (groups.back()[1] - groups.back()[0]) + 1 == g)
      groups.back()[1] = c;
    else
      groups.push_back({static_cast<uint32_t>(c), static_cast<uint32_t>(c), g});
  }
  QByteArray sub;
  put16(sub, 12);
  put16(sub, 0);
  put32(sub, static_cast<uint32_t>(16 + 12 * groups.size()));
  put32(sub, 0);
  put32(sub, static_cast<uint32_t>(groups.size()));
  for (const auto &g : groups)
    for (uint32_t v : g) put32(sub, v);
  QByteArray out;
  put16(out, 0);
  put16(out, 2);
  const uint32_t at = 4 + 2 * 8;
  put16(out, 0);
  put16(out, 4);
  put32(out, at);
  put16(out, 3);
  put16(out, 10);
  put32(out, at);
  out += sub;
  return out;
}

// A name table with the new family and the Noto face's own copyright, version, trademark and
// licence records (Windows, English).
QByteArray nameTableOf(const QByteArray &noto, const QString &family, const QString &style,
                       const QString &postscript) {
  std::vector<std::pair<uint32_t, QString>> names;
  for (uint32_t id : {0u, 5u, 7u, 13u, 14u})
    if (const QString s = nameOf(noto, id); !s.isEmpty()) names.emplace_back(id, s);
  names.emplace_back(1, family);
  names.emplace_back(2, style);
  names.emplace_back(3, postscript);
  names.emplace_back(4, family + ' ' + style);
  names.emplace_back(6, postscript);
  std::sort(names.begin(), names.end(),
            [](const auto &a, const auto &b) { return a.first < b.first; });
  QByteArray strings;
  QByteArray out;
  put16(out, 0);
  put16(out, static_cast<uint32_t>(names.size()));
  put16(out, static_cast<uint32_t>(6 + 12 * names.size()));
  for (const auto &[id, text] : names) {
    QByteArray utf16;
    for (const QChar ch : text) put16(utf16, ch.unicode());
    put16(out, 3);
    put16(out, 1);
    put16(out, 0x409);
    put16(out, id);
    put16(out, static_cast<uint32_t>(utf16.size()));
    put16(out, static_cast<uint32_t>(strings.size()));
    strings += utf16;
  }
  return out + strings;
}

// The substitutions a shaper applies by default that put in a glyph no code point names: the
// face's 'locl' gives Latin digits and punctuation (0-9 - ( ) : ·) other glyphs, 'liga' joins
// "fi", 'calt' and 'dlig' more. A PDF reader turns such a glyph into no text at all ("-60분" copies
// as "-분"), so every language system of the sheet's face goes without them; the glyphs the
// character map names are drawn instead.
void withoutUnmappedSubstitutions(QByteArray &gsub) {
  const Bytes b{gsub};
  const qsizetype scripts = b.u16(4), features = b.u16(6);
  auto isDropped = [&](uint32_t feature) {
    if (feature >= b.u16(features)) return false;
    const qsizetype rec = features + 2 + 6 * static_cast<qsizetype>(feature);
    const uint32_t tag = b.u32(rec);
    return tag == tagOf("locl") || tag == tagOf("liga") || tag == tagOf("calt") ||
           tag == tagOf("dlig") || tag == tagOf("clig");
  };
  auto filter = [&](qsizetype langSys) {
    if (langSys <= 0 || !b.ok(langSys, 6)) return;
    if (isDropped(b.u16(langSys + 2))) {
      gsub[langSys + 2] = static_cast<char>(0xFF);
      gsub[langSys + 3] = static_cast<char>(0xFF);
    }
    const uint32_t count = b.u16(langSys + 4);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t f = b.u16(langSys + 6 + 2 * i);
      if (isDropped(f)) continue;
      const qsizetype at = langSys + 6 + 2 * kept++;
      gsub[at] = static_cast<char>(f >> 8);
      gsub[at + 1] = static_cast<char>(f & 0xFF);
    }
    gsub[langSys + 4] = static_cast<char>(kept >> 8);
    gsub[langSys + 5] = static_cast<char>(kept & 0xFF);
  };
  const uint32_t count = b.u16(scripts);
  for (uint32_t i = 0; i < count; ++i) {
    const qsizetype script = scripts + b.u16(scripts + 2 + 6 * static_cast<qsizetype>(i) + 4);
    if (const uint32_t def = b.u16(script)) filter(script + def);
    const uint32_t langs = b.u16(script + 2);
    for (uint32_t j = 0; j < langs; ++j)
      filter(script + b.u16(script + 4 + 6 * static_cast<qsizetype>(j) + 4));
  }
}

uint32_t checksum(const QByteArray &data) {
  const Bytes b{data};
  uint32_t sum = 0;
  for (qsizetype i = 0; i < data.size(); i += 4) sum += b.u32(i);
  return sum;
}

// The tables as one font file, in tag order, each on four bytes, with its checksums.
QByteArray fontOf(std::vector<Table> tables, uint32_t version) {
  std::sort(tables.begin(), tables.end(),
            [](const Table &a, const Table &b) { return a.tag < b.tag; });
  const auto n = static_cast<uint32_t>(tables.size());
  uint32_t power = 1, log = 0;
  while (power * 2 <= n) {
    power *= 2;
    ++log;
  }
  QByteArray out;
  put32(out, version);
  put16(out, n);
  put16(out, power * 16);
  put16(out, log);
  put16(out, n * 16 - power * 16);
  uint32_t at = 12 + 16 * n;
  qsizetype headAt = -1;
  for (Table &t : tables) {
    if (t.tag == tagOf("head") && t.data.size() >= 12) {
      for (int k = 8; k < 12; ++k) t.data[k] = 0; // checkSumAdjustment, set below
      headAt = at;
    }
    put32(out, t.tag);
    put32(out, checksum(t.data));
    put32(out, at);
    put32(out, static_cast<uint32_t>(t.data.size()));
    at += static_cast<uint32_t>((t.data.size() + 3) / 4 * 4);
  }
  for (const Table &t : tables) {
    out += t.data;
    while (out.size() % 4) out.append('\0');
  }
  if (headAt >= 0) {
    const uint32_t adjust = 0xB1B0AFBA - checksum(out);
    for (int k = 0; k < 4; ++k) out[headAt + 8 + k] = static_cast<char>(adjust >> (24 - 8 * k));
  }
  return out;
}

} // namespace

std::optional<QByteArray> sheetFace(const QByteArray &collection, const QByteArray &postscript,
                                    const QString &family, const QString &style) {
  const Bytes b{collection};
  std::vector<qsizetype> faces;
  if (b.u32(0) == tagOf("ttcf")) {
    const uint32_t count = std::min<uint32_t>(b.u32(8), 64);
    for (uint32_t i = 0; i < count; ++i) faces.push_back(b.u32(12 + 4 * i));
  } else {
    faces.push_back(0);
  }
  for (const qsizetype face : faces) {
    std::vector<Table> tables = tablesAt(collection, face);
    const Table *name = find(tables, "name");
    const Table *cmap = find(tables, "cmap");
    if (!name || !cmap || nameOf(name->data, 6).toLatin1() != postscript) continue;
    std::map<char32_t, uint32_t> map = unicodeMap(cmap->data);
    // A radical keeps its code point only when the glyph is its own.
    std::set<uint32_t> ideographGlyphs;
    for (const auto &[c, g] : map)
      if (!isRadical(c)) ideographGlyphs.insert(g);
    std::erase_if(map, [&](const auto &e) {
      return isRadical(e.first) && ideographGlyphs.count(e.second) > 0;
    });
    const QString psName = QString(family).remove(' ') + '-' + style;
    for (Table &t : tables) {
      if (t.tag == tagOf("cmap")) t.data = cmapOf(map);
      if (t.tag == tagOf("name")) t.data = nameTableOf(t.data, family, style, psName);
      if (t.tag == tagOf("GSUB")) withoutUnmappedSubstitutions(t.data);
    }
    return fontOf(std::move(tables), b.u32(face));
  }
  return std::nullopt;
}

unsigned glyphOfCodePoint(const QByteArray &font, char32_t codePoint) {
  const Bytes b{font};
  if (b.u32(0) == tagOf("ttcf")) return 0;
  const std::vector<Table> tables = tablesAt(font, 0);
  const Table *cmap = find(tables, "cmap");
  if (!cmap) return 0;
  const auto map = unicodeMap(cmap->data);
  const auto it = map.find(codePoint);
  return it == map.end() ? 0 : it->second;
}

namespace {

struct Registered {
  QString family;
  bool embedded = false;
};

const Registered &registered() {
  static const Registered r = [] {
    const QString family = QStringLiteral("Daon Sheet Sans");
    Registered out;
    bool any = false;
    for (const auto &[path, postscript, style] :
         {std::tuple{QStringLiteral(DAON_SHEET_FONT_REGULAR), QByteArray("NotoSansCJKkr-Regular"),
                     QStringLiteral("Regular")},
          std::tuple{QStringLiteral(DAON_SHEET_FONT_BOLD), QByteArray("NotoSansCJKkr-Bold"),
                     QStringLiteral("Bold")}}) {
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) continue;
      const std::optional<QByteArray> face = sheetFace(file.readAll(), postscript, family, style);
      if (face && QFontDatabase::addApplicationFontFromData(*face) >= 0) any = true;
    }
    out.family = any ? family : QStringLiteral("Noto Sans CJK KR");
    out.embedded = any;
    return out;
  }();
  return r;
}

} // namespace

QString sheetFontFamily() {
  return registered().family;
}

bool sheetFontEmbedded() {
  return registered().embedded;
}

} // namespace daon
