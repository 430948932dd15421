#!/usr/bin/env node
// Compares the lunar dates of `daon calendar` for every day of a range of years with the official
// Korean lunar calendar (the data of the national astronomy institute, as the npm package
// korean-lunar-calendar carries it). Not part of the test suite; the package is installed apart
// from the project, for this script alone:
//
//   npm install --prefix /tmp/kasi korean-lunar-calendar
//   NODE_PATH=/tmp/kasi/node_modules node tools/compare-kasi.js build/app/daon 1912 2050 mean table
//
// Arguments: the program, the first and last year (default 1912..2050), the sky of the terms
// (mean or precise, default mean) and the lunar months (table or official; default: the sky's
// own). Prints one line per differing day and a summary; exit 0 either way.
const { execFileSync } = require("child_process");
const KoreanLunarCalendar = require("korean-lunar-calendar");

const [daon = "build/app/daon", from = "1912", to = "2050", sky = "mean", lunar = ""] =
  process.argv.slice(2);
const cal = new KoreanLunarCalendar();
let days = 0;
const differences = [];
for (let y = Number(from); y <= Number(to); ++y) {
  for (let m = 1; m <= 12; ++m) {
    const args = ["calendar", String(y), String(m), "--sky", sky, "--format", "json"];
    if (lunar) args.push("--lunar", lunar);
    const page = JSON.parse(execFileSync(daon, args));
    for (const d of page.days) {
      const [yy, mm, dd] = d.date.split("-").map(Number);
      if (!cal.setSolarDate(yy, mm, dd)) continue;
      const k = cal.getLunarCalendar();
      ++days;
      const ours = `${d.lunar.year}-${d.lunar.month}-${d.lunar.day}${d.lunar.leap ? " leap" : ""}`;
      const theirs = `${k.year}-${k.month}-${k.day}${k.intercalation ? " leap" : ""}`;
      if (ours !== theirs) differences.push(`${d.date}: daon ${ours}, official ${theirs}`);
    }
  }
}
for (const line of differences) console.log(line);
const months = lunar || (sky === "precise" ? "official" : "table");
console.log(
  `${days} days compared, ${differences.length} differ (${sky} sky, ${months} months, ${from}..${to})`);
