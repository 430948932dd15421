#!/usr/bin/env bash
# Bash completion of daon: a few completions as bash computes them. Usage: completion_test.sh FILE
set -uo pipefail
source "$1"
complete_words() { # the words typed; the last one is being completed
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _daon
  echo "${COMPREPLY[*]}"
}
fails=0
expect() {
  local want=$1
  shift
  local got
  got=$(complete_words "$@")
  if [ "$got" != "$want" ]; then
    echo "FAIL: '$*' completes to '$got', not '$want'"
    fails=$((fails + 1))
  fi
}
expect "report records restore" daon re
expect "calendar chart" daon c
expect "mean precise" daon report --birth 199001011200 --sky ""
expect "json" daon calendar 2026 2 --format j
expect "0 1 2" daon report --calendar ""
expect "standard mean-solar true-solar" daon report --basis ""
expect "earlier later" daon records add --fold ""
expect "table official" daon chart --lunar ""
expect "" daon report --longitude ""
expect "--lunar" daon to-lunar 2024 1 1 --l
expect "export" daon records ex
expect "--yes" daon records delete-all --y
expect "--add" daon records history 1 --a
expect "--sex --sky --scale" daon chart --s
expect "fetch push" daon sync ""
expect "--key" daon sync fetch 127.0.0.1 --k
expect "--http-port --hide-key --help" daon serve --h
expect "list" daon backup l
expect "--folder" daon restore --f
[ $fails -eq 0 ] && echo PASS
exit $fails
