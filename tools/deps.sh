#!/bin/sh
# Installs, from Debian's packages, everything goodsfix needs to build, run
# and test. Runs apt-get as root (through sudo when not root already).
set -eu
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
PACKAGES="cmake ninja-build g++ pkg-config googletest libgtest-dev
  qt6-base-dev qt6-translations-l10n fonts-dejavu-core fonts-liberation libxcb1-dev
  xvfb openbox
  pxlib-dev dpkg-dev zip unzip lintian
  g++-mingw-w64-i686-posix wine64 wine32:i386 fonts-wine locales
  g++-mingw-w64-x86-64-posix"
# (The 64-bit cross compiler: where the kernel runs no 32-bit programs, the
# Windows tests run on a 64-bit build.)
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
# The shipped Windows programs are 32-bit: Wine needs its i386 half.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  missing="$missing wine32:i386"
fi
if [ -n "$missing" ]; then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
fi
