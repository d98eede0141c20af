#!/bin/sh
# window_repair_compare.sh LINUX_PXTOOL GOODSFIX_EXE DRIVER_EXE SAMPLES
# A table whose first 300 bytes are zeroed is repaired twice: by the Linux
# build's pxtool, and through the window of the unchanged goodsfix.exe under
# Wine, driven as a user would (drive_goodsfix.exe). Both results must be
# the same file, byte for byte apart from the header's modification time
# (offset 0x60, four bytes). Exits 77 (skipped) when there are no samples.
linux_pxtool=$1
goodsfix_exe=$2
driver=$3
samples=$4
. "$(dirname "$0")/../cross/cross_setup.sh"

failures=0
for table in delphi-db-samples/country.db delphi-db-samples/lekarstva.DB; do
  case_dir="$work/$(basename "${table%.*}")"
  damaged_pair "$table" "$case_dir"
  "$linux_pxtool" repair "$case_dir/linux/Goods.db" "$intact_table" "$case_dir/linux/GoodsRes.db" \
    >/dev/null
  if ! "$wine" "$driver" "$(winpath "$goodsfix_exe")" "$(winpath "$case_dir/windows/Goods.db")" \
      "$(winpath "$intact_table")" "$(winpath "$case_dir/windows/GoodsRes.db")" \
      >"$case_dir/drive.out" 2>&1; then
    echo "$table: goodsfix.exe did not repair it:"; cat "$case_dir/drive.out"
    failures=$((failures + 1)); continue
  fi
  sed 's/^/  /' "$case_dir/drive.out"
  if ! same_results "$case_dir"; then failures=$((failures + 1)); continue; fi
  echo "$table: same result as pxtool repair on Linux"
done
[ "$failures" = 0 ]
