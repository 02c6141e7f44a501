#!/usr/bin/env bash
# Sets up a Debian machine for Zarbex, builds it, and runs the window, the tests, the
# benchmarks or the fuzzers, or makes a Debian package.
set -euo pipefail
# Paths the user gives are relative to where they stand: resolve them before moving to the
# project.
if [ -n "${ZARBEX_CORPUS:-}" ]; then
  ZARBEX_CORPUS=$(realpath -m -- "$ZARBEX_CORPUS")
  export ZARBEX_CORPUS
fi
PICTURE=()
if [ "${1:-}" = run ] && [ -n "${2:-}" ]; then
  PICTURE=("$(realpath -m -- "$2")")
fi
cd "$(dirname "$0")"

PACKAGES=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libbenchmark-dev
  libjpeg-dev libpng-dev libtiff-dev
  qt6-base-dev qt6-qpa-plugins
)
# The installed-tree test validates the desktop entry with desktop-file-validate.
TEST_PACKAGES=(desktop-file-utils)
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
BENCH_PACKAGES=(libjpeg-turbo-progs time)
# CPack finds the programs with `file` and their library packages with dpkg-shlibdeps.
PACKAGE_PACKAGES=(dpkg-dev file)

SETUP_LOG=build/setup.log
CORPUS=${ZARBEX_CORPUS:-../shared/corpus}

usage() {
  cat <<'USAGE'
usage: ./build.sh COMMAND
  run [PICTURE]  install what is missing, build, and start the window (it needs a display)
  test           install what is missing, build, and run every test
  package        build and make a Debian package under build/package/
  bench          build and run the benchmarks (speed of the engine; the converter on large
                 photos against a bare decode, with its peak memory; opening a large photo in
                 the window; smooth results from photos reduced while read against the full
                 picture's; the mean quality score of every method)
  fuzz           build the fuzz targets with clang and sanitizers and run each for a bounded
                 time (FUZZ_SECONDS, default 60)
Packages are installed with apt-get, as root or through sudo; the log is build/setup.log.
The picture tests read ../shared/corpus, or the folder ZARBEX_CORPUS names.
USAGE
}

# Prints the apt-get command for the packages, wrapped and continued with backslashes.
install_command() {
  echo "  apt-get update && apt-get install -y --no-install-recommends \\"
  echo "$*" | fold -s -w 90 | sed -e 's/ *$//' -e 's/^/    /' -e '$!s/$/ \\/'
}

# Runs one step of the set-up with its output in the log; on failure shows the log's end.
setup_step() {
  local what=$1
  shift
  echo "$what (log: $SETUP_LOG)"
  echo "\$ $*" >>"$SETUP_LOG"
  if ! "$@" >>"$SETUP_LOG" 2>&1 </dev/null; then
    echo "Failed: $what. The end of $SETUP_LOG:" >&2
    tail -n 40 "$SETUP_LOG" >&2
    exit 1
  fi
}

install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  # Everything that could stop the installation is checked before anything is changed.
  if ! command -v apt-get >/dev/null; then
    echo "Zarbex is set up on Debian or Ubuntu, and this machine has no apt-get. Install the" >&2
    echo "equivalents of these Debian packages, then build with CMake as README.md shows:" >&2
    echo "$*" | fold -s -w 90 | sed 's/^/  /' >&2
    exit 1
  fi
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null || ! sudo -v; then
      echo "Some Debian packages Zarbex needs are missing, and installing them needs root:" >&2
      echo "this user is not root and cannot use sudo. Ask an administrator to run, as root:" >&2
      install_command "${missing[@]}" >&2
      echo "then run ./build.sh ${COMMAND} again." >&2
      exit 1
    fi
    sudo=(sudo)
  fi
  mkdir -p build
  : >"$SETUP_LOG"
  setup_step "Updating the package lists" \
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
  local count="${#missing[@]} packages"
  [ ${#missing[@]} -eq 1 ] && count="1 package"
  setup_step "Installing $count" \
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    "${missing[@]}"
}

build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build
}

COMMAND=${1:-}
case "$COMMAND" in
  run)
    # Without a display Qt aborts with a message about platform plugins; say what is wrong.
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
      echo "./build.sh run needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set." >&2
      echo "Without one: QT_QPA_PLATFORM=offscreen ./build.sh run checks that it starts," \
        "and xvfb-run ./build.sh run (package xvfb) runs it on a virtual screen." >&2
      exit 1
    fi
    install_missing "${PACKAGES[@]}"
    build
    if [ -x build/src/app/zarbex ]; then
      exec build/src/app/zarbex "${PICTURE[@]}"
    fi
    echo "The window is not built yet."
    ;;
  test)
    install_missing "${PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    build
    if [ ! -f "$CORPUS/expected.tsv" ]; then
      echo "No picture corpus at $CORPUS (set ZARBEX_CORPUS to its folder): its tests are skipped."
    fi
    # Without a runtime folder (root in a container) Qt warns each time a window test starts.
    if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
      export XDG_RUNTIME_DIR="$PWD/build/runtime"
      install -d -m 0700 "$XDG_RUNTIME_DIR"
    fi
    QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j "$(nproc)"
    ;;
  package)
    install_missing "${PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
    build
    cpack --config build/CPackConfig.cmake
    ;;
  bench)
    install_missing "${PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
    build
    build/bench/zarbex_bench
    bench/end_to_end.sh
    bench/hostile_limits.sh
    build/bench/shrink_fidelity ../shared/pictures/baboon.jpg ../shared/pictures/building.jpg \
      ../shared/pictures/smarties.png
    build/bench/method_scores ../shared/pictures
    ;;
  fuzz)
    install_missing "${PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"
    if [ -d fuzz ]; then
      CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DZARBEX_FUZZ=ON >/dev/null
      cmake --build build-fuzz
      # New inputs go to a folder under build-fuzz/; the shared corpus is only read, as seeds.
      seeds=()
      [ -d "$CORPUS" ] && seeds=("$CORPUS"/*/)
      for target in build-fuzz/fuzz/fuzz_*; do
        [ -x "$target" ] || continue
        corpus="build-fuzz/corpus-$(basename "$target")"
        mkdir -p "$corpus"
        "$target" -max_total_time="${FUZZ_SECONDS:-60}" -rss_limit_mb=2048 -timeout=10 \
          -artifact_prefix=build-fuzz/ ${FUZZ_ARGS:-} "$corpus" "${seeds[@]}"
      done
    else
      echo "No fuzz targets yet."
    fi
    ;;
  -h|--help|help) usage ;;
  *) usage >&2; exit 2 ;;
esac
