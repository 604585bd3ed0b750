# Shared by scripts/run and scripts/test: install what the build needs,
# configure and build. Sourced, not run.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Debian packages the build uses.
PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev libsdl2-dev libstb-dev xvfb xauth clang libclang-rt-14-dev libimgui-dev libgl-dev libgl1-mesa-dri libavformat-dev libavcodec-dev libavutil-dev libswresample-dev ffmpeg libfreetype-dev libharfbuzz-dev libfontconfig-dev fontconfig fonts-noto-color-emoji fonts-lato fonts-noto-core fonts-unifont fonts-dejavu-core fonts-noto-cjk python3-fonttools fonts-symbola)

# The desktop's file dialog, for the program only: no test runs it.
RUN_PACKAGES=(zenity)

# Installs the missing ones of PACKAGES and of the arguments.
install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}" "$@"; do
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

configure_and_build() {
  # The sanitizer builds only run tests: line tables (-g1) give their reports
  # file, line and inlined frames at much less compile time than -g.
  if [ "${TSAN:-0}" = "1" ]; then
    BUILD="$ROOT/build-tsan"
    # The thread tests do not run the console model: its -O2 would only
    # lengthen the build.
    EXTRA=(-DCYC_TSAN=ON -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1" "-DCMAKE_C_FLAGS_DEBUG=-g1 -O1" -DCYC_CORE_OPT=-O1
      -DCYC_CPU_OPT=-O0)
  elif [ "${SANITIZE:-0}" = "1" ]; then
    BUILD="$ROOT/build-asan"
    # The CPU's file is still this build's longest compile: under the sanitizers
    # its -O2 takes half as long again as -O1 and runs the tests no faster
    # (the test-ROM differentials ran a tenth faster at -O1), and GCC's
    # points-to analysis is a third of what remains.
    EXTRA=(-DCYC_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1" "-DCMAKE_C_FLAGS_DEBUG=-g1 -O1"
      "-DCYC_CPU_OPT=-O1;-fno-tree-pta")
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
