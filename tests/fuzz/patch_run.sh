#!/bin/sh
# Builds the patch appliers' fuzz target with clang (libFuzzer, ASan and
# UBSan) and runs it for a fixed time. A finding fails the script.
#   CYC_FUZZ_BUILD    build folder (default: build-fuzz in the project)
#   CYC_FUZZ_SECONDS  run time (default 20)
# Needs Debian's clang and libclang-rt-14-dev.
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${CYC_FUZZ_BUILD:-$ROOT/build-fuzz}
RUN_SECONDS=${CYC_FUZZ_SECONDS:-20}
SAN="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$SAN -fsanitize=fuzzer-no-link" -DCMAKE_CXX_FLAGS="$SAN -fsanitize=fuzzer-no-link" >/dev/null
ninja -C "$BUILD" -j3 mxu_launcher cyc_core cyc_platform arcade_shared >/dev/null

clang++ -std=c++20 -O1 -g $SAN -fsanitize=fuzzer -I"$ROOT" \
  "$ROOT/tests/fuzz/patch_fuzz.cpp" \
  -Wl,--start-group "$BUILD/libmxu_launcher.a" "$BUILD/libcyc_core.a" "$BUILD/libcyc_platform.a" \
  "$BUILD/libarcade_shared.a" -Wl,--end-group \
  -o "$BUILD/patch_fuzz"

CORPUS="$BUILD/patch_corpus"
mkdir -p "$CORPUS"
cd "$BUILD"
echo "patch appliers fuzz: $RUN_SECONDS s"
./patch_fuzz -max_total_time="$RUN_SECONDS" -max_len=8192 -timeout=20 -rss_limit_mb=4096 \
  -print_final_stats=1 "$CORPUS"
