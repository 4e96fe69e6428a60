#!/usr/bin/env bash
# Builds everything and runs the test suites on the emulated board.
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh
fwprog_install_packages
fwprog_build
ctest --test-dir build --output-on-failure -j "$(nproc)" "$@"
