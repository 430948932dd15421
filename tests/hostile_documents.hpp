// Record documents made to cost a reader time or memory, as a LAN peer or a crafted file would
// send them: each is refused whole, or read at once and its row refused by the row check.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

struct HostileDocument {
  const char *what;
  QByteArray bytes;
  bool refusedWhole; // else read, and its one row refused
};

inline std::vector<HostileDocument> hostileDocuments() {
  const QByteArray row = R"(<row NAME="x" BIRTH="199001011200" YANGUM="0" SEX="1" YAJA="0" )"
                         R"(JUNGJONG="0" DOSI="0" REG_DATE="2026-01-01 00:00:00")";
  auto document = [](const QByteArray &prolog, const QByteArray &rows) {
    return prolog + R"(<daon-records version="2"><table name="MyungSik"><rows>)" + rows +
           "</rows></table></daon-records>";
  };
  // Default attributes declared for every row: no count of the bytes sees them.
  QByteArray defaults = "<!DOCTYPE daon-records [";
  for (int i = 0; i < 200000; ++i)
    defaults += "<!ATTLIST row d" + QByteArray::number(i) + " CDATA \"1\">";
  defaults += "]>";
  // Entities that grow tenfold at each level.
  QByteArray laughs = "<!DOCTYPE daon-records [<!ENTITY l0 \"lol\">";
  for (int i = 1; i < 10; ++i) {
    laughs += "<!ENTITY l" + QByteArray::number(i) + " \"";
    for (int j = 0; j < 10; ++j) laughs += "&l" + QByteArray::number(i - 1) + ";";
    laughs += "\">";
  }
  laughs += "]>";
  QByteArray tags;
  for (int i = 0; i < 80000; ++i) tags += "<tag NAME=\"t" + QByteArray::number(i) + "\"/>";
  // The same declaration in UTF-16, where a scan of the bytes for "<!DOCTYPE" finds nothing.
  const QString wide = QString::fromLatin1(document(defaults.left(20000) + "]>", row + "/>"));
  QByteArray utf16("\xFF\xFE");
  utf16 += QByteArray(reinterpret_cast<const char *>(wide.utf16()), wide.size() * 2);
  return {
      {"200,000 default attributes declared in a DOCTYPE", document(defaults, row + "/>"), true},
      {"entities a billion characters long", document(laughs, row + " REG_DATE2=\"&l9;\"/>"), true},
      {"a DOCTYPE in UTF-16", utf16, true},
      {"80,000 distinct tags on one row", document({}, row + ">" + tags + "</row>"), false},
      {"a place of 2,000,000 characters",
       document({}, row + "><place PLACE=\"" + QByteArray(2000000, 'p') +
                        "\" ZONE=\"Asia/Seoul\" BASIS=\"0\" FOLD=\"0\"/></row>"),
       false},
      {"a memo of 5,000,000 characters",
       document({}, row + "><memo TEXT=\"" + QByteArray(5000000, 'm') + "\"/></row>"), false},
  };
}
