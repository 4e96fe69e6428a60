#!/usr/bin/env bash
# Builds the utility and runs it on the emulated board: the console appears
# here, the outcome and the result record on standard error.
set -euo pipefail
# A relative image directory is taken from where the script was started.
if [ -n "${FWPROG_IMAGES_DIR:-}" ]; then FWPROG_IMAGES_DIR="$(realpath -m "$FWPROG_IMAGES_DIR")"; fi
cd "$(dirname "$0")"
source tools/setup.sh
fwprog_install_packages
fwprog_build
exec build/bin/boardsim "$@" build/fw/fwprog.bin
