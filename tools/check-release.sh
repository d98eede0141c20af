#!/bin/sh
# Tries the release files in dist/ as users get them:
#   - the zip's programs start under Wine: pxtool.exe --help, and goodsfix.exe
#     shows its window and ends with exit code 0 when it is closed (driven by
#     DRIVER, build-win/drive_goodsfix.exe);
#   - the .deb installs with dpkg -i (its dependencies declared and present),
#     its pxtool --help runs, and it is removed again.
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
dpkg-deb -f "$deb" Depends | grep -q libc6
# dpkg waits for no one: another installation running on this machine is
# waited out.
tries=0
until dpkg -i "$deb" >"$work/dpkg.log" 2>&1; do
  tries=$((tries + 1))
  if ! grep -q 'lock' "$work/dpkg.log" || [ "$tries" -ge 60 ]; then cat "$work/dpkg.log" >&2; exit 1; fi
  sleep 5
done
/usr/bin/pxtool --help >/dev/null
dpkg -r goodsfix >/dev/null 2>&1 || true
echo "check-release: $deb installs with dpkg -i and its pxtool runs"
