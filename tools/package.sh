#!/bin/sh
# Builds the release files into dist/:
#   goodsfix-<version>-windows.zip   goodsfix.exe, pxtool.exe (32-bit, static,
#                                    stripped) and README-RU.txt, a short
#                                    guide in Russian (UTF-8 with a byte order
#                                    mark and CRLF lines, which every Notepad
#                                    since Windows XP shows correctly)
#   goodsfix_<version>_<arch>.deb    both Linux programs, desktop entry, icon
# Release builds live in build-release/ and build-release-win/.
set -eu
cd "$(dirname "$0")/.."
root="$(pwd)"
mkdir -p dist

# Linux: the .deb through CPack.
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DGOODSFIX_TESTS=OFF >/dev/null
cmake --build build-release --target goodsfix pxtool
(cd build-release && cpack -G DEB -B "$root/build-release/package" >/dev/null)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-release/CMakeCache.txt)
rm -f dist/goodsfix_*.deb
cp build-release/package/goodsfix_*.deb dist/

# Windows: the 32-bit programs in a zip.
cmake -S . -B build-release-win -G Ninja -DCMAKE_BUILD_TYPE=Release -DGOODSFIX_TESTS=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" >/dev/null
cmake --build build-release-win --target goodsfix pxtool
stage=build-release-win/zip
rm -rf "$stage"
mkdir -p "$stage"
for program in goodsfix pxtool; do
  i686-w64-mingw32-strip -o "$stage/$program.exe" "build-release-win/$program.exe"
done
{ printf '\357\273\277'; sed 's/$/\r/' packaging/windows/README-RU.txt; } >"$stage/README-RU.txt"
zip_file="dist/goodsfix-$version-windows.zip"
rm -f "$zip_file"
(cd "$stage" && zip -q -X -9 "$root/$zip_file" goodsfix.exe pxtool.exe README-RU.txt)
ls -l dist/
