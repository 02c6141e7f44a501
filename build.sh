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
  libjpeg-dev libpng-dev libtiff-dev libwebp-dev libgif-dev libheif-dev
  qt6-base-dev qt6-qpa-plugins
)
# The installed-tree test validates the desktop entry with desktop-file-validate.
TEST_PACKAGES=(desktop-file-utils)
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
BENCH_PACKAGES=(libjpeg-turbo-progs time)
# CPack finds the programs with `file` and their library packages with dpkg-shlibdeps.
PACKAGE_PACKAGES=(dpkg-dev file)

SETUP_LOG=build/setup.log
BUILD_LOG=build/build.log
TEST_LOG=build/test.log
CORPUS=${ZARBEX_CORPUS:-../shared/corpus}

usage() {
  cat <<'USAGE'
usage: ./build.sh COMMAND
  run [PICTURE]  install what is missing, build, and start the window (it needs a display;
                 with QT_QPA_PLATFORM=offscreen it starts, opens PICTURE and exits at once)
  test           install what is missing, build, and run every test (ZARBEX_WERROR=ON:
                 warnings stop the build, as in CI)
  sanitize       the engine's tests under AddressSanitizer and UndefinedBehaviorSanitizer, then
                 the picture loader fuzzed for FUZZ_SECONDS (default 60)
  package        build and make a Debian package under build/package/
  bench          build and run the benchmarks (speed of the engine; the converter on large
                 photos against a bare decode, with its peak memory; opening a large photo in
                 the window; smooth results from photos reduced while read against the full
                 picture's; the mean quality score of every method)
  fuzz           build the fuzz targets with clang and sanitizers and run each for a bounded
                 time (FUZZ_SECONDS, default 60)
Packages are installed with apt-get, as root or through sudo; the log is build/setup.log.
Away from a terminal the build's output goes to build/build.log; the tests' whole output
always goes to build/test.log.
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
  # Each run adds to the log, so that the steps of an earlier command are still there.
  echo "=== ./build.sh ${COMMAND}, $(date -u '+%Y-%m-%d %H:%M:%S UTC')" >>"$SETUP_LOG"
  setup_step "Updating the package lists" \
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
  local count="${#missing[@]} packages"
  [ ${#missing[@]} -eq 1 ] && count="1 package"
  setup_step "Installing $count" \
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    "${missing[@]}"
}

build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  # On a terminal ninja keeps its progress to one line; elsewhere it would print a line for
  # every file, so its output goes to a log then.
  if [ -t 1 ]; then
    cmake --build build
  elif ! { echo "Building (log: $BUILD_LOG)"; cmake --build build >"$BUILD_LOG" 2>&1; }; then
    echo "The build failed. The end of $BUILD_LOG:" >&2
    tail -n 60 "$BUILD_LOG" >&2
    exit 1
  fi
}

# Runs every test with ctest, its whole output in $TEST_LOG. What is shown: a progress line,
# each failing test with its output, the skipped tests counted by their reason, the note
# given as $1, and last ctest's own closing lines (the count of tests passed and failed, the
# time taken), which CI reads.
run_tests() {
  local note=$1 status=0
  echo "Running the tests (their whole output: $TEST_LOG)"
  QT_QPA_PLATFORM=offscreen ctest --test-dir build -V -j "$(nproc)" 2>&1 |
    tee "$TEST_LOG" |
    awk -v tty="$([ -t 1 ] && echo 1 || echo 0)" -v note="$note" "$TEST_SUMMARY" || status=$?
  return "$status"
}

# The awk program for run_tests. ctest -V prefixes a test's own output with its number; a
# GoogleTest skip prints "FILE:LINE: Skipped" and then its reason.
TEST_SUMMARY='
function clear_progress() { if (tty && shown) { printf "\r%-60s\r", ""; shown = 0 } }
match($0, /^[0-9]+: /) {
  n = substr($0, 1, RLENGTH - 2); text = substr($0, RLENGTH + 1)
  output[n] = output[n] "    " text "\n"
  if (want_reason[n] && text != "" && text !~ /^\[/) { reason[n] = text; want_reason[n] = 0 }
  if (text ~ /: Skipped$/) want_reason[n] = 1
  next
}
/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
  split($1, count, "/"); total = count[2]; ++done
  n = $3; gsub(/[#:]/, "", n)
  if ($0 ~ / Passed +[0-9.]+ sec/) {
  } else if ($0 ~ /\*\*\*Skipped|Not Run \(Disabled\)/) {
    ++skipped; why[(n in reason) ? reason[n] : "no reason given"]++
  } else {
    clear_progress(); print $0; printf "%s", output[n]; fflush()
  }
  delete output[n]; delete reason[n]
  if (tty) { printf "\r  %d of %d tests run", done, total; shown = 1; fflush() }
  else if (int(done * 10 / total) > int((done - 1) * 10 / total)) {
    printf "  %d of %d tests run\n", done, total; fflush()
  }
  next
}
/tests passed, .* tests failed out of/ { passed_line = $0; next }
/^Total Test time/ { time_line = $0; next }
/^The following tests did not run:/ { listing = "skipped"; next }
/^The following tests FAILED:/ { listing = "failed"; failed = $0 "\n"; next }
/^\t/ && listing == "failed" { failed = failed $0 "\n"; next }
/^\t/ && listing == "skipped" { next }
/^(test [0-9]+|Test project|Added [0-9]+ tests? to meet fixture|UpdateCTestConfiguration|Parse Config|Internal ctest|Constructing a list|Updating test list|Checking test dependency|Done constructing|Test command:|Output from these tests|Use "--rerun-failed|Errors while running CTest)/ { next }
/^ *Start +[0-9]+: / || /^ *$/ { next }
{ clear_progress(); print; fflush() }
END {
  clear_progress()
  if (skipped) {
    printf "\n%d tests skipped:\n", skipped
    for (r in why) printf "  %d: %s\n", why[r], r
  }
  if (failed != "") printf "\n%s", failed
  if (note != "") printf "\n%s\n", note
  if (passed_line != "") printf "\n%s\n", passed_line
  if (time_line != "") print time_line
}'

# The engine's tests again under AddressSanitizer and UndefinedBehaviorSanitizer, in a build of
# their own without the window.
sanitized_engine_tests() {
  echo "The engine's tests under AddressSanitizer and UndefinedBehaviorSanitizer:"
  cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARBEX_SANITIZE=ON \
    -DZARBEX_BUILD_APP=OFF -DZARBEX_BUILD_BENCH=OFF >/dev/null
  cmake --build build-sanitize --target zarbex_engine_tests zarbex-convert
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS=suppressions="$PWD/tests/support/lsan_suppressions.txt" \
    build-sanitize/tests/zarbex_engine_tests --gtest_brief=1
}

# The loader's fuzz target for a short while: any crash, leak or hang fails the run.
short_fuzz() {
  echo "The picture loader fuzzed for ${FUZZ_SECONDS:-60} seconds:"
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZARBEX_FUZZ=ON >/dev/null
  cmake --build build-fuzz
  # From nothing rather than from the picture corpus: a few of its large pictures take longer
  # than the time a single input is given once the sanitizers slow them down.
  mkdir -p build-fuzz/corpus-ci
  build-fuzz/fuzz/fuzz_load_picture -max_total_time="${FUZZ_SECONDS:-60}" -rss_limit_mb=2048 \
    -timeout=10 -artifact_prefix=build-fuzz/ -print_final_stats=0 build-fuzz/corpus-ci \
    2>build-fuzz/fuzz.log || { tail -n 60 build-fuzz/fuzz.log >&2; exit 1; }
  echo "No crash, leak or hang."
}

COMMAND=${1:-}
case "$COMMAND" in
  run)
    # Without a display Qt aborts with a message about platform plugins; say what is wrong.
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
      echo "./build.sh run needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set." >&2
      echo "Without one: QT_QPA_PLATFORM=offscreen ./build.sh run [PICTURE] checks that it" \
        "starts (the window is shown where nothing is seen, the picture opened, and it exits)," \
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
    # CI builds with warnings as errors (ZARBEX_WERROR=ON); a newcomer's compiler may warn of
    # things ours does not, so by default a warning stops nothing.
    build -DZARBEX_WERROR="${ZARBEX_WERROR:-OFF}"
    note=""
    if [ ! -f "$CORPUS/expected.tsv" ]; then
      note="No picture corpus at $CORPUS (set ZARBEX_CORPUS to its folder): its tests are skipped."
    fi
    # Without a runtime folder (root in a container) Qt warns each time a window test starts.
    if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
      export XDG_RUNTIME_DIR="$PWD/build/runtime"
      install -d -m 0700 "$XDG_RUNTIME_DIR"
    fi
    run_tests "$note"
    ;;
  sanitize)
    install_missing "${PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"
    sanitized_engine_tests
    short_fuzz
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
    bench/batch_conversion.sh
    build/bench/shrink_fidelity ../shared/pictures/baboon.jpg ../shared/pictures/building.jpg \
      ../shared/pictures/smarties.png
    build/bench/method_scores ../shared/pictures
    build/bench/viewing_judge ../shared/pictures
    ;;
  fuzz)
    install_missing "${PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"
    if [ -d fuzz ]; then
      CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DZARBEX_FUZZ=ON >/dev/null
      cmake --build build-fuzz
      # New inputs go to a folder under build-fuzz/; the shared corpus and the WebP and GIF
      # files made for the formats it lacks are only read, as seeds.
      seeds=(build-fuzz/made-seeds)
      mkdir -p build-fuzz/made-seeds
      build-fuzz/fuzz/make_fuzz_seeds build-fuzz/made-seeds
      [ -d "$CORPUS" ] && seeds+=("$CORPUS"/*/)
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
