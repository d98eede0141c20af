#!/bin/sh
# Builds the release files into dist/:
#   goodsfix-<version>-windows.zip   goodsfix.exe, pxtool.exe (32-bit, static,
#                                    stripped) and README-RU.txt, a short
#                                    guide in Russian (UTF-8 with a byte order
#                                    mark and CRLF lines, which every Notepad
#                                    since Windows XP shows correctly)
#   goodsfix_<version>_<arch>.deb    both Linux programs (stripped), desktop
#                                    entry, icon, dependencies declared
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

# Windows: the 32-bit programs in a zip.
[ -f build-win/CMakeCache.txt ] || cmake -S . -B build-win -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake"
cmake --build build-win --target goodsfix pxtool
stage=build-win/zip
rm -rf "$stage"
mkdir -p "$stage"
arch=$(sed -n 's/^GOODSFIX_WINDOWS_ARCH:[A-Z]*=//p' build-win/CMakeCache.txt)
for program in goodsfix pxtool; do
  "${arch:-i686}-w64-mingw32-strip" -o "$stage/$program.exe" "build-win/$program.exe"
done
{ printf '\357\273\277'; sed 's/$/\r/' packaging/windows/README-RU.txt; } >"$stage/README-RU.txt"
zip_file="dist/goodsfix-$version-windows.zip"
rm -f "$zip_file"
(cd "$stage" && zip -q -X -9 "$root/$zip_file" goodsfix.exe pxtool.exe README-RU.txt)
ls -l dist/ "$stage"
