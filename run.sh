#!/usr/bin/env bash
# Builds the utility and runs it on the emulated board: the console appears
# here, the outcome and the result record on standard error.
#
# The NAND array is kept in build/nand.bin between runs, so a second run
# reprograms a used board, as it would on a real one. Remove that file to
# start again from a blank chip. Further arguments go to boardsim (fault
# options, --result FILE).
set -euo pipefail
# A relative image directory is taken from where the script was started.
if [ -n "${FWPROG_IMAGES_DIR:-}" ]; then FWPROG_IMAGES_DIR="$(realpath -m "$FWPROG_IMAGES_DIR")"; fi
cd "$(dirname "$0")"
source tools/setup.sh
fwprog_install_packages
# Only what this run needs: the test suites are ./test.sh's to build.
fwprog_build firmware boardsim mkfwimg
exec build/bin/boardsim --nand build/nand.bin "$@" build/fw/fwprog.bin
