#!/usr/bin/env bash
# zarbex-convert on large photos against a bare decode of the same file: processor time as the
# median ratio of runs taken in turn (so a drift in the shared machine's speed hits both), and
# peak memory against the picture decoded at 4 bytes a pixel. Then opening a 12-megapixel JPEG
# through the conversion state and the window. Run from the project root after a build.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
measure="$build/bench/measure"
convert="$build/src/zarbex-convert"

# Prints "median-ratio median-cpu-a peak-kib-a" for command A against command B; the two
# commands are given as two strings.
paired() {
  local a=$1 b=$2 i ratios=() cpus=() peak=0 ra rb
  for i in $(seq "$runs"); do
    read -r ca pa < <($measure $a)
    read -r cb _ < <($measure $b)
    ratios+=("$(awk "BEGIN{print $ca/$cb}")")
    cpus+=("$ca")
    (( pa > peak )) && peak=$pa
  done
  ra=$(printf '%s\n' "${ratios[@]}" | sort -g | awk '{v[NR]=$1} END{print v[int((NR+1)/2)]}')
  rb=$(printf '%s\n' "${cpus[@]}" | sort -g | awk '{v[NR]=$1} END{print v[int((NR+1)/2)]}')
  echo "$ra $rb $peak"
}

report() {  # label, result of paired, decoded KiB, what B is
  local label=$1 ratio cpu peak
  read -r ratio cpu peak <<< "$2"
  printf '%-34s cpu %6.3f s  ratio to %-9s %5.2f   peak %6d KiB (%.2f of the decoded picture)\n' \
    "$label" "$cpu" "$4" "$ratio" "$peak" "$(awk "BEGIN{print $peak/$3}")"
}

echo "Making the photos (5120x2880 and 4000x3000 baseline JPEG, 48-megapixel PNG and TIFF)..."
"$build/bench/make_photo" 5120 2880 | cjpeg -quality 90 > "$work/photo5k.jpg"
"$build/bench/make_photo" 4000 3000 | cjpeg -quality 90 > "$work/photo12.jpg"
"$build/bench/make_photo" 8000 6000 png "$work/photo48.png"
"$build/bench/make_photo" 8000 6000 tiff "$work/photo48.tif"

jpeg_kib=$(( 5120 * 2880 * 4 / 1024 ))
djpeg="djpeg -outfile /dev/null $work/photo5k.jpg"
echo "zarbex-convert on the 5120x2880 JPEG, Floyd-Steinberg, against $djpeg"
for mode in 0 1 2 4 5 8; do
  report "  mode $mode" "$(paired "$convert $work/photo5k.jpg $work/out.scr --dither floyd-steinberg --mode $mode" "$djpeg")" "$jpeg_kib" djpeg
done
report "  mode 1 --palette" "$(paired "$convert $work/photo5k.jpg $work/out.scr --dither floyd-steinberg --mode 1 --palette black,red,cyan,white" "$djpeg")" "$jpeg_kib" djpeg
report "  mode 2 --auto-palette 1" "$(paired "$convert $work/photo5k.jpg $work/out.scr --dither floyd-steinberg --auto-palette 1" "$djpeg")" "$jpeg_kib" djpeg

big_kib=$(( 8000 * 6000 * 4 / 1024 ))
read_png="$build/bench/read_png $work/photo48.png"
echo "zarbex-convert on the 48-megapixel PNG and TIFF, mode 2, Floyd-Steinberg, against read_png"
report "  PNG" "$(paired "$convert $work/photo48.png $work/out.scr --dither floyd-steinberg" "$read_png")" "$big_kib" read_png
report "  TIFF (LZW)" "$(paired "$convert $work/photo48.tif $work/out.scr --dither floyd-steinberg" "$read_png")" "$big_kib" read_png

if [ -x "$build/bench/open_bench" ]; then
  echo "Opening the 12-megapixel JPEG (wall and processor time; the window's share separately)"
  QT_QPA_PLATFORM=offscreen "$build/bench/open_bench" "$work/photo12.jpg"
fi
