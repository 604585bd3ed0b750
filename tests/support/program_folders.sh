#!/bin/sh
# Before and after a whole test run: a listing of the build folder (names,
# sizes, times) outside the build's own files, so the run can show that no
# test wrote into the program's folders, where a user's settings, saves and
# best score live.
#   program_folders.sh snap BUILD LIST | check BUILD LIST
set -eu
mode=$1 build=$2 list=$3
listing() {
  cd "$build" && find . \( -path ./CMakeFiles -o -path ./Testing -o -name '*.dir' -o -name '*_tests.cmake' \
    -o -name '*_include.cmake' \) -prune -o -type d -printf '%p/\n' -o -printf '%p %s %T@\n' | LC_ALL=C sort
}
case "$mode" in
  snap) mkdir -p "$(dirname "$list")" && listing > "$list" ;;
  check)
    now=$(mktemp)
    listing > "$now"
    if ! diff "$list" "$now" > "$now.diff"; then
      echo "the test run changed the build folder (< before, > after):" >&2
      cat "$now.diff" >&2
      rm -f "$now" "$now.diff"
      exit 1
    fi
    rm -f "$now" "$now.diff"
    echo "the build folder is as the test run found it"
    ;;
  *) echo "usage: program_folders.sh snap|check BUILD LIST" >&2; exit 2 ;;
esac
