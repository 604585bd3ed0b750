#!/bin/sh
# Builds the libraries of every fuzz target in the clang build folder, so
# that CI can build them beside another stage; run.sh and patch_run.sh then
# find them up to date.
#   CYC_FUZZ_BUILD    build folder (default: build-fuzz in the project)
set -eu
. "$(dirname "$0")/common.sh"
fuzz_build_libs cyc_host cyc_core cyc_platform arcade_shared cyc_imgui_sdl arcade_draw cyc_present_frame mxu_launcher
