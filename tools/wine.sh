#!/bin/sh
# Runs a program of the Windows build under Wine, headless and quiet:
#   tools/wine.sh PROGRAM.exe [ARGS]     tools/wine.sh wineserver [ARGS]
#   tools/wine.sh --prepare              (creates and sets up the prefix)
# The Wine prefix is $WINEPREFIX, else build-win/wineprefix beside this
# script's checkout. Programs run in the Russian locale, so Wine's ANSI code
# page is 1251 as on the users' machines; the locale is compiled once into a
# folder beside the prefix. DISPLAY is dropped unless GOODSFIX_WINE_DISPLAY
# names one (tools/screenshot.sh): windows then use Wine's null driver.
set -eu
WINE_DIR=/usr/lib/wine
if [ -z "${WINEPREFIX:-}" ]; then
  WINEPREFIX="$(cd "$(dirname "$0")/.." && pwd)/build-win/wineprefix"
fi
export WINEPREFIX
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
if [ -n "${GOODSFIX_WINE_DISPLAY:-}" ]; then export DISPLAY="$GOODSFIX_WINE_DISPLAY"; fi
# The 32-bit loader (wine32) starts 32- and 64-bit programs alike; on a
# kernel that runs no 32-bit programs only the 64-bit loader can start
# anything (the 64-bit build: -DGOODSFIX_WINDOWS_ARCH=x86_64).
loader="$WINE_DIR/wine"
if [ ! -x "$loader" ] || ! "$loader" --version >/dev/null 2>&1; then loader="$WINE_DIR/wine64"; fi
locale_dir="$(dirname "$WINEPREFIX")/locale"
if [ ! -d "$locale_dir/ru_RU.UTF-8" ]; then
  # Built aside and moved into place, so programs started side by side never
  # see half a locale.
  mkdir -p "$locale_dir"
  if localedef -i ru_RU -f UTF-8 "$locale_dir/.ru_RU.$$" >/dev/null 2>&1; then
    mv "$locale_dir/.ru_RU.$$" "$locale_dir/ru_RU.UTF-8" 2>/dev/null || rm -rf "$locale_dir/.ru_RU.$$"
  fi
fi
if [ -d "$locale_dir/ru_RU.UTF-8" ]; then
  export LOCPATH="$locale_dir" LC_ALL=ru_RU.UTF-8
fi
if [ "${1:-}" = --prepare ]; then
  # A prefix made before wine32 was installed cannot run 32-bit programs, and
  # no update mends it: such a prefix (no mark) is made anew.
  mark="$WINEPREFIX/.goodsfix-prefix-2"
  if [ -f "$mark" ]; then exit 0; fi
  "$WINE_DIR/wineserver" -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  "$loader" wineboot --init >/dev/null 2>&1
  "$WINE_DIR/wineserver" -w
  # Debian's Wine never reads its own font folder: without these files
  # "MS Sans Serif" silently becomes another font.
  if [ -d /usr/share/wine/fonts ]; then
    cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
  fi
  # X11 when there is a display, else Wine's null driver, so windows can be
  # created headless.
  "$loader" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11,null /f >/dev/null 2>&1
  # Wine draws the window frames itself, with no window manager needed.
  "$loader" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  "$loader" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
  "$WINE_DIR/wineserver" -w
  touch "$mark"
  exit 0
fi
if [ "${1:-}" = wineserver ]; then
  shift
  exec "$WINE_DIR/wineserver" "$@"
fi
# A server that outlives each program by half a minute: programs started one
# after another (a ctest run) then never meet a server that is shutting down.
# Returns at once when a server is already running. Not for wineboot, after
# which test.sh waits for the server to end.
if [ "${1:-}" != wineboot ]; then
  "$WINE_DIR/wineserver" -p30 2>/dev/null || true
fi
exec "$loader" "$@"
