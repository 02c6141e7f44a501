#!/usr/bin/env bash
# zarbex-convert on pictures at the edges of the picture budget: the peak memory and processor
# time of each, with smooth and with raw scaling, against the 1 GiB that every file within the
# budget must stay under; and the progressive JPEGs the time budget refuses, with how long the
# refusal takes. Run from the project root after a build. The pictures (about 2 GB, mostly
# holes that take no disk space) go to a temporary folder; making them takes some minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
measure="$build/bench/measure"
make="$build/bench/make_hostile"
convert="$build/src/zarbex-convert"
limit_kib=$(( 1024 * 1024 ))
padded=864000000  # the largest file the default budget accepts

echo "Making the pictures (100 megapixels each)..."
"$make" tiff16 10000 10000 "$work/rgba16_one_strip.tif"
"$make" bmp32 10000 10000 "$work/padded32.bmp" "$padded"
"$make" tga32 10000 10000 "$work/padded32.tga" "$padded"
"$make" cmyk 10000 10000 "$work/cmyk_progressive.jpg"
"$make" progressive 10000 10000 "$work/progressive10.jpg" 10
"$make" refinement 10000 10000 "$work/refinement26.jpg" 26
"$make" refinement 10000 10000 "$work/refinement32.jpg" 32
"$make" progressive 10000 10000 "$work/progressive33.jpg" 33

run() {  # label, file, options...
  local label=$1 file=$2 cpu peak status=0 result
  shift 2
  result=$($measure "$convert" "$file" "$work/out.scr" "$@") || status=$?
  read -r cpu peak <<< "$result"
  printf '%-40s cpu %6.2f s  peak %8d KiB  %s  exit %d\n' "$label" "$cpu" "$peak" \
    "$( (( peak <= limit_kib )) && echo "within 1 GiB" || echo "OVER 1 GiB  ")" "$status"
}

for file in rgba16_one_strip.tif padded32.bmp padded32.tga cmyk_progressive.jpg progressive10.jpg \
            refinement26.jpg; do
  run "$file" "$work/$file"
  run "$file --raw-scaling" "$work/$file" --raw-scaling
done
echo "Refused by the time budget (exit 1):"
run refinement32.jpg "$work/refinement32.jpg"
run progressive33.jpg "$work/progressive33.jpg"
