#!/bin/sh
# Builds the release files into dist/:
#   goodsfix-<version>-windows.zip   one folder goodsfix-<version>-windows
#                                    holding goodsfix.exe, pxtool.exe (32-bit,
#                                    static, stripped) and README-RU.txt, a
#                                    short guide in Russian (UTF-8 with a byte
#                                    order mark and CRLF lines, which every
#                                    Notepad since Windows XP shows correctly)
#   goodsfix_<version>_<arch>.deb    both Linux programs (stripped), desktop
#                                    entry, icon, manual pages, copyright and
#                                    changelog, dependencies declared
# The programs come from the build folders the tests use, build/ and
# build-win/ (optimised, with debug information that is stripped here);
# they are configured when missing.
set -eu
cd "$(dirname "$0")/.."
root="$(pwd)"
mkdir -p dist

# Linux: the .deb through CPack.
[ -f build/CMakeCache.txt ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target goodsfix pxtool
(cd build && cpack -G DEB -B "$root/build/package" >/dev/null)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)
rm -f dist/goodsfix_*.deb
cp build/package/goodsfix_*.deb dist/

# Windows: the 32-bit programs in a zip. They come from build-win/ unless
# that is a 64-bit build (tools/test.sh makes one where Wine's 32-bit loader
# cannot run): then from build-win32/, configured for i686 when missing.
win=build-win
if [ -f build-win/CMakeCache.txt ] &&
   [ "$(sed -n 's/^GOODSFIX_WINDOWS_ARCH:STRING=//p' build-win/CMakeCache.txt)" != i686 ]; then
  win=build-win32
fi
[ -f $win/CMakeCache.txt ] || cmake -S . -B $win -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DGOODSFIX_WINDOWS_ARCH=i686
if [ "$(sed -n 's/^GOODSFIX_WINDOWS_ARCH:STRING=//p' $win/CMakeCache.txt)" != i686 ]; then
  echo "package.sh: $win is not a 32-bit (i686) build" >&2
  exit 1
fi
cmake --build $win --target goodsfix pxtool
# Everything in one folder named after the release, so that unpacking the
# zip makes that folder and scatters nothing.
release="goodsfix-$version-windows"
stage=build-win/zip
rm -rf "$stage"
mkdir -p "$stage/$release"
for program in goodsfix pxtool; do
  i686-w64-mingw32-strip -o "$stage/$release/$program.exe" "$win/$program.exe"
done
{ printf '\357\273\277'; sed 's/$/\r/' packaging/windows/README-RU.txt; } >"$stage/$release/README-RU.txt"
zip_file="dist/$release.zip"
rm -f dist/goodsfix-*-windows.zip
(cd "$stage" && zip -q -X -9 -r "$root/$zip_file" "$release")
ls -l dist/ "$stage/$release"
