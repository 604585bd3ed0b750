#!/bin/sh
# Builds the patch appliers' fuzz target with clang (libFuzzer, ASan and
# UBSan) and runs it for a fixed time. A finding fails the script.
#   CYC_FUZZ_BUILD    build folder (default: build-fuzz in the project)
#   CYC_FUZZ_SECONDS  run time (default 20)
# Needs Debian's clang and libclang-rt-14-dev.
set -eu
. "$(dirname "$0")/common.sh"
RUN_SECONDS=${CYC_FUZZ_SECONDS:-20}

fuzz_build_libs mxu_launcher cyc_core cyc_platform arcade_shared
fuzz_link patch_fuzz tests/fuzz/patch_fuzz.cpp mxu_launcher cyc_core cyc_platform arcade_shared

CORPUS="$BUILD/patch_corpus"
mkdir -p "$CORPUS"
cd "$BUILD"
echo "patch appliers fuzz: $RUN_SECONDS s"
./patch_fuzz -max_total_time="$RUN_SECONDS" -max_len=8192 -timeout=20 -rss_limit_mb=4096 \
  -print_final_stats=1 "$CORPUS"
