#include "cli/places_cmd.hpp"

#include <charconv>
#include <cstdio>

namespace daon {

using cli::UsageError;

const std::string kPlacesUsage = "daon places QUERY [--limit N]";
const std::string kPlacesHelp =
    "Lists the places of birth whose Korean or English name begins with QUERY (English\n"
    "ignoring case), exact names first, then the larger places, one a line:\n"
    "name<TAB>region<TAB>country<TAB>zone<TAB>latitude<TAB>longitude (Korean names where the\n"
    "place list has them). The first line is the place --place QUERY takes.\n"
    "  --limit N  at most N places (default 20)\n"
    "No place found: a message on stderr, exit 1.";

int cmdPlaces(cli::Args args, cli::Context &ctx) {
  std::string query;
  size_t limit = 20;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (a == "--limit") {
      if (i + 1 >= args.size()) throw UsageError("--limit needs a number");
      const std::string_view v = args[++i];
      int n = 0;
      const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
      if (ec != std::errc() || end != v.data() + v.size() || n < 1 || n > 1000)
        throw UsageError("--limit must be 1..1000");
      limit = static_cast<size_t>(n);
    } else if (a.starts_with("--")) {
      throw UsageError("unknown option " + std::string(a));
    } else if (query.empty()) {
      query = std::string(a);
    } else {
      throw UsageError("one QUERY only");
    }
  }
  if (query.empty()) throw UsageError("QUERY is required");
  const auto hits = ctx.places().search(query, limit);
  if (hits.empty()) {
    ctx.err << "'" << query << "'(으)로 시작하는 곳이 없습니다.\n";
    return 1;
  }
  for (const Place *p : hits) {
    char coords[64];
    std::snprintf(coords, sizeof coords, "%.4f\t%.4f", p->latitude, p->longitude);
    ctx.out << p->name << '\t' << p->region << '\t' << p->country << '\t' << p->zone << '\t'
            << coords << '\n';
  }
  return 0;
}

} // namespace daon
