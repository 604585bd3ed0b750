# Shared by scripts/run and scripts/test: install what the build needs,
# configure and build. Sourced, not run.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Debian packages the build uses.
PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev libsdl2-dev libstb-dev xvfb xauth clang libclang-rt-14-dev libimgui-dev libgl-dev libgl1-mesa-dri libavformat-dev libavcodec-dev libavutil-dev libswresample-dev ffmpeg libfreetype-dev libharfbuzz-dev libfontconfig-dev fontconfig fonts-noto-color-emoji fonts-lato fonts-noto-core fonts-unifont fonts-dejavu-core)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
  fi
}

# SANITIZE=thread (or TSAN=1): ThreadSanitizer in build-tsan, building
# only the tests of the launcher's worker threads (scripts/test runs their
# label).
TSAN_TARGETS=(test_launcher_mods_commit test_launcher_mods_rom_patch)
tsan_mode() { [ "${SANITIZE:-0}" = "thread" ] || [ "${TSAN:-0}" = "1" ]; }

configure_and_build() {
  if tsan_mode; then
    BUILD="$ROOT/build-tsan"
    EXTRA=(-DCYC_TSAN=ON -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" "-DCMAKE_C_FLAGS_DEBUG=-g -O1")
    [ $# -gt 0 ] || set -- "${TSAN_TARGETS[@]}"
  elif [ "${SANITIZE:-0}" = "1" ]; then
    BUILD="$ROOT/build-asan"
    EXTRA=(-DCYC_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" "-DCMAKE_C_FLAGS_DEBUG=-g -O1")
  else
    BUILD="$ROOT/build"
    EXTRA=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
  fi
  cmake -S "$ROOT" -B "$BUILD" -G Ninja "${EXTRA[@]}" >/dev/null
  # Arguments name the targets to build (scripts/run builds the program alone).
  if [ $# -gt 0 ]; then
    cmake --build "$BUILD" -j "${JOBS:-$(nproc)}" --target "$@"
  else
    cmake --build "$BUILD" -j "${JOBS:-$(nproc)}"
  fi
}
