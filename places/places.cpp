#include "places/places.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <geonames.h>
#include <iterator>
#include <libintl.h>
#include <optional>
#include <unordered_map>

namespace daon {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char &c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string text(GVariant *v, gsize i) {
  GVariant *child = g_variant_get_child_value(v, i);
  std::string out = g_variant_get_string(child, nullptr);
  g_variant_unref(child);
  return out;
}

// The Korean names of libgeonames' gettext catalogue, read from the catalogue file itself. Asking
// gettext for them would need LANGUAGE and the message locale set to Korean, and both belong to
// the whole process: other threads (Qt's among them) read them at the same time.
class KoreanCatalogue {
public:
  KoreanCatalogue() {
    // Where the library's domain is bound (a query: nothing is changed).
    const char *bound = bindtextdomain("geonames", nullptr);
    const std::string dir = bound && *bound ? bound : "/usr/share/locale";
    std::ifstream in(dir + "/ko/LC_MESSAGES/geonames.mo", std::ios::binary);
    if (!in) return; // no catalogue: the English names stand
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    read();
  }
  // The Korean text the catalogue keeps under `key` (a city's id, a country code, "CC.admin" for
  // a region), or `english` when it has none.
  std::string operator()(const std::string &key, std::string english) const {
    const auto it = korean_.find(key);
    return it == korean_.end() ? english : std::string(it->second);
  }

private:
  // A GNU message catalogue: a magic number that also gives the byte order, the count of strings
  // and two tables of (length, offset), one of keys and one of translations.
  void read() {
    uint32_t magic = 0;
    if (!word(0, magic)) return;
    swapped_ = magic == 0xde120495u;
    if (!swapped_ && magic != 0x950412deu) return;
    uint32_t count = 0, keys = 0, translations = 0;
    if (!word(8, count) || !word(12, keys) || !word(16, translations)) return;
    korean_.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      const auto from = text(keys + 8ull * i);
      const auto to = text(translations + 8ull * i);
      // The header (empty key) and entries out of the file's bounds are passed over; a
      // translation with plural forms is read up to its first form.
      if (!from || !to || from->empty() || to->empty()) continue;
      korean_.emplace(*from, to->substr(0, to->find('\0')));
    }
  }
  bool word(uint64_t at, uint32_t &out) const {
    if (at + 4 > bytes_.size()) return false;
    std::memcpy(&out, bytes_.data() + at, 4);
    if (swapped_) out = __builtin_bswap32(out);
    return true;
  }
  std::optional<std::string_view> text(uint64_t entry) const {
    uint32_t length = 0, offset = 0;
    if (!word(entry, length) || !word(entry + 4, offset)) return std::nullopt;
    if (uint64_t{offset} + length > bytes_.size()) return std::nullopt;
    return std::string_view(bytes_.data() + offset, length);
  }

  std::string bytes_;
  bool swapped_ = false;
  std::unordered_map<std::string_view, std::string_view> korean_;
};

} // namespace

PlaceIndex::PlaceIndex() {
  const gint n = geonames_get_n_cities();
  const KoreanCatalogue korean;
  places_.reserve(static_cast<size_t>(n));
  keys_.reserve(static_cast<size_t>(n));
  for (gint i = 0; i < n; ++i) {
    GeonamesCity *c = geonames_get_city(i);
    // (id, name, admin code, state, country code, country, zone, population, latitude, longitude)
    Place p;
    p.englishName = text(c, 1);
    p.countryCode = text(c, 4);
    p.name = korean(text(c, 0), p.englishName);
    p.region = korean(p.countryCode + "." + text(c, 2), text(c, 3));
    p.country = korean(p.countryCode, text(c, 5));
    p.zone = geonames_city_get_timezone(c);
    p.latitude = geonames_city_get_latitude(c);
    p.longitude = geonames_city_get_longitude(c);
    p.population = geonames_city_get_population(c);
    geonames_city_free(c);
    keys_.push_back(lower(p.englishName));
    places_.push_back(std::move(p));
  }
}

std::vector<const Place *> PlaceIndex::search(std::string_view query, size_t limit) const {
  std::vector<const Place *> out;
  if (query.empty()) return out;
  const std::string q = lower(query);
  struct Hit {
    const Place *place;
    bool exact;
  };
  std::vector<Hit> hits;
  for (size_t i = 0; i < places_.size(); ++i) {
    const Place &p = places_[i];
    const bool korean = p.name.compare(0, query.size(), query) == 0;
    const bool english = keys_[i].compare(0, q.size(), q) == 0;
    if (korean || english) hits.push_back({&p, p.name == query || keys_[i] == q});
  }
  const size_t n = std::min(limit, hits.size());
  std::partial_sort(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(n), hits.end(),
                    [](const Hit &a, const Hit &b) {
                      if (a.exact != b.exact) return a.exact;
                      if (a.place->population != b.place->population)
                        return a.place->population > b.place->population;
                      return a.place->name < b.place->name;
                    });
  for (size_t i = 0; i < n; ++i) out.push_back(hits[i].place);
  return out;
}

std::optional<Place> PlaceIndex::find(std::string_view query) const {
  const auto hits = search(query, 1);
  if (hits.empty()) return std::nullopt;
  return *hits.front();
}

} // namespace daon
