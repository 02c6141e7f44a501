#!/usr/bin/env bash
# zarbex-convert on a 4000x3000 JPEG in every mode (Floyd-Steinberg), and with --palette,
# against a bare djpeg decode of the same file, plus the converter's peak memory. Run from the
# project root after a build.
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

ratio() { awk "BEGIN{printf \"%.2f\", $1/$2}"; }

djpeg_ms=$(best_ms djpeg -dct int -outfile /dev/null "$work/photo.jpg")
echo "djpeg decode:                 ${djpeg_ms} ms"
convert=("$build/src/zarbex-convert" "$work/photo.jpg" "$work/out.scr" --dither floyd-steinberg
         --strength 100)
for mode in 0 1 2 4 5 8; do
  ms=$(best_ms "${convert[@]}" --mode "$mode")
  echo "zarbex-convert, mode $mode:     ${ms} ms  (ratio $(ratio "$ms" "$djpeg_ms"))"
done
ms=$(best_ms "${convert[@]}" --mode 1 --palette black,red,cyan,white)
echo "zarbex-convert, --palette:    ${ms} ms  (ratio $(ratio "$ms" "$djpeg_ms"))"

peak_kb=$(/usr/bin/time -f %M "${convert[@]}" --mode 2 2>&1 >/dev/null | tail -n 1)
decoded_kb=$(( 4000 * 3000 * 4 / 1024 ))
echo "peak memory, mode 2:          ${peak_kb} KiB  (ratio to the decoded picture at 4 bytes a" \
     "pixel $(ratio "$peak_kb" "$decoded_kb"))"
