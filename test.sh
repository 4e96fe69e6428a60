#!/usr/bin/env bash
# Builds everything and runs the test suites on the emulated board.
set -euo pipefail
# A relative image directory is taken from where the script was started.
if [ -n "${FWPROG_IMAGES_DIR:-}" ]; then FWPROG_IMAGES_DIR="$(realpath -m "$FWPROG_IMAGES_DIR")"; fi
cd "$(dirname "$0")"
source tools/setup.sh
fwprog_install_packages
fwprog_build
ctest --test-dir build --output-on-failure -j "$(nproc)" "$@"
