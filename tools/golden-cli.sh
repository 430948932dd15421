#!/usr/bin/env bash
# Runs a fixed set of command-line calls and writes each one's stdout, stderr and exit code into
# OUTDIR, so that two builds can be compared byte for byte (diff -r OUT1 OUT2):
#   bash tools/golden-cli.sh build/app/daon OUTDIR
# Images are left out (their drawing may change on purpose); the records run uses a fresh
# data folder. A batch of 100,000 requests goes in as one md5.
set -uo pipefail
daon=$(realpath "$1")
out=$2
rm -rf "$out" && mkdir -p "$out"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
n=0
run() {
  n=$((n + 1))
  local f
  f=$(printf '%s/%03d' "$out" "$n")
  echo "$*" >"$f.cmd"
  "$daon" "$@" >"$f.out" 2>"$f.err"
  echo $? >"$f.rc"
}
run --help
for c in to-lunar to-solar pillars adjust calendar chart report records serve sync; do run "$c" --help; done
run to-lunar 1990 1 1
run to-lunar 2023 3 22 --sky precise
run to-solar 2023 2 1 1
run to-solar 2022 2 30 1
run pillars 1990 2 4 11 0
run pillars 2000 1 1 0 0 --sky precise
run adjust 1955 5 5 1 30
run adjust 1988 6 1 12 0
run calendar 2024 2
run calendar 2024 2 --format json
run calendar 1900 1 --sky precise --format json
for b in 198010100700 199912312358 195505050130 202402140930 198405160010; do
  run report --birth "$b" --sex 1 --name 홍길동
  run report --birth "$b" --decade 3 --year 5 --months --method 1 --yaja 1
  run report --birth "$b" --decade 9 --year 9 --format json --region 2
  run report --birth "$b" --decade 2 --sky precise --format json --calendar 1
done
run report --birth 1990010112
run report --birth 199001011200 --region 15
run report --birth 199001011200 --calendar 2
run report --birth 199001011200 --year 2
run records add --name 갑 --birth 199001011200 --sex 1 --data-dir "$data"
run records add --name 을 --birth 198010100700 --calendar 1 --data-dir "$data"
run records add --name x --birth 19900101120000999 --data-dir "$data"
run records list --data-dir "$data"
run records find 갑 --data-dir "$data"
run records export "$data/x.xml" --data-dir "$data"
run records import "$data/x.xml" --data-dir "$data"
run records delete 99 --data-dir "$data"
python3 "$(dirname "$0")/../bench/batch_input.py" 100000 >"$data/batch.txt"
"$daon" report --batch "$data/batch.txt" | md5sum >"$out/batch.md5"
# The data folder differs each run.
sed -i "s|$data|DATA|g" "$out"/*.cmd "$out"/*.out "$out"/*.err
