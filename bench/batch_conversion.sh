#!/usr/bin/env bash
# A batch of 40 pictures (zarbex-convert --out-dir, every processor) against the same 40
# converted by 40 runs one after another: the median of the wall-time ratios of runs taken in
# turn, so that a drift in the shared machine's speed hits both. Run from the project root after
# a build.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
runs=${RUNS:-3}
pictures=${PICTURES:-../shared/pictures}
convert="$build/src/zarbex-convert"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/in"
made=0
while [ "$made" -lt 40 ]; do
  for picture in "$pictures"/*.jpg "$pictures"/*.png; do
    [ -f "$picture" ] && [ "$made" -lt 40 ] || continue
    cp "$picture" "$work/in/$made-$(basename "$picture")"
    made=$((made + 1))
  done
done

seconds() { date +%s.%N; }
batch() {
  rm -rf "$work/batch"
  "$convert" --out-dir "$work/batch" "$work/in" --mode 1 --dither floyd-steinberg 2>/dev/null
}
singles() {
  rm -rf "$work/single" && mkdir -p "$work/single"
  for picture in "$work"/in/*; do
    name=$(basename "$picture")
    "$convert" "$picture" "$work/single/${name%.*}" --mode 1 --dither floyd-steinberg
  done
}

ratios=()
for _ in $(seq "$runs"); do
  start=$(seconds); batch; middle=$(seconds); singles; end=$(seconds)
  ratios+=("$(awk "BEGIN{print ($middle-$start)/($end-$middle)}")")
done
# Both ways make the same files.
diff -r "$work/batch" "$work/single" >/dev/null || { echo "batch and single runs differ" >&2; exit 1; }
ratio=$(printf '%s\n' "${ratios[@]}" | sort -g | awk '{v[NR]=$1} END{print v[int((NR+1)/2)]}')
printf 'batch of 40 pictures against 40 single runs: wall time ratio %.2f (median of %d, %d processors)\n' \
  "$ratio" "$runs" "$(nproc)"
