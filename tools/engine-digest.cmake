# Writes OUT, a header with the SHA-256 of the files listed in FILES ('|'-separated, relative to
# ROOT): the sources that decide what a chart gives the client book's search index. A change to any
# of them gives a new digest, and the index is computed again when the program next searches.
#   cmake -DROOT=DIR -DFILES=a|b -DOUT=FILE -P tools/engine-digest.cmake
string(REPLACE "|" ";" files "${FILES}")
list(SORT files)
set(all "")
foreach(f IN LISTS files)
  file(SHA256 "${ROOT}/${f}" h)
  string(APPEND all "${f} ${h}\n")
endforeach()
string(SHA256 digest "${all}")
string(SUBSTRING "${digest}" 0 16 digest)
file(CONFIGURE OUTPUT "${OUT}" CONTENT
"// Made by tools/engine-digest.cmake from the chart engine's sources: do not edit.
#pragma once

namespace daon {

inline constexpr const char *kChartEngineDigest = \"@digest@\";

} // namespace daon
" @ONLY)
