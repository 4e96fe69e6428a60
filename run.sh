#!/usr/bin/env bash
# Builds the utility and runs it on the emulated board: the console appears
# here, the outcome and the result record on standard error.
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh
fwprog_install_packages
fwprog_build
exec build/bin/boardsim "$@" build/fw/fwprog.bin
