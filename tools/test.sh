#!/bin/sh
# Builds goodsfix into build/ and runs every test; then, where MinGW-w64 and
# Wine are installed, builds the core and pxtool for Windows into build-win/
# and runs their tests under Wine.
set -eu
cd "$(dirname "$0")/.."
root="$(pwd)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j2

if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || [ ! -x /usr/lib/wine/wine64 ]; then
  echo "test.sh: MinGW-w64 or Wine missing; Windows tests not run" >&2
  exit 0
fi
wine="$root/tools/wine.sh"
export WINEPREFIX="$root/build-win/wineprefix"
cmake -S . -B build-win -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" >/dev/null
cmake --build build-win
# A warm Wine server: without it every test pays the start-up, and a
# half-started server can hang ctest.
trap '"$wine" wineserver -k 2>/dev/null || true' EXIT
"$wine" wineboot --init >/dev/null 2>&1
"$wine" wineserver -w
"$wine" wineserver -p
"$wine" cmd /c exit
ctest --test-dir build-win --output-on-failure -j2
