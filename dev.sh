#!/usr/bin/env bash
# Calvetta developer entry point.
#   ./dev.sh run [FILE]   install what is missing, build, start the editor (on the demo files when no FILE)
#   ./dev.sh test         install what is missing, build, run the whole test suite, then the same suite
#                         in a Debug build with AddressSanitizer and UndefinedBehaviorSanitizer, then each
#                         fuzz target for a minute on its seeds
#   ./dev.sh test --quick only the Release build and its suite (also CALVETTA_QUICK=1)
#   ./dev.sh package      install what is missing, build, make calvetta_<version>_<arch>.deb here
set -euo pipefail
cd "$(dirname "$0")"

BUILD_DIR=${BUILD_DIR:-build}
PACKAGES=(
  cmake g++ ninja-build pkg-config libgtest-dev libbenchmark-dev
  qt6-base-dev libqscintilla2-qt6-dev qt6-translations-l10n
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav gstreamer1.0-x gstreamer1.0-tools
  libmediainfo-dev libmediainfo0v5 libpcre2-dev fonts-nanum xvfb xauth
  desktop-file-utils xdg-utils libfile-mimeinfo-perl shared-mime-info
  dpkg-dev file appstream
  clang-14 libclang-rt-14-dev
  libhunspell-1.7-0 hunspell-ko hunspell-en-us
  libyuv-dev libxcb-shm0-dev
)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "dev.sh: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "Missing packages. Install them with:"
    echo "  sudo apt-get install ${missing[*]}"
    exit 1
  fi
}

build() {
  if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    local launcher=()
    # ccache is optional; it only saves time when several build folders or clean builds share sources.
    command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}"
  fi
  cmake --build "$BUILD_DIR" -j "$(nproc)"
}

# The suite again in Debug (its thread-ownership asserts are compiled in) under ASan and UBSan.
# With CI set only the headless half runs (core libraries: document, convert, script, app, sysinfo):
# building and running the widget half under the sanitizers does not fit CI's time on two cores.
# CALVETTA_ASAN_SUITE=full or =core picks either half explicitly.
ASAN_DIR=${ASAN_DIR:-build-asan}
ASAN_CORE_TESTS=(test_document test_convert test_script test_app test_sysinfo test_spell)
sanitizer_suite() {
  local flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
  if [ ! -f "$ASAN_DIR/CMakeCache.txt" ]; then
    local launcher=()
    command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # -O1 keeps the asserts (no NDEBUG/QT_NO_DEBUG in Debug) while the suite runs a few times faster than at -O0.
    cmake -S . -B "$ASAN_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}" \
      "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" "-DCMAKE_CXX_FLAGS=$flags" "-DCMAKE_EXE_LINKER_FLAGS=$flags" \
      "-DCMAKE_SHARED_LINKER_FLAGS=$flags" "-DCMAKE_MODULE_LINKER_FLAGS=$flags"
  fi
  # Leaks of system libraries that keep memory for the life of the process are suppressed by library
  # (tests/lsan.supp). A short allocation stack keeps those rules to allocations made inside the
  # libraries: with the whole stack, any leak reached through Qt's event loop would match them too.
  # The plug-in registry is scanned in the test's own process: a helper without the sanitizer runtime
  # cannot load an instrumented plug-in. The build runs instrumented tools too (the test films' painter).
  local envs=(
    "ASAN_OPTIONS=detect_leaks=1:malloc_context_size=4:check_initialization_order=1:detect_stack_use_after_return=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
    GST_REGISTRY_FORK=no
  )
  local suite=${CALVETTA_ASAN_SUITE:-}
  [ -z "$suite" ] && { [ -n "${CI:-}" ] && suite=core || suite=full; }
  # The package test builds a .deb, which is the Release build's business. gst-inspect is an
  # uninstrumented program and cannot load a plug-in built with the sanitizers.
  local ctest_args=(-E '^(package_smoke|plugin_audioswitch_inspect)$')
  local filter=${GTEST_FILTER:-}
  if [ "$suite" = core ]; then
    echo "dev.sh: sanitizer suite, headless half: ${ASAN_CORE_TESTS[*]}"
    env "${envs[@]}" cmake --build "$ASAN_DIR" -j "$(nproc)" --target "${ASAN_CORE_TESTS[@]}"
    ctest_args=(-R "^($(IFS='|'; echo "${ASAN_CORE_TESTS[*]}"))\$")
    # These start the program itself, which this half does not build.
    filter=${filter:--VelRun.*:SamiScripts.*}
  else
    env "${envs[@]}" cmake --build "$ASAN_DIR" -j "$(nproc)"
    # Starts gst-inspect on the installed plug-in: same reason as plugin_audioswitch_inspect above.
    filter=${filter:--PluginRegistration.InstallsACopyThatGStreamerFindsAndRemovesIt}
  fi
  [ -n "$filter" ] && envs+=("GTEST_FILTER=$filter")
  env "${envs[@]}" ctest --test-dir "$ASAN_DIR" --output-on-failure -j "$(nproc)" "${ctest_args[@]}"
}

# Every fuzz target for FUZZ_SECONDS (60) on a fresh copy of its checked-in seeds, two at a time.
FUZZ_DIR=${FUZZ_DIR:-build-fuzz}
FUZZ_SECONDS=${FUZZ_SECONDS:-60}
fuzz_briefly() {
  if [ ! -f "$FUZZ_DIR/CMakeCache.txt" ]; then
    local launcher=()
    command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    CXX=clang++-14 cmake -S . -B "$FUZZ_DIR" -G Ninja -DCALVETTA_FUZZ=ON "${launcher[@]}"
  fi
  cmake --build "$FUZZ_DIR" -j "$(nproc)"
  local pids=() names=() failed=()
  for seeds in fuzz/seeds/*/; do
    local name
    name=$(basename "$seeds")
    local corpus="$FUZZ_DIR/corpus/$name" log="$FUZZ_DIR/logs/$name.log"
    rm -rf "$corpus"
    mkdir -p "$corpus" "$FUZZ_DIR/logs" "$FUZZ_DIR/crashes"
    echo "dev.sh: fuzzing $name for ${FUZZ_SECONDS}s"
    LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
      "$FUZZ_DIR/bin/$name" -max_total_time="$FUZZ_SECONDS" -timeout=30 -rss_limit_mb=2560 \
      -artifact_prefix="$FUZZ_DIR/crashes/$name-" "$corpus" "$seeds" >"$log" 2>&1 &
    pids+=($!)
    names+=("$name")
    if [ ${#pids[@]} -ge "$(nproc)" ]; then
      wait "${pids[0]}" || failed+=("${names[0]}")
      pids=("${pids[@]:1}")
      names=("${names[@]:1}")
    fi
  done
  for i in "${!pids[@]}"; do wait "${pids[$i]}" || failed+=("${names[$i]}"); done
  for name in "${failed[@]}"; do
    echo "dev.sh: fuzz target $name failed; the input is in $FUZZ_DIR/crashes/, its log:" >&2
    tail -n 60 "$FUZZ_DIR/logs/$name.log" >&2
  done
  [ ${#failed[@]} -eq 0 ]
}

cmd=${1:-}
case "$cmd" in
  run)
    shift
    install_missing
    build
    args=("$@")
    if [ ${#args[@]} -eq 0 ] && [ -f "$BUILD_DIR/demo/demo.mkv" ]; then
      args=("$BUILD_DIR/demo/demo.mkv")
    fi
    exec "$BUILD_DIR/bin/Calvetta" "${args[@]}"
    ;;
  test)
    quick=${CALVETTA_QUICK:-0}
    [ "${2:-}" = --quick ] && quick=1
    install_missing
    build
    export QT_QPA_PLATFORM=offscreen
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)"
    [ "$quick" = 1 ] && exit 0
    sanitizer_suite
    fuzz_briefly
    ;;
  package)
    install_missing
    build
    # The package's own folder in the build; the finished .deb is copied here.
    cpack --config "$BUILD_DIR/CPackConfig.cmake" -B "$BUILD_DIR/package"
    deb=$(ls -t "$BUILD_DIR"/package/calvetta_*.deb | head -n 1)
    cp "$deb" .
    echo "dev.sh: $(basename "$deb") ($(du -h "$deb" | cut -f1))"
    if command -v lintian >/dev/null 2>&1; then
      lintian --fail-on error "$(basename "$deb")"
    fi
    echo "Install it with: sudo apt install ./$(basename "$deb")"
    ;;
  *)
    echo "usage: ./dev.sh run [FILE] | ./dev.sh test [--quick] | ./dev.sh package" >&2
    exit 2
    ;;
esac
