#!/bin/sh
# pxtool_dump_compare.sh LINUX_PXTOOL WINDOWS_PXTOOL SAMPLES
# Dumps tables in several code pages with both builds of pxtool, the Windows
# one under Wine, as CSV and as tab-separated values: the bytes must be the
# same (the tab-separated dump's first line names the table's path, which is
# left out; the Windows CSV, written to a file, starts with a byte order
# mark, which is checked and left out). Wine runs in the Russian locale, so
# the Linux build runs in it too: both read text under the engine's default
# code page in 1251. Exits 77 (skipped) when there are no samples.
linux_pxtool=$1
windows_pxtool=$2
samples=$3
. "$(dirname "$0")/cross_setup.sh"

failures=0
compare() {  # label, options, table
  table="$samples/$3"
  LC_ALL=ru_RU.UTF-8 "$linux_pxtool" dump $2 "$table" >"$work/linux" 2>"$work/linux.err" || true
  "$wine" "$windows_pxtool" dump $2 "$(winpath "$table")" >"$work/windows" 2>"$work/windows.err" || true
  if [ "$2" = "" ]; then
    sed -i 1d "$work/linux" "$work/windows"
  elif [ "$(head -c 3 "$work/windows" | od -An -tx1 | tr -d ' ')" = efbbbf ]; then
    tail -c +4 "$work/windows" >"$work/windows.csv" && mv "$work/windows.csv" "$work/windows"
  else
    echo "$1 $3: the Windows CSV has no byte order mark"
    failures=$((failures + 1))
  fi
  if [ ! -s "$work/linux" ] || ! cmp -s "$work/linux" "$work/windows"; then
    echo "$1 $3: the builds differ"
    cmp "$work/linux" "$work/windows" || true
    cat "$work/linux.err" "$work/windows.err"
    failures=$((failures + 1))
  else
    echo "$1 $3: same bytes"
  fi
}

for entry in "--csv:delphi-db-samples/lekarstva.DB" "--csv:rparadox/of_cp866.db" \
    "--csv --encoding 866:rparadox/of.db" "--csv --encoding 1251:delphi-diary/DIARY.DB" \
    "--csv --encoding 1251:paradoxdriver/db-history/NOTE1251.DB" \
    "--csv:paradoxreader-java/MEMBRE.DB" "--csv:delphi-db-samples/events.db" \
    "--csv:pxlib-testdata/TypSammlung.DB" "--csv:paradox-reader-cs/zakazky.db" \
    "--csv:delphi-diary/DIARY.DB" "--csv:delphi-db-samples/Search1.DB" \
    ":pxlib-testdata/TypSammlung.DB" ":delphi-db-samples/lekarstva.DB"; do
  options=${entry%%:*}
  compare "dump $options" "$options" "${entry#*:}"
done
[ "$failures" = 0 ]
