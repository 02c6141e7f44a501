#!/usr/bin/env bash
# Sets up a Debian machine for Zarbex, builds it, and runs the window, the tests, the
# benchmarks or the fuzzers.
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libbenchmark-dev
  libjpeg62-turbo-dev libpng-dev libtiff-dev
  qt6-base-dev qt6-qpa-plugins
)
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
BENCH_PACKAGES=(libjpeg-turbo-progs time)

usage() {
  cat <<'USAGE'
usage: ./build.sh COMMAND
  run     install what is missing, build, and start the window
  test    install what is missing, build, and run every test
  bench   build and run the benchmarks (speed of the engine; the converter on large photos
          against a bare decode, with its peak memory; opening a large photo in the window;
          smooth results from photos reduced while read against the full picture's)
  fuzz    build the fuzz targets with clang and sanitizers and run each for a bounded time
          (FUZZ_SECONDS, default 60)
USAGE
}

install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build
}

case "${1:-}" in
  run)
    install_missing "${PACKAGES[@]}"
    build
    if [ -x build/src/app/zarbex ]; then
      exec build/src/app/zarbex
    fi
    echo "The window is not built yet."
    ;;
  test)
    install_missing "${PACKAGES[@]}"
    build
    QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j "$(nproc)"
    ;;
  bench)
    install_missing "${PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
    build
    build/bench/zarbex_bench
    bench/end_to_end.sh
    build/bench/shrink_fidelity ../shared/pictures/baboon.jpg ../shared/pictures/building.jpg \
      ../shared/pictures/smarties.png
    ;;
  fuzz)
    install_missing "${PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"
    if [ -d fuzz ]; then
      CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DZARBEX_FUZZ=ON >/dev/null
      cmake --build build-fuzz
      # New inputs go to a folder under build-fuzz/; the shared corpus is only read, as seeds.
      for target in build-fuzz/fuzz/fuzz_*; do
        [ -x "$target" ] || continue
        corpus="build-fuzz/corpus-$(basename "$target")"
        mkdir -p "$corpus"
        "$target" -max_total_time="${FUZZ_SECONDS:-60}" -rss_limit_mb=2048 -timeout=10 \
          -artifact_prefix=build-fuzz/ ${FUZZ_ARGS:-} "$corpus" ../shared/corpus/*/
      done
    else
      echo "No fuzz targets yet."
    fi
    ;;
  -h|--help|help) usage ;;
  *) usage >&2; exit 2 ;;
esac
