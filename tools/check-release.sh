#!/bin/sh
# Tries the release files in dist/ as users get them:
#   - the zip's programs start under Wine: pxtool.exe --help, and goodsfix.exe
#     shows its window and ends with exit code 0 when it is closed (driven by
#     DRIVER, build-win/drive_goodsfix.exe);
#   - the .deb installs with dpkg -i (its dependencies declared and present),
#     its programs, desktop entry and icon are in place, its pxtool --help
#     runs and goodsfix finds its libraries; then it is removed again.
# tools/check-release.sh build-win/drive_goodsfix.exe
set -eu
cd "$(dirname "$0")/.."
root="$(pwd)"
driver=$1
wine="$root/tools/wine.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

zip_file=$(ls dist/goodsfix-*-windows.zip)
unzip -q "$zip_file" -d "$work/zip"
for f in goodsfix.exe pxtool.exe README-RU.txt; do
  [ -f "$work/zip/$f" ] || { echo "check-release: $f missing from $zip_file" >&2; exit 1; }
done
# The guide: UTF-8 with a byte order mark, CRLF lines.
if ! head -c 3 "$work/zip/README-RU.txt" | od -An -tx1 | grep -q 'ef bb bf' ||
   grep -q "$(printf '[^\r]$')" "$work/zip/README-RU.txt"; then
  echo "check-release: README-RU.txt is not UTF-8 with a byte order mark and CRLF lines" >&2
  exit 1
fi
"$wine" "$work/zip/pxtool.exe" --help >/dev/null
"$wine" "$driver" "$(echo "Z:$work/zip/goodsfix.exe" | tr / '\\')"
echo "check-release: $zip_file: both programs start under Wine"

deb=$(ls dist/goodsfix_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libqt6widgets6; do
  echo "$depends" | grep -q "$library" ||
    { echo "check-release: $deb does not declare $library" >&2; exit 1; }
done
# The package is installed system-wide: checks of other checkouts on this
# machine wait their turn (flock), so none removes it under another; dpkg
# itself waits for no one, so another installation running is waited out.
(
  flock 9
  tries=0
  until dpkg -i "$deb" >"$work/dpkg.log" 2>&1; do
    tries=$((tries + 1))
    if ! grep -q 'lock' "$work/dpkg.log" || [ "$tries" -ge 60 ]; then cat "$work/dpkg.log" >&2; exit 1; fi
    sleep 5
  done
  status=0
  /usr/bin/pxtool --help >/dev/null || status=$?
  for f in /usr/bin/goodsfix /usr/share/applications/goodsfix.desktop \
           /usr/share/icons/hicolor/32x32/apps/goodsfix.png; do
    [ -f "$f" ] || { echo "check-release: $f not installed" >&2; status=1; }
  done
  if ldd /usr/bin/goodsfix | grep 'not found' >&2; then status=1; fi
  dpkg -r goodsfix >/dev/null 2>&1 || true
  exit $status
) 9>"${TMPDIR:-/tmp}/goodsfix-check-release.lock"
echo "check-release: $deb installs with dpkg -i and its pxtool runs"
