/*
 * Helpers around a board run: they set up a board and its flash beforehand and decode RAM,
 * registers and NAND cells afterwards. Apart from loading and copying flash, they only read
 * through const references and keep no state between calls. What they return are copies, so
 * results outlive the board.
 */
#include "bench_board.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "nand_ctrl.h"
#include "rct.h"

namespace bench {

using board::Board;
using board::NandGeometry;

std::string elfBeside(const std::string& image) {
  const std::string suffix = ".bin";
  // The strict comparison leaves out a bare ".bin", which has no stem. For "fw.bin" (6 characters)
  // the compare starts at 2 and the result is "fw.elf", provided that file opens.
  if (image.size() > suffix.size() &&
      image.compare(image.size() - suffix.size(), suffix.size(), suffix) == 0) {
    const std::string elf = image.substr(0, image.size() - suffix.size()) + ".elf";
    if (std::ifstream(elf)) return elf;
  }
  return "";
}

std::unique_ptr<Board> loadBoard(const std::string& image, const std::string& elf,
                                 std::string* err) {
  auto b = std::make_unique<Board>();
  if (!b->loadImage(image, err, elf)) return nullptr;
  return b;
}

std::vector<CarriedImage> carriedImages(const Board& b) {
  std::vector<CarriedImage> out;
  for (const ImageSlot& slot : kImageSlots) {
    const auto begin_sym = b.findSym(std::string("begin_") + slot.name + "_image");
    const auto end_sym = b.findSym(std::string("end_") + slot.name + "_image");
    if (!begin_sym || !end_sym) continue;
    CarriedImage img;
    img.name = slot.name;
    img.partition = slot.partition;
    img.begin = b.read32(*begin_sym);
    img.end = b.read32(*end_sym);
    // Only the header's bytes are checked to lie in RAM; `end` is passed on as read, so callers
    // must check the region themselves.
    if (img.begin == 0 || !b.inRam(img.begin, sizeof img.header)) continue;
    b.readBytes(img.begin, &img.header, sizeof img.header);
    out.push_back(img);
  }
  return out;
}

void copyFlash(const board::NandChip& from, board::NandChip& to) {
  uint8_t page[NandGeometry::kPageBytes];
  for (uint32_t block = 0; block < NandGeometry::kBlocks; ++block) {
    for (uint32_t p = 0; p < NandGeometry::kPagesPerBlock; ++p) {
      from.readRaw(block, p, page);
      // Skipped pages leave the target's cells as they are, so `to` should start erased for an
      // exact copy.
      if (std::all_of(page, page + sizeof page, [](uint8_t c) { return c == 0xFF; })) continue;
      to.writeRaw(block, p, page);
    }
  }
}

std::vector<bool> erasedBlocks(const board::NandChip& chip) {
  std::vector<bool> erased(NandGeometry::kBlocks, true);
  uint8_t page[NandGeometry::kPageBytes];
  for (uint32_t block = 0; block < NandGeometry::kBlocks; ++block) {
    // The first page with a byte other than 0xFF clears the flag and ends this block's scan.
    for (uint32_t p = 0; p < NandGeometry::kPagesPerBlock && erased[block]; ++p) {
      chip.readRaw(block, p, page);
      erased[block] = std::all_of(page, page + sizeof page, [](uint8_t c) { return c == 0xFF; });
    }
  }
  return erased;
}

SIVO_FWPROG_RESULT_s resultRecord(const Board& b) {
  SIVO_FWPROG_RESULT_s r;
  // The magic is not checked here; a caller must test it before relying on the other fields.
  b.readBytes(Board::kResultAddr, &r, sizeof r);
  return r;
}

std::array<uint32_t, 6> timingWords(const Board& b) {
  std::array<uint32_t, 6> w{};
  for (uint32_t i = 0; i < w.size(); ++i)
    w[i] = b.readRegister(board::NandCtrl::kBase + board::NandCtrl::kTiming0 + 4 * i);
  return w;
}

double nandControllerHz(const Board& b) {
  const auto* rct = b.device<board::ClockResetBlock>();
  // Without a clock block the result is 0, so check before dividing by it.
  return rct ? rct->pllOutputHz(board::ClockResetBlock::kCore) / 2 : 0;
}

}  // namespace bench
