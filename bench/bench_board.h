// Running the loadable image on a fresh board, as the benchmark and the fault
// campaign both do: load, optional starting flash, run, and what the host
// learns afterwards (carried images, result record, the NAND log).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SivoFwProg.h"
#include "SivoImgHeader.h"
#include "board.h"
#include "nand_chip.h"

namespace bench {

// The image names of the carried-image table, in partition order, with the
// partition each is written to (the device tree goes with the kernel).
struct ImageSlot {
  const char* name;
  int partition;
};
inline constexpr ImageSlot kImageSlots[] = {{"bst", 0}, {"bld", 2}, {"pba", 3}, {"sys", 4},
                                            {"dsp", 5}, {"rom", 6}, {"lnx", 7}, {"dtb", 7},
                                            {"rfs", 8}};
inline constexpr int kNumImageSlots = sizeof kImageSlots / sizeof kImageSlots[0];

struct CarriedImage {
  std::string name;
  int partition = -1;
  uint32_t begin = 0, end = 0;  // region in RAM, end exclusive
  SIVO_IMG_HEADER header{};
};

// A board with the image loaded; symbols from `elf` (the binary's ELF file).
std::unique_ptr<board::Board> loadBoard(const std::string& image, const std::string& elf,
                                        std::string* err);

// For a binary "x.bin", "x.elf" beside it when it exists, else "".
std::string elfBeside(const std::string& image);

// The images that the table in RAM names (begin word not 0).
std::vector<CarriedImage> carriedImages(const board::Board& b);

// Every page of `from` that is not erased, written into `to` as set-up.
void copyFlash(const board::NandChip& from, board::NandChip& to);

// Whether each block is wholly erased, from the cells.
std::vector<bool> erasedBlocks(const board::NandChip& chip);

SIVO_FWPROG_RESULT_s resultRecord(const board::Board& b);

// The six timing words as the NAND controller holds them.
std::array<uint32_t, 6> timingWords(const board::Board& b);
// The NAND controller's clock: half the core PLL.
double nandControllerHz(const board::Board& b);

}  // namespace bench
