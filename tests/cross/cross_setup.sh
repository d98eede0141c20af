# Sourced by the scripts that compare the two builds of pxtool, with their
# arguments LINUX_PXTOOL WINDOWS_PXTOOL SAMPLES: sets linux_pxtool,
# windows_pxtool, samples (GOODSFIX_SAMPLES first), wine (tools/wine.sh)
# and work (a fresh folder, removed at exit); exits 77 (skipped) when there
# are no samples.
set -eu
linux_pxtool=$1
windows_pxtool=$2
samples=${GOODSFIX_SAMPLES:-$3}
wine="$(cd "$(dirname "$0")/../.." && pwd)/tools/wine.sh"
[ -d "$samples" ] || { echo "no sample tables in $samples: skipped"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
