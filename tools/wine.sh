#!/bin/sh
# Runs a program of the Windows build under Wine, headless and quiet:
#   tools/wine.sh PROGRAM.exe [ARGS]     tools/wine.sh wineserver [ARGS]
# The Wine prefix is $WINEPREFIX, else build-win/wineprefix beside this
# script's checkout (created on first use). Programs run in the Russian
# locale, so Wine's ANSI code page is 1251 as on the users' machines; the
# locale is compiled once into a folder beside the prefix.
set -eu
WINE_DIR=/usr/lib/wine
if [ -z "${WINEPREFIX:-}" ]; then
  WINEPREFIX="$(cd "$(dirname "$0")/.." && pwd)/build-win/wineprefix"
fi
export WINEPREFIX
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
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
exec "$WINE_DIR/wine64" "$@"
