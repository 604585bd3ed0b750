# Shared by the fuzz scripts (sourced): the clang build folder with
# libFuzzer, ASan and UBSan, and the link of one target.
#   CYC_FUZZ_BUILD    build folder (default: build-fuzz in the project)
# Needs Debian's clang and libclang-rt-14-dev.
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${CYC_FUZZ_BUILD:-$ROOT/build-fuzz}
SAN="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"

# fuzz_build_libs TARGET...: configures the folder and builds the libraries
# (CYC_FUZZ_LIBS_BUILT=1: build.sh has built them all, so that runs side by
# side neither configure nor build the one folder at once).
fuzz_build_libs() {
  [ "${CYC_FUZZ_LIBS_BUILT:-0}" = 1 ] && return 0
  # Line tables are all a finding's report needs, at less compile time than -g.
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$SAN -fsanitize=fuzzer-no-link" -DCMAKE_CXX_FLAGS="$SAN -fsanitize=fuzzer-no-link" \
    -DCYC_CPU_OPT=-O0 >/dev/null
  ninja -C "$BUILD" -j3 "$@" >/dev/null
}

# fuzz_link OUTPUT SOURCE LIBRARY... [-- EXTRA...]: links one fuzz target.
fuzz_link() {
  out=$1
  src=$2
  shift 2
  libs=""
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    libs="$libs $BUILD/lib$1.a"
    shift
  done
  [ $# -gt 0 ] && shift
  # shellcheck disable=SC2086
  clang++ -std=c++20 -O1 -g $SAN -fsanitize=fuzzer -I"$ROOT" "$ROOT/$src" \
    -Wl,--start-group $libs -Wl,--end-group "$@" -o "$BUILD/$out"
}
