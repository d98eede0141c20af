#!/bin/sh
# pxtool_repair_compare.sh LINUX_PXTOOL WINDOWS_PXTOOL SAMPLES
# Damages the header of a few real tables and repairs each with both builds
# of pxtool, the Windows one under Wine. Both must succeed and write the same
# result table (and blob file), byte for byte apart from the header's
# modification time (offset 0x60, four bytes), which records when each ran.
# Exits 77 (skipped) when there are no samples.
linux_pxtool=$1
windows_pxtool=$2
samples=$3
. "$(dirname "$0")/cross_setup.sh"

failures=0
for table in delphi-db-samples/country.db delphi-db-samples/events.db \
    delphi-db-samples/lekarstva.DB delphi-diary/DIARY.DB; do
  case_dir="$work/$(basename "${table%.*}")"
  damaged_pair "$table" "$case_dir"
  linux_status=0
  "$linux_pxtool" repair "$case_dir/linux/Goods.db" "$intact_table" "$case_dir/linux/GoodsRes.db" \
    >"$case_dir/linux.out" 2>&1 || linux_status=$?
  windows_status=0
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
  if ! same_results "$case_dir"; then failures=$((failures + 1)); continue; fi
  echo "$table: same result"
done
[ "$failures" = 0 ]
