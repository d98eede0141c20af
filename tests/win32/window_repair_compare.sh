#!/bin/sh
# window_repair_compare.sh LINUX_PXTOOL GOODSFIX_EXE DRIVER_EXE SAMPLES
# A table whose first 300 bytes are zeroed is repaired twice: by the Linux
# build's pxtool, and through the window of the unchanged goodsfix.exe under
# Wine, driven as a user would (drive_goodsfix.exe). Both results must be
# the same file, byte for byte apart from the header's modification time
# (offset 0x60, four bytes). Exits 77 (skipped) when there are no samples.
set -eu
linux_pxtool=$1
goodsfix_exe=$2
driver=$3
samples=${GOODSFIX_SAMPLES:-$4}
wine="$(cd "$(dirname "$0")/../.." && pwd)/tools/wine.sh"
[ -d "$samples" ] || { echo "no sample tables in $samples: skipped"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
winpath() { echo "Z:$1" | tr / '\\'; }

failures=0
for table in delphi-db-samples/country.db delphi-db-samples/lekarstva.DB; do
  stem=$(basename "$table" | sed 's/\.[^.]*$//')
  dir="$work/$stem"
  mkdir -p "$dir/linux" "$dir/windows"
  cp "$samples/$table" "$dir/intact.db"
  for blob in "$samples/${table%.*}".[mM][bB]; do
    [ -e "$blob" ] && cp "$blob" "$dir/intact.mb"
  done
  chmod -R u+w "$dir"
  for side in linux windows; do
    cp "$dir/intact.db" "$dir/$side/Goods.db"
    dd if=/dev/zero of="$dir/$side/Goods.db" bs=300 count=1 conv=notrunc 2>/dev/null
    [ -e "$dir/intact.mb" ] && cp "$dir/intact.mb" "$dir/$side/Goods.mb"
  done
  "$linux_pxtool" repair "$dir/linux/Goods.db" "$dir/intact.db" "$dir/linux/GoodsRes.db" >/dev/null
  if ! "$wine" "$driver" "$(winpath "$goodsfix_exe")" "$(winpath "$dir/windows/Goods.db")" \
      "$(winpath "$dir/intact.db")" "$(winpath "$dir/windows/GoodsRes.db")" >"$dir/drive.out" 2>&1; then
    echo "$table: goodsfix.exe did not repair it:"; cat "$dir/drive.out"
    failures=$((failures + 1)); continue
  fi
  sed 's/^/  /' "$dir/drive.out"
  same=yes
  for extension in db mb; do
    a="$dir/linux/GoodsRes.$extension"; b="$dir/windows/GoodsRes.$extension"
    [ -e "$a" ] || [ -e "$b" ] || continue
    if [ ! -f "$a" ] || [ ! -f "$b" ] || [ "$(stat -c %s "$a")" != "$(stat -c %s "$b")" ]; then
      echo "$table: the .$extension results differ in length or one is missing"; same=no
      continue
    fi
    # The .db's header keeps its modification time at 0x60; the .mb has none.
    differences=$(cmp -l "$a" "$b" | awk -v e="$extension" 'e != "db" || $1 < 97 || $1 > 100' || true)
    if [ -n "$differences" ]; then
      echo "$table: the .$extension results differ:"; echo "$differences" | head -5; same=no
    fi
  done
  if [ "$same" = no ]; then failures=$((failures + 1)); continue; fi
  echo "$table: same result as pxtool repair on Linux"
done
[ "$failures" = 0 ]
