#!/bin/sh
# Pictures of the window as it first appears, on a 1024x768 X server of its
# own (on demand, not part of the tests):
#   tools/screenshot.sh windows [--dpi N] [--fields] [OUT.png]
#       goodsfix.exe of build-win/ under Wine, at N pixels per inch (the Wine
#       prefix's LogPixels, put back afterwards; default 96). With --fields,
#       OUT.png shows the window once as it appears and then after the focus
#       came to each path field by Tab and after typing in it: seven
#       pictures of the window, side by side in rows (the driver is
#       build-win/drive_goodsfix.exe --steps).
#   tools/screenshot.sh linux [OUT.png]     the Qt window of build/
# Needs xvfb, xauth, x11-apps and imagemagick (apt-get install
# --no-install-recommends xvfb xauth x11-apps imagemagick). Under Wine the
# frame is Wine's own (the prefix runs without a window manager). A box that
# lies wholly inside the window stays black in such pictures; the tests read
# boxes through Win32 instead.
set -eu
cd "$(dirname "$0")/.."
root="$(pwd)"
wine="$root/tools/wine.sh"

# Inside the X server (run by xvfb-run below): goodsfix.exe driven step by
# step, a picture of its frame after each step.
if [ "${1:-}" = --inside-fields ]; then
  out=$2 work=$3
  fifo="$work/steps"
  mkfifo "$fifo"
  GOODSFIX_WINE_DISPLAY=$DISPLAY "$wine" "$root/build-win/drive_goodsfix.exe" --steps \
      "$root/build-win/goodsfix.exe" <"$fifo" | {
    crop=""
    n=0
    while read -r what a b c d; do
      case "$what" in
        frame) crop="$((c - a))x$((d - b))+$a+$b" ;;
        step)
          n=$((n + 1))
          xwd -root -silent >"$work/shot.xwd"
          convert "$work/shot.xwd" -crop "$crop" +repage -background white -gravity north \
              -splice 0x24 -font DejaVu-Sans -pointsize 16 -annotate +0+2 "$a" "$work/$(printf %02d $n).png"
          echo >&3 ;;
      esac
    done
  } 3>"$fifo"
  # Rows of three pictures.
  set -- "$work"/[0-9]*.png
  [ $# -gt 0 ] || { echo "screenshot.sh: no pictures were taken" >&2; exit 1; }
  rows=""
  while [ $# -gt 0 ]; do
    row="$work/row$#.png"
    if [ $# -ge 3 ]; then convert "$1" "$2" "$3" +append "$row"; shift 3
    else convert "$@" +append "$row"; shift $#
    fi
    rows="$rows $row"
  done
  # shellcheck disable=SC2086
  convert $rows -background white -append "$out"
  exit 0
fi

kind=${1:-windows}
[ $# -eq 0 ] || shift
dpi=96
fields=no
while [ $# -gt 0 ]; do
  case "$1" in
    --dpi) dpi=$2; shift 2 ;;
    --fields) fields=yes; shift ;;
    *) break ;;
  esac
done
out=${1:-$root/screenshot-$kind.png}
case "$out" in /*) ;; *) out="$(pwd)/$out" ;; esac
case "$kind" in
  windows) start="GOODSFIX_WINE_DISPLAY=\$DISPLAY '$wine' '$root/build-win/goodsfix.exe'"
           wait=15 ;;
  linux) start="QT_QPA_PLATFORM=xcb '$root/build/goodsfix'"; wait=3
         if [ "$dpi" != 96 ] || [ "$fields" = yes ]; then
           echo "screenshot.sh: --dpi and --fields are for the Windows window" >&2; exit 2
         fi ;;
  *) echo "usage: tools/screenshot.sh windows [--dpi N] [--fields] [OUT.png] | linux [OUT.png]" >&2
     exit 2 ;;
esac
work=$(mktemp -d)
config=""
restore_dpi=""
cleanup() {
  [ -z "$restore_dpi" ] || eval "$restore_dpi" >/dev/null 2>&1 || true
  rm -rf "$work"
  [ -z "$config" ] || rm -rf "$config"
}
trap cleanup EXIT
# A first run: no remembered position, so the window is centred.
if [ "$kind" = windows ]; then
  "$wine" --prepare
  rm -f "${WINEPREFIX:-$root/build-win/wineprefix}/drive_c/windows/goodsfix.INI"
  key='HKCU\Control Panel\Desktop'
  old=$("$wine" reg query "$key" /v LogPixels 2>/dev/null | awk '/LogPixels/ {print $3}')
  if [ -n "$old" ]; then
    restore_dpi="'$wine' reg add '$key' /v LogPixels /t REG_DWORD /d $((old)) /f"
  else
    restore_dpi="'$wine' reg delete '$key' /v LogPixels /f"
  fi
  "$wine" reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
else
  config=$(mktemp -d)
  start="XDG_CONFIG_HOME='$config' $start"
fi
if [ "$fields" = yes ]; then
  xvfb-run -a -s "-screen 0 1024x768x24" "$root/tools/screenshot.sh" --inside-fields "$out" "$work"
else
  xvfb-run -a -s "-screen 0 1024x768x24" sh -c "
    $start &
    program=\$!
    sleep $wait
    xwd -root -silent >'$work/shot.xwd'
    kill \$program 2>/dev/null || true
    wait \$program 2>/dev/null || true
  "
  convert "$work/shot.xwd" "$out"
fi
echo "$out"
