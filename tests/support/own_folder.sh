#!/bin/sh
# Runs one test in a fresh folder of its own (also its TMPDIR), removed
# afterwards, so that nothing a test writes lands in the program's folders
# beside the build. A test must remove its own temporary files too (a run
# by hand has no such folder around it): one that passes but leaves any in
# its TMPDIR fails here. CYC_KEEP_TEST_FILES=1 keeps the folder (screenshots
# to look at) and names it on stderr.
base=${TMPDIR:-/tmp}
dir=$(mktemp -d "$base/cyc-test-XXXXXX") || exit 125
mkdir "$dir/tmp" || exit 125
cd "$dir" || exit 125
TMPDIR="$dir/tmp" "$@"
rc=$?
cd /
if [ -n "${CYC_KEEP_TEST_FILES:-}" ]; then
  echo "test files kept in $dir" >&2
else
  left=$(ls -A "$dir/tmp")
  if [ $rc -eq 0 ] && [ -n "$left" ]; then
    echo "the test left these in its temporary folder:" >&2
    ls -lA "$dir/tmp" >&2
    rc=1
  fi
  rm -rf "$dir"
fi
exit $rc
