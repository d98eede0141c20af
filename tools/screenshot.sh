#!/bin/sh
# A picture of the window as it first appears, on a 1024x768 X server of its
# own (on demand, not part of the tests):
#   tools/screenshot.sh windows [OUT.png]   goodsfix.exe of build-win/ under Wine
#   tools/screenshot.sh linux [OUT.png]     the Qt window of build/
# Needs xvfb, xauth, x11-apps and imagemagick (apt-get install
# --no-install-recommends xvfb xauth x11-apps imagemagick). Under Wine the
# frame is Wine's own (the prefix runs without a window manager). A box that
# lies wholly inside the window stays black in such pictures; the tests read
# boxes through Win32 instead.
set -eu
cd "$(dirname "$0")/.."
root="$(pwd)"
kind=${1:-windows}
out=${2:-$root/screenshot-$kind.png}
case "$kind" in
  windows) start="GOODSFIX_WINE_DISPLAY=\$DISPLAY '$root/tools/wine.sh' '$root/build-win/goodsfix.exe'"
           wait=15 ;;
  linux) start="QT_QPA_PLATFORM=xcb '$root/build/goodsfix'"; wait=3 ;;
  *) echo "usage: tools/screenshot.sh windows|linux [OUT.png]" >&2; exit 2 ;;
esac
shot=$(mktemp --suffix=.xwd)
config=""
trap 'rm -f "$shot"; [ -z "$config" ] || rm -rf "$config"' EXIT
# A first run: no remembered position, so the window is centred.
if [ "$kind" = windows ]; then
  "$root/tools/wine.sh" --prepare
  rm -f "${WINEPREFIX:-$root/build-win/wineprefix}/drive_c/windows/goodsfix.INI"
else
  config=$(mktemp -d)
  start="XDG_CONFIG_HOME='$config' $start"
fi
xvfb-run -a -s "-screen 0 1024x768x24" sh -c "
  $start &
  program=\$!
  sleep $wait
  xwd -root -silent >'$shot'
  kill \$program 2>/dev/null || true
  wait \$program 2>/dev/null || true
"
convert "$shot" "$out"
echo "$out"
