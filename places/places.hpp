// Places of birth: the cities of Debian's libgeonames (population 15,000 and more) with their
// Korean names (its gettext catalogue), region, country, IANA time zone and coordinates, searched
// by the beginning of a name in Korean or English.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace daon {

struct Place {
  std::string name; // Korean when the catalogue has it, else English
  std::string englishName;
  std::string region;      // state or province, Korean when known
  std::string country;     // Korean when known
  std::string countryCode; // ISO 3166
  std::string zone;        // IANA time zone
  double latitude = 0;
  double longitude = 0; // degrees east
  uint32_t population = 0;
};

class PlaceIndex {
public:
  // Reads every city once (about 0.1 s); keep one index for the program.
  PlaceIndex();
  size_t size() const { return places_.size(); }
  // The places whose Korean or English name begins with `query` (English ignoring case), the
  // exact names first, then the larger places; at most `limit`.
  std::vector<const Place *> search(std::string_view query, size_t limit = 20) const;
  // The best match of a name (the first of search), or nothing.
  std::optional<Place> find(std::string_view query) const;

private:
  std::vector<Place> places_;
  std::vector<std::string> keys_; // per place: lower-case English name
};

} // namespace daon
