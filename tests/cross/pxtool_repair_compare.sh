#!/bin/sh
# pxtool_repair_compare.sh LINUX_PXTOOL WINDOWS_PXTOOL SAMPLES
# Damages the header of a few real tables and repairs each with both builds
# of pxtool, the Windows one under Wine. Both must succeed and write the same
# result table (and blob file), byte for byte apart from the header's
# modification time (offset 0x60, four bytes), which records when each ran.
# Exits 77 (skipped) when there are no samples.
. "$(dirname "$0")/cross_setup.sh"

# Differences outside the modification time, as "offset old new" lines.
real_differences() {
  cmp -l "$1" "$2" | awk '$1 < 97 || $1 > 100' || true
}

same_file() {
  if [ ! -e "$1" ] && [ ! -e "$2" ]; then return 0; fi
  if [ ! -e "$1" ] || [ ! -e "$2" ]; then echo "only one of $1, $2 exists"; return 1; fi
  if [ "$(stat -c %s "$1")" != "$(stat -c %s "$2")" ]; then
    echo "$1 and $2 differ in length"; return 1
  fi
  differences=$(real_differences "$1" "$2")
  [ -z "$differences" ] || { echo "$1 and $2 differ:"; echo "$differences" | head -5; return 1; }
}

failures=0
for table in delphi-db-samples/country.db delphi-db-samples/events.db \
    delphi-db-samples/lekarstva.DB delphi-diary/DIARY.DB; do
  name=$(basename "$table")
  stem=${name%.*}
  case_dir="$work/$stem"
  mkdir -p "$case_dir/intact" "$case_dir/linux" "$case_dir/windows"
  for companion in "$samples/$(dirname "$table")/$stem".*; do
    case "$companion" in *.tsv) continue ;; esac
    extension=${companion##*.}
    cp "$companion" "$case_dir/intact/Goods.$extension"
  done
  chmod -R u+w "$case_dir/intact"
  intact_table="$case_dir/intact/Goods.${name##*.}"
  for side in linux windows; do
    cp "$intact_table" "$case_dir/$side/Goods.db"
    dd if=/dev/zero of="$case_dir/$side/Goods.db" bs=300 count=1 conv=notrunc 2>/dev/null
    for blob in "$case_dir"/intact/Goods.[mM][bB]; do
      [ -e "$blob" ] && cp "$blob" "$case_dir/$side/Goods.MB"
    done
  done
  linux_status=0
  "$linux_pxtool" repair "$case_dir/linux/Goods.db" "$intact_table" "$case_dir/linux/GoodsRes.db" \
    >"$case_dir/linux.out" 2>&1 || linux_status=$?
  windows_status=0
  winpath() { echo "Z:$1" | tr / '\\'; }
  "$wine" "$windows_pxtool" repair "$(winpath "$case_dir/windows/Goods.db")" \
    "$(winpath "$intact_table")" "$(winpath "$case_dir/windows/GoodsRes.db")" \
    >"$case_dir/windows.out" 2>&1 || windows_status=$?
  if [ "$linux_status" != 0 ] || [ "$windows_status" != 0 ]; then
    echo "$table: repair failed (Linux $linux_status, Windows $windows_status)"
    sed 's/^/  linux: /' "$case_dir/linux.out"
    iconv -f CP1251 -t UTF-8 "$case_dir/windows.out" 2>/dev/null | sed 's/^/  windows: /' || true
    failures=$((failures + 1))
    continue
  fi
  for extension in db MB; do
    same_file "$case_dir/linux/GoodsRes.$extension" "$case_dir/windows/GoodsRes.$extension" ||
      failures=$((failures + 1))
  done
  echo "$table: same result"
done
[ "$failures" = 0 ]
