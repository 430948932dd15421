#!/usr/bin/env bash
# Writes the manual page of daon from the program's own help, so that it cannot drift from the
# options: help2man reads `daon --help` and `daon --version`; every command's help and the
# sections below are added from here.
#   tools/manpage.sh BUILD/app/daon OUT.1
set -euo pipefail
export LC_ALL=C.UTF-8 # the help is UTF-8 Korean
daon=$1
out=$2
include=$(mktemp)
trap 'rm -f "$include"' EXIT
{
  # The name line goes through the include file: help2man would re-encode it from the command line.
  echo "[NAME]"
  echo "daon \\- 사주 명리 만세력: charts of the Four Pillars, a month calendar, saved charts"
  echo "[COMMANDS]"
  for cmd in to-lunar to-solar pillars adjust calendar chart report records serve sync key backup restore; do
    echo ".SS $cmd"
    echo ".nf"
    "$daon" "$cmd" --help | sed 's/\\/\\e/g; s/^\./\\\&./'
    echo ".fi"
  done
  cat <<'TEXT'
[EXIT STATUS]
.TP
.B 0
success
.TP
.B 1
a request the engines reject (its message is printed), a database or file that fails, a lunar month that does not exist
.TP
.B 2
bad arguments or options (one line on standard error), or no display for the windows
[FILES]
.TP
.I DATA_DIR/DAON.s3db
the saved charts (SQLite, table MyungSik)
.TP
.I DATA_DIR/daon.ini
the window's position, the input form's last choices and the sky ("절입 기준")
.TP
.I DATA_DIR/daon-web.key
the pairing key of the web pages, readable by the owner only
.TP
.I DATA_DIR/backup/DAON-yyyyMMdd-HHmmss.s3db
the backups of the saved charts (the folder as set in daon.ini, Backup/Folder), readable by the owner only
.TP
.I /usr/lib/systemd/system/daon.service
\fBdaon serve\fR as a service of its own user \fBdaon\fR, data in /var/lib/daon (\fBsystemctl enable \-\-now daon\fR)
.TP
.I /usr/share/doc/daon/guide-ko.html
the Korean user guide
.PP
DATA_DIR is \fB\-\-data\-dir\fR, else \fBDAON_DATA_DIR\fR, else the working folder.
[ENVIRONMENT]
.TP
.B DAON_DATA_DIR
the data folder when \fB\-\-data\-dir\fR is not given
.TP
.B DISPLAY, WAYLAND_DISPLAY
the windows need one of them (or \fBxvfb\-run daon\fR); every command works without
[PORTS]
.TP
.B 6029/tcp
the phone link (record documents in frames), while the windows are open or \fBdaon serve\fR runs
.TP
.B 6030/tcp
the web pages for a phone's browser, paired by the key (see /usr/share/doc/daon/web.md)
[EXAMPLES]
.nf
daon report \-\-birth 199001011200 \-\-sex 1 \-\-decade 3
daon calendar 2026 2 \-\-sky precise
daon chart \-\-birth 199001011200 \-\-out chart.svg
daon records export backup.daon
daon backup list
daon restore latest
daon serve \-\-data\-dir ~/daon
.fi
TEXT
} > "$include"
help2man --no-info --no-discard-stderr --section=1 --locale=C.UTF-8 \
  --include="$include" "$daon" > "$out"
