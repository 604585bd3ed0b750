#!/bin/sh
# Builds the save-state reader's fuzz target with clang (libFuzzer, ASan and
# UBSan) and runs it for a fixed time. A finding fails the script.
#   CYC_FUZZ_BUILD    build folder (default: build-fuzz in the project)
#   CYC_FUZZ_SECONDS  whole run time, shared by the boards below (default 30)
#   CYC_FUZZ_BOARDS   boards the machine is booted with (default "0 4 5 16 19 85")
# Needs Debian's clang and libclang-rt-14-dev.
set -eu
. "$(dirname "$0")/common.sh"
RUN_SECONDS=${CYC_FUZZ_SECONDS:-30}
BOARDS=${CYC_FUZZ_BOARDS:-"0 4 5 16 19 85"}

fuzz_build_libs cyc_host cyc_core cyc_platform arcade_shared
fuzz_link state_read_fuzz tests/fuzz/state_read_fuzz.cpp cyc_host cyc_core cyc_platform \
  arcade_shared -- $(pkg-config --libs sdl2)

set -- $BOARDS
EACH=$((RUN_SECONDS / $#))
[ "$EACH" -ge 1 ] || EACH=1
cd "$BUILD"
for board in $BOARDS; do
  CORPUS="$BUILD/state_read_corpus_$board"
  mkdir -p "$CORPUS"
  echo "state reader fuzz: board $board, $EACH s"
  CYC_FUZZ_MAPPER=$board ./state_read_fuzz -max_total_time="$EACH" -max_len=4096 -timeout=20 \
    -rss_limit_mb=4096 -print_final_stats=1 "$CORPUS"
done
