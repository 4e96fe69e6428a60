#!/usr/bin/env bash
# Installs the Debian packages the build needs (skipping those present) and
# configures and builds everything into build/. Sourced by run.sh and test.sh.
set -euo pipefail

FWPROG_PACKAGES=(cmake g++ make pkg-config gcc-arm-none-eabi libnewlib-arm-none-eabi
                 libstdc++-arm-none-eabi-newlib binutils-arm-none-eabi libunicorn-dev libgtest-dev)

fwprog_install_packages() {
  local missing=()
  for pkg in "${FWPROG_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

# fwprog_build [TARGET...]: configures and builds the named targets, or everything.
fwprog_build() {
  local root
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  # Always passed, so that a run without the variable goes back to the sample set.
  cmake -S "$root" -B "$root/build" -DFWPROG_IMAGES_DIR="${FWPROG_IMAGES_DIR:-}" >/dev/null
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake --build "$root/build" -j "$(nproc)" "${targets[@]}"
}
