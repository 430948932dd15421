#!/usr/bin/env bash
# The Debian package: the build installed (stripped) into a scratch root, packed from there with
# cpack, unpacked into another root and run from it; lintian must report no error. Nothing here
# builds: cpack's own install would first make the build's `preinstall` target, which rebuilds
# the tree while other tests run from it. Usage: package_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
command -v dpkg-deb >/dev/null || { echo "SKIP: dpkg-deb is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$build"
DESTDIR="$work/stage" cmake --install . --prefix /usr --strip >/dev/null
cpack -G DEB -B "$work/out" -D CPACK_INSTALL_CMAKE_PROJECTS= \
  -D "CPACK_INSTALLED_DIRECTORIES=$work/stage;." >/dev/null
deb=$(ls "$work"/out/daon_"$version"_*.deb)
echo "package: $(basename "$deb")"
dpkg-deb -x "$deb" "$work/root"
daon="$work/root/usr/bin/daon"
fail() { echo "FAIL: $*"; exit 1; }
[ "$("$daon" --version)" = "daon $version" ] || fail "--version"
"$daon" --help | grep -q "daon calendar YEAR MONTH" || fail "--help"
"$daon" report --birth 199001011200 --sex 1 | head -1 | grep -q "1990년 01월 01일 12시 00분 출생" ||
  fail "report"
"$daon" calendar 2026 2 --sky precise | grep -q "입춘 05:02" || fail "calendar"
for f in usr/share/man/man1/daon.1.gz usr/share/bash-completion/completions/daon \
         usr/share/doc/daon/guide-ko.html usr/share/doc/daon/copyright \
         usr/share/applications/daon.desktop usr/share/icons/hicolor/scalable/apps/daon.svg \
         usr/lib/systemd/system/daon.service usr/share/doc/daon/office.md; do
  [ -f "$work/root/$f" ] || fail "missing $f"
done
zcat "$work/root/usr/share/man/man1/daon.1.gz" | grep -q "^\.SS chart" || fail "manual page"
zcat "$work/root/usr/share/man/man1/daon.1.gz" | grep -q "^\.SS restore" || fail "manual page: restore"
dpkg-deb -f "$deb" Depends | grep -q "fonts-noto-cjk" || fail "Depends"
# The service: `daon serve` as the user daon on /var/lib/daon, made by the postinst, not enabled.
unit="$work/root/usr/lib/systemd/system/daon.service"
grep -q "^ExecStart=/usr/bin/daon serve --hide-key --data-dir /var/lib/daon$" "$unit" ||
  fail "unit ExecStart"
grep -q "^User=daon$" "$unit" && grep -q "^StateDirectory=daon$" "$unit" || fail "unit user"
grep -q "^WantedBy=multi-user.target$" "$unit" || fail "unit install"
if command -v systemd-analyze >/dev/null; then
  # Checked with the package's own binary in place of /usr/bin/daon.
  sed "s|/usr/bin/daon|$daon|" "$unit" > "$work/daon.service"
  systemd-analyze verify --man=no "$work/daon.service" 2>&1 | tee "$work/verify.txt"
  ! grep -qi "error\|unknown\|invalid" "$work/verify.txt" || fail "systemd-analyze verify"
fi
dpkg-deb -e "$deb" "$work/control"
grep -q "adduser --system" "$work/control/postinst" || fail "postinst makes no user"
! grep -v "^ *#" "$work/control/postinst" | grep -q "enable" || fail "postinst enables the service"
dpkg-deb -f "$deb" Depends | grep -q "adduser" || fail "Depends adduser"
if command -v lintian >/dev/null; then
  lintian --tag-display-limit 0 "$deb" 2>/dev/null | tee "$work/lintian.txt"
  ! grep -q "^E:" "$work/lintian.txt" || fail "lintian reports errors"
fi
echo PASS
