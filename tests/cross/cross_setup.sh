# Sourced by the scripts that compare our Linux and Windows programs on the
# sample tables, once they have set samples from their arguments
# (GOODSFIX_SAMPLES wins). Sets wine (tools/wine.sh) and work (a fresh
# folder, removed at exit); exits 77 (skipped) when there are no samples.
# Gives:
#   winpath PATH        PATH as Wine's drive Z: names it
#   damaged_pair TABLE DIR
#                       copies the sample TABLE with its companions to
#                       DIR/intact/Goods.*, and puts into DIR/linux and
#                       DIR/windows a Goods.db whose first 300 bytes are
#                       zeroed, with its Goods.MB; sets intact_table
#   same_result A B     true when neither exists, or both hold the same
#                       bytes apart from a .db header's modification time
#                       (offset 0x60, four bytes); else says how they differ
#   same_results DIR    same_result for DIR/linux and DIR/windows's
#                       GoodsRes.db and GoodsRes.MB
set -eu
samples=${GOODSFIX_SAMPLES:-$samples}
wine="$(cd "$(dirname "$0")/../.." && pwd)/tools/wine.sh"
[ -d "$samples" ] || { echo "no sample tables in $samples: skipped"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

winpath() { echo "Z:$1" | tr / '\\'; }

damaged_pair() {
  name=$(basename "$1")
  stem=${name%.*}
  mkdir -p "$2/intact" "$2/linux" "$2/windows"
  for companion in "$samples/$(dirname "$1")/$stem".*; do
    case "$companion" in *.tsv) continue ;; esac
    cp "$companion" "$2/intact/Goods.${companion##*.}"
  done
  chmod -R u+w "$2/intact"
  intact_table="$2/intact/Goods.${name##*.}"
  for side in linux windows; do
    cp "$intact_table" "$2/$side/Goods.db"
    dd if=/dev/zero of="$2/$side/Goods.db" bs=300 count=1 conv=notrunc 2>/dev/null
    for blob in "$2"/intact/Goods.[mM][bB]; do
      if [ -e "$blob" ]; then cp "$blob" "$2/$side/Goods.MB"; fi
    done
  done
}

same_result() {
  if [ ! -e "$1" ] && [ ! -e "$2" ]; then return 0; fi
  if [ ! -f "$1" ] || [ ! -f "$2" ]; then echo "only one of $1, $2 exists"; return 1; fi
  if [ "$(stat -c %s "$1")" != "$(stat -c %s "$2")" ]; then
    echo "$1 and $2 differ in length"; return 1
  fi
  case "$1" in *.db|*.DB) keep_time=yes ;; *) keep_time=no ;; esac
  differences=$(cmp -l "$1" "$2" | awk -v t="$keep_time" 't == "no" || $1 < 97 || $1 > 100' || true)
  [ -z "$differences" ] || { echo "$1 and $2 differ:"; echo "$differences" | head -5; return 1; }
}

# True when the two sides of DIR wrote the same GoodsRes.db and GoodsRes.MB.
same_results() {
  same=yes
  for extension in db MB; do
    same_result "$1/linux/GoodsRes.$extension" "$1/windows/GoodsRes.$extension" || same=no
  done
  [ "$same" = yes ]
}
