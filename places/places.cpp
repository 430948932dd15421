#include "places/places.hpp"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <geonames.h>
#include <libintl.h>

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

// The catalogue's Korean names need a locale that reads messages and LANGUAGE=ko while the index
// is built; both are put back afterwards.
class KoreanMessages {
public:
  KoreanMessages() {
    if (const char *l = std::getenv("LANGUAGE")) oldLanguage_ = l;
    setenv("LANGUAGE", "ko", 1);
    if (const char *m = std::setlocale(LC_MESSAGES, nullptr)) oldMessages_ = m;
    if (oldMessages_ == "C" || oldMessages_ == "POSIX") std::setlocale(LC_MESSAGES, "C.UTF-8");
    // The names are kept as UTF-8 whatever the program's character set.
    bind_textdomain_codeset("geonames", "UTF-8");
  }
  ~KoreanMessages() {
    if (oldLanguage_)
      setenv("LANGUAGE", oldLanguage_->c_str(), 1);
    else
      unsetenv("LANGUAGE");
    std::setlocale(LC_MESSAGES, oldMessages_.c_str());
  }

private:
  std::optional<std::string> oldLanguage_;
  std::string oldMessages_;
};

} // namespace

PlaceIndex::PlaceIndex() {
  const KoreanMessages korean;
  const gint n = geonames_get_n_cities();
  places_.reserve(static_cast<size_t>(n));
  keys_.reserve(static_cast<size_t>(n));
  for (gint i = 0; i < n; ++i) {
    GeonamesCity *c = geonames_get_city(i);
    // (id, name, admin code, state, country code, country, zone, population, latitude, longitude)
    Place p;
    p.englishName = text(c, 1);
    p.name = geonames_city_get_name(c);
    p.region = geonames_city_get_state(c);
    p.country = geonames_city_get_country(c);
    p.countryCode = geonames_city_get_country_code(c);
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
