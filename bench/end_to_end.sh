#!/usr/bin/env bash
# zarbex-convert on a 4000x3000 JPEG (mode 2, Floyd-Steinberg) against a bare djpeg decode of
# the same file, plus the converter's peak memory. Run from the project root after a build.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/make_photo" 4000 3000 | cjpeg -quality 90 > "$work/photo.jpg"

# Best of several runs, in milliseconds.
best_ms() {
  local best=999999999 start end ms
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    "$@" > /dev/null
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000000 ))
    (( ms < best )) && best=$ms
  done
  echo "$best"
}

djpeg_ms=$(best_ms djpeg -dct int -outfile /dev/null "$work/photo.jpg")
convert_ms=$(best_ms "$build/src/zarbex-convert" "$work/photo.jpg" "$work/out.scr" --mode 2 \
  --dither floyd-steinberg --strength 100)
peak_kb=$(/usr/bin/time -f %M "$build/src/zarbex-convert" "$work/photo.jpg" "$work/out.scr" \
  --mode 2 --dither floyd-steinberg --strength 100 2>&1 >/dev/null | tail -n 1)
decoded_kb=$(( 4000 * 3000 * 4 / 1024 ))

echo "djpeg decode:        ${djpeg_ms} ms"
echo "zarbex-convert:      ${convert_ms} ms  (ratio $(awk "BEGIN{printf \"%.2f\", $convert_ms/$djpeg_ms}"), target <= 1.30)"
echo "peak memory:         ${peak_kb} KiB  (ratio to the decoded picture at 4 bytes a pixel $(awk "BEGIN{printf \"%.2f\", $peak_kb/$decoded_kb}"), target <= 1.50)"
