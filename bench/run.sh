#!/usr/bin/env bash
# Benchmark of the whole programming run on the emulated board.
#
# Builds the utility with the sample image set (build/) and with a large set
# near the limit of what the loadable image can carry (build-bench-large/),
# runs each on a blank chip and again on the flash the first run left, prints
# one row per run and keeps the results in bench/results.md.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
source tools/setup.sh
fwprog_install_packages
# The sample set: no image directory.
FWPROG_IMAGES_DIR="" fwprog_build

# The large set: system software 8 MiB, ROM 4 MiB, DSP 2 MiB, a 4 MiB kernel
# with a device tree, and the small images of the sample set.
large="$root/build-bench-large"
images="$large/large-images"
mkdir -p "$images"
mk() { build/bin/mkfwimg --random "$2" --seed "$3" --version "1.1.$3" --date 2026/12/18 \
                         --mem-addr "$4" -o "$images/$1.fw"; }
mk bst 1536 1 0x00100000
mk bld 61440 2 0x00200000
mk pba 40960 3 0x00300000
mk sys $((8 << 20)) 14 0x00400000
mk dsp $((2 << 20)) 15 0x00500000
mk rom $((4 << 20)) 16 0x00600000
mk lnx $((4 << 20)) 17 0x00a00000

# A flattened device tree, version 17: header, empty reservation map, a root
# node without properties, and free space up to 32 KiB.
be32() {
  local shift
  for shift in 24 16 8 0; do printf "\\$(printf '%03o' $(($1 >> shift & 255)))"; done
}
{
  be32 0xd00dfeed; be32 32768; be32 56; be32 72; be32 40; be32 17; be32 16; be32 0; be32 0; be32 16
  be32 0; be32 0; be32 0; be32 0   # reservation map terminator
  be32 1; be32 0; be32 2; be32 9   # begin node "", end node, end
  head -c $((32768 - 72)) /dev/zero
} > "$large/dtb.bin"
build/bin/mkfwimg --payload "$large/dtb.bin" --version 1.1.18 --date 2026/12/18 \
                  --mem-addr 0x00f00000 -o "$images/dtb.fw"

cmake -S . -B "$large" -DFWPROG_IMAGES_DIR="$images" >/dev/null
cmake --build "$large" --target firmware -j "$(nproc)" >/dev/null

out="$(mktemp)"
trap 'rm -f "$out"' EXIT
status=0
build/bin/fwbench sample=build/fw/fwprog.bin large="$large/fw/fwprog.bin" | tee "$out" || status=$?

cpu="$(lscpu | sed -n 's/^Model name: *//p' | head -1)"
{
  echo "# Benchmark results"
  echo
  echo "Taken $(date -u '+%Y-%m-%d %H:%M UTC') by \`bench/run.sh\` at commit" \
       "$(git rev-parse --short HEAD 2>/dev/null || echo unknown)."
  echo
  echo "Machine: ${cpu:-unknown CPU}, $(nproc) cores, $(uname -sr)," \
       "Unicorn $(pkg-config --modversion unicorn), $(g++ --version | head -1)," \
       "$(arm-none-eabi-g++ --version | head -1)."
  echo "Host seconds are wall-clock time of one emulated run on one core; the machine may have"
  echo "been shared with other work."
  echo
  cat "$out"
  echo
  echo "Reading it: *ratio* is the estimated busy time over the floor (every block holding image"
  echo "data erased once, every page of it programmed and read back once). What a run does beyond"
  echo "the floor shows in the second table: erases of blocks that were already erased (the rest"
  echo "of each image partition's range after its image, the hibernation partition after the"
  echo "system software and again after the kernel, the partition table's other block at every"
  echo "table write), the blank chip's scan of every block's markers (one four-page read a block,"
  echo "the whole page on the bus each time), and the partition table, meta record and bad block"
  echo "table writes. *instr/B / minimum* compares the instructions per programmed byte with what"
  echo "the CRC-32, the copy and the compare of each byte cost in the firmware's own routines."
} > bench/results.md
echo "Results written to bench/results.md"
exit "$status"
