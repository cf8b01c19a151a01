#!/usr/bin/env bash
# Calvetta developer entry point.
#   ./dev.sh run [FILE]   install what is missing, build, start the editor (on the demo files when no FILE)
#   ./dev.sh test         install what is missing, build, run the whole test suite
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
    install_missing
    build
    export QT_QPA_PLATFORM=offscreen
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)"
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
    echo "usage: ./dev.sh run [FILE] | ./dev.sh test | ./dev.sh package" >&2
    exit 2
    ;;
esac
