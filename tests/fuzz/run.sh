#!/bin/sh
# Builds a fuzz target with clang (libFuzzer, ASan and UBSan) and runs it for
# a fixed time. A finding fails the script.
#   CYC_FUZZ_TARGET   state (the save-state reader, default), fds (the disk
#                     image probe and load), disksave (the disk-save and
#                     IPS readers) or tcp (the control server's framing and
#                     line dispatcher)
#   CYC_FUZZ_BUILD    build folder (default: build-fuzz in the project)
#   CYC_FUZZ_SECONDS  whole run time, shared by the boards below (default 30)
#   CYC_FUZZ_BOARDS   boards the machine is booted with (default "0 4 5 16 19 20 85")
# Needs Debian's clang and libclang-rt-14-dev.
set -eu
. "$(dirname "$0")/common.sh"
RUN_SECONDS=${CYC_FUZZ_SECONDS:-30}
BOARDS=${CYC_FUZZ_BOARDS:-"0 4 5 16 19 20 85"}
TARGET=${CYC_FUZZ_TARGET:-state}
case "$TARGET" in
  state) SRC=state_read_fuzz ;;
  fds) SRC=fds_image_fuzz; BOARDS=20 ;;
  disksave) SRC=disk_save_fuzz; BOARDS=20 ;;
  tcp) SRC=tcp_line_fuzz; BOARDS=0 ;;
  *) echo "CYC_FUZZ_TARGET: state, fds, disksave or tcp" >&2; exit 2 ;;
esac

fuzz_build_libs cyc_host cyc_core cyc_platform arcade_shared cyc_imgui_sdl arcade_draw cyc_present_frame
fuzz_link "$SRC" "tests/fuzz/$SRC.cpp" cyc_host cyc_core cyc_platform \
  arcade_shared cyc_imgui_sdl arcade_draw cyc_present_frame -- $(pkg-config --libs sdl2 imgui stb)

set -- $BOARDS
EACH=$((RUN_SECONDS / $#))
[ "$EACH" -ge 1 ] || EACH=1
cd "$BUILD"
for board in $BOARDS; do
  CORPUS="$BUILD/${SRC}_corpus_$board"
  mkdir -p "$CORPUS"
  echo "$SRC: board $board, $EACH s"
  # A disk image is at least a side (65,500 bytes).
  LEN=4096
  [ "$TARGET" = fds ] && LEN=140000
  [ "$TARGET" = disksave ] && LEN=140000
  [ "$TARGET" = tcp ] && LEN=20000
  # Committed seeds (read only) start the search from lines that once went wrong.
  SEEDS="$ROOT/tests/fuzz/${TARGET}_seeds"
  [ -d "$SEEDS" ] || SEEDS=
  CYC_FUZZ_MAPPER=$board "./$SRC" -max_total_time="$EACH" -max_len="$LEN" -timeout=20 \
    -rss_limit_mb=4096 -print_final_stats=1 "$CORPUS" $SEEDS
done
