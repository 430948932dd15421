// The one font of the 감명지: Noto Sans CJK KR from Debian's fonts-noto-cjk, embedded in every PDF
// so that the sheet looks the same on every machine, Hangul, ideographs and digits alike.
//
// A PDF reader turns the drawn glyphs back into text through the map the writer puts beside the
// font, and Qt builds that map from the font's own character map, taking for each glyph the lowest
// code point that draws it. Noto draws the Kangxi radicals (⼦ U+2F26) and the CJK radical
// supplement (⺒ U+2E92) with the very glyphs of the ideographs they look like (子 U+5B50, 巳
// U+5DF3), and the radicals come first: copied or extracted text would say ⼦ where the page shows
// 子. The sheet's font is therefore the KR face with a character map in which such a radical no
// longer names the ideograph's glyph; every glyph the sheet draws then maps back to the character
// that was written.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace daon {

// The KR face of a Noto Sans CJK collection (.ttc) as a font file of its own, named `family`,
// with the radicals that share an ideograph's glyph taken out of its character map and without the
// substitutions to glyphs the map does not name. `postscript`
// picks the face ("NotoSansCJKkr-Regular", "NotoSansCJKkr-Bold"). Nothing when the collection is
// not one or holds no such face.
std::optional<QByteArray> sheetFace(const QByteArray &collection, const QByteArray &postscript,
                                    const QString &family, const QString &style);

// The glyph a font file's character map gives a code point (0: none), read the way a PDF writer
// reads it. For tests and for the checks below.
unsigned glyphOfCodePoint(const QByteArray &font, char32_t codePoint);

// The sheet's family, registered with the program's fonts on first use (regular and bold). When
// the Noto collection is not installed the sheet falls back to the system's "Noto Sans CJK KR"
// (or its default font): it still prints, though not the same everywhere; sheetFontEmbedded()
// then says false. Needs a QGuiApplication.
QString sheetFontFamily();
bool sheetFontEmbedded();

} // namespace daon
