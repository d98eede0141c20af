#!/bin/sh
# Tries the release files in dist/ as users get them:
#   - the zip holds one folder named after the release and nothing beside
#     it; its programs are 32-bit and start under Wine: pxtool.exe --help,
#     and goodsfix.exe shows its window and ends with exit code 0 when it is
#     closed (driven by DRIVER, build-win/drive_goodsfix.exe); where Wine's
#     32-bit loader cannot run (a kernel without 32-bit programs) they are
#     not started, and the output says so;
#   - lintian finds no error in the .deb;
#   - the .deb installs with dpkg -i (its dependencies declared and present),
#     its programs, desktop entry, icon, manual pages, copyright and
#     changelog are in place, its pxtool --help runs, man finds pxtool's
#     page and goodsfix finds its libraries; then it is removed again.
# tools/check-release.sh build-win/drive_goodsfix.exe
set -eu
cd "$(dirname "$0")/.."
root="$(pwd)"
driver=$1
wine="$root/tools/wine.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

zip_file=$(ls dist/goodsfix-*-windows.zip)
release=$(basename "$zip_file" .zip)
# Every entry lies in the one folder named after the release.
if unzip -Z1 "$zip_file" | grep -v "^$release/"; then
  echo "check-release: $zip_file holds the entries above outside $release/" >&2
  exit 1
fi
unzip -q "$zip_file" -d "$work/zip"
folder="$work/zip/$release"
for f in goodsfix.exe pxtool.exe README-RU.txt; do
  [ -f "$folder/$f" ] || { echo "check-release: $release/$f missing from $zip_file" >&2; exit 1; }
done
# The guide: UTF-8 with a byte order mark, CRLF lines.
if ! head -c 3 "$folder/README-RU.txt" | od -An -tx1 | grep -q 'ef bb bf' ||
   grep -q "$(printf '[^\r]$')" "$folder/README-RU.txt"; then
  echo "check-release: README-RU.txt is not UTF-8 with a byte order mark and CRLF lines" >&2
  exit 1
fi
# The programs are 32-bit, so that they run on 32- and 64-bit Windows alike.
for f in goodsfix.exe pxtool.exe; do
  if ! i686-w64-mingw32-objdump -f "$folder/$f" | grep -q 'file format pei-i386'; then
    echo "check-release: $release/$f is not a 32-bit (i386) Windows program" >&2
    exit 1
  fi
done
# Only Wine's 32-bit loader starts them, and a kernel that runs no 32-bit
# programs runs no such loader: there they are not started, and this says so.
if /usr/lib/wine/wine --version >/dev/null 2>&1; then
  "$wine" "$folder/pxtool.exe" --help >/dev/null
  "$wine" "$driver" "$(echo "Z:$folder/goodsfix.exe" | tr / '\\')"
  echo "check-release: $zip_file: both programs start under Wine"
else
  echo "check-release: NOT TRIED: Wine's 32-bit loader does not run on this machine (no 32-bit programs)," \
       "so $release/pxtool.exe --help and $release/goodsfix.exe's window were not started;" \
       "the zip's layout, guide and architecture were checked"
fi

deb=$(ls dist/goodsfix_*.deb)
# What Debian's own checker calls an error fails the release; warnings and
# notes are shown.
if ! lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1; then
  cat "$work/lintian.log" >&2
  echo "check-release: lintian finds errors in $deb" >&2
  exit 1
fi
cat "$work/lintian.log"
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
           /usr/share/icons/hicolor/32x32/apps/goodsfix.png \
           /usr/share/man/man1/pxtool.1.gz /usr/share/man/man1/goodsfix.1.gz \
           /usr/share/doc/goodsfix/copyright /usr/share/doc/goodsfix/changelog.gz; do
    [ -f "$f" ] || { echo "check-release: $f not installed" >&2; status=1; }
  done
  # man finds the page as users ask for it.
  if [ "$(man -w pxtool 2>/dev/null)" != /usr/share/man/man1/pxtool.1.gz ]; then
    echo "check-release: man pxtool finds no page" >&2
    status=1
  fi
  if ldd /usr/bin/goodsfix | grep 'not found' >&2; then status=1; fi
  dpkg -r goodsfix >/dev/null 2>&1 || true
  exit $status
) 9>"${TMPDIR:-/tmp}/goodsfix-check-release.lock"
echo "check-release: $deb installs with dpkg -i and its pxtool runs"
