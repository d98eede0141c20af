#!/bin/sh
# Builds goodsfix into build/ and runs every test; then, where MinGW-w64 and
# Wine are installed, builds the shipped 32-bit Windows programs and their
# tests into build-win/ and runs them under Wine (tools/wine.sh; its prefix
# lives in build-win/wineprefix); last, builds the release files
# (tools/package.sh) and checks them (tools/check-release.sh).
set -eu
cd "$(dirname "$0")/.."
root="$(pwd)"
wine="$root/tools/wine.sh"
windows=yes
# The shipped programs are 32-bit and are tested under Wine's 32-bit loader
# (wine32). A machine whose kernel runs no 32-bit programs, so neither that
# loader, tests the 64-bit build under the 64-bit loader (wine64) instead;
# the release files hold the 32-bit programs all the same.
arch=i686
why=""
if /usr/lib/wine/wine --version >/dev/null 2>&1; then
  :
elif [ -x /usr/lib/wine/wine ] && [ -x /usr/lib/wine/wine64 ]; then
  arch=x86_64
  echo "test.sh: Wine's 32-bit loader does not run here (no 32-bit programs); the 64-bit Windows build is tested" >&2
elif [ -x /usr/lib/wine/wine ]; then
  why="Wine's 32-bit loader does not run here and wine64 is missing"
else
  why="Wine (wine32) is missing"
fi
if [ -z "$why" ] && ! command -v $arch-w64-mingw32-g++-posix >/dev/null; then
  why="MinGW-w64 ($arch-w64-mingw32-g++-posix) is missing"
fi
[ -z "$why" ] || windows=no
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
if [ "$windows" = yes ]; then
  # One warm Wine server for every Windows program below (the Linux suite
  # compares our profile files with Wine's): without it each program pays
  # the start-up, and a half-started server can hang ctest.
  export WINEPREFIX="$root/build-win/wineprefix"
  mkdir -p build-win
  trap '"$wine" wineserver -k 2>/dev/null || true' EXIT
  "$wine" --prepare
  "$wine" wineserver -p
  "$wine" cmd /c exit
  # Without the Russian locale the code page 1251 tests would only skip.
  if [ ! -d build-win/locale/ru_RU.UTF-8 ]; then
    echo "test.sh: could not compile the ru_RU.UTF-8 locale for Wine (package locales)" >&2
    exit 1
  fi
fi
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j2

if [ "$windows" = no ]; then
  echo "test.sh: $why; the Windows programs and the release files were not built or tested" >&2
  exit 0
fi
cmake -S . -B build-win -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DGOODSFIX_WINDOWS_ARCH=$arch \
  -DGOODSFIX_LINUX_PXTOOL="$root/build/pxtool" >/dev/null
# The build's own lines only when it fails.
if ! cmake --build build-win >build-win/build.log 2>&1; then
  cat build-win/build.log >&2
  exit 1
fi
# Wine's 64-bit loader now and then aborts in ld.so as a program exits, after
# the program has passed: a Windows test that fails is tried once more.
ctest --test-dir build-win --output-on-failure -j2 --repeat until-pass:2

# The release files, built and tried as users get them.
./tools/package.sh >build-win/package.log 2>&1 || { cat build-win/package.log >&2; exit 1; }
./tools/check-release.sh build-win/drive_goodsfix.exe
if [ "$arch" != i686 ]; then
  echo "test.sh: the Windows tests ran on the 64-bit build; the shipped 32-bit programs were built and packed but not run" >&2
fi
