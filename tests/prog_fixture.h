// Whole runs of the utility on the emulated board, for the programmer's
// end-to-end suites: the carried image set as linked or replaced in RAM
// before the run, NAND faults given as boardsim takes them, a second run on
// the flash the first one left, and what the run leaves behind (console,
// result record, the chip's cells).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SivoFwProg.h"
#include "SivoImgHeader.h"
#include "board.h"
#include "flash_records.h"
#include "fwimg.h"
#include "nand_chip.h"
#include "nand_ctrl.h"
#include "nand_faults.h"
#include "uart.h"

namespace progtest {

using board::Board;
using board::NandChip;
using G = board::NandGeometry;

// Partition ids of the carried slots, and the order of the link-time table.
struct Slot {
  const char* name;  // file and symbol stem: bst.fw, begin_bst_image
  int id;            // partition id; -1 for the device tree, which has none
};
inline constexpr Slot kSlots[] = {{"bst", 0}, {"bld", 2}, {"pba", 3}, {"sys", 4}, {"rom", 6},
                                  {"dsp", 5}, {"lnx", 7}, {"dtb", -1}, {"rfs", 8}};

inline const char* partitionName(int id) {
  static const char* const names[] = {"Bootstrap", "Partition Table", "Bootloader",
                                      "SD Firmware Update Code", "System Software", "DSP uCode",
                                      "System ROM Data", "Linux Kernel", "Linux Root FS",
                                      "Linux Hibernation Image"};
  return names[id];
}

inline SIVO_IMG_HEADER headerOf(const std::vector<uint8_t>& file) {
  SIVO_IMG_HEADER h{};
  std::memcpy(&h, file.data(), std::min(file.size(), sizeof h));
  return h;
}

inline void putHeader(std::vector<uint8_t>* file, const SIVO_IMG_HEADER& h) {
  if (file->size() < sizeof h) file->resize(sizeof h);
  std::memcpy(file->data(), &h, sizeof h);
}

// A valid image file of n pseudo-random payload bytes.
inline std::vector<uint8_t> makeImage(size_t n, uint64_t seed, uint32_t mem_addr = 0x00a00000,
                                      uint32_t flag = 0) {
  fwimg::HeaderFields f;
  f.version = SIVO_IMG_VERSION(2, 1, seed & 0xffff);
  f.date = SIVO_IMG_DATE(2027, 3, 9);
  f.mem_addr = mem_addr;
  f.flag = flag;
  return fwimg::build(fwimg::randomPayload(n, seed), f);
}

// A device-tree image: a flattened tree header (big-endian magic and version)
// followed by filler, n bytes in all.
inline std::vector<uint8_t> makeDtb(size_t n, uint32_t version, uint32_t magic = 0xd00dfeed) {
  std::vector<uint8_t> tree = fwimg::randomPayload(n, 0xd7b + version);
  auto be = [&](size_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) tree[off + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  };
  be(0, magic);
  be(4, static_cast<uint32_t>(n));
  be(20, version);
  fwimg::HeaderFields f;
  f.version = SIVO_IMG_VERSION(1, 0, 0);
  f.date = SIVO_IMG_DATE(2027, 3, 9);
  return fwimg::build(tree, f);
}

// The region the build gives a carried file: header and payload, the payload
// rounded up to whole pages and at least one page (an empty payload, or a
// file shorter than a header, gets a header and one page of zero fill).
inline uint32_t regionLength(size_t file_size) {
  if (file_size <= 256) return 256 + 2048;
  return static_cast<uint32_t>(256 + (file_size - 256 + 2047) / 2048 * 2048);
}

// Whole runs of the real image on a test's board, with what they left behind.
class ProgBoard {
 public:
  // The board is the fixture's, loaded with the image before the first run.
  explicit ProgBoard(std::unique_ptr<Board>& board) : board_(board) {}

  Board& b() { return *board_; }
  NandChip& chip() { return board_->device<board::NandCtrl>()->chip(); }

  // Replaces a slot of the carried set for the next run (the file as the
  // build would carry it), or drops it (not carried).
  void carry(const std::string& slot, std::vector<uint8_t> file) { replaced_[slot] = std::move(file); }
  void drop(const std::string& slot) { replaced_[slot].reset(); }
  void dropAll() {
    for (const Slot& s : kSlots) drop(s.name);
  }
  // A region of the given length whose first bytes are the file: for a
  // header that claims more payload than its region holds.
  void carryInRegion(const std::string& slot, std::vector<uint8_t> file, uint32_t region) {
    region_override_[slot] = region;
    carry(slot, std::move(file));
  }

  // A NAND fault in boardsim's option syntax, armed on the chip at once.
  void fault(const std::string& option, const std::string& value) {
    board::NandFaultList list;
    std::string err;
    ASSERT_TRUE(list.add(option, value.c_str(), &err)) << err;
    // The whole board: DMA errors and write protection live outside the chip.
    list.apply(*board_);
  }

  // The carried file of a slot as the coming run will see it (empty: not carried).
  std::vector<uint8_t> carried(const std::string& slot) const {
    if (auto it = replaced_.find(slot); it != replaced_.end()) return it->second.value_or(std::vector<uint8_t>{});
    const uint32_t begin = board_->read32(board_->sym(std::string("begin_") + slot + "_image"));
    const uint32_t end = board_->read32(board_->sym(std::string("end_") + slot + "_image"));
    if (begin == 0) return {};
    std::vector<uint8_t> region = board_->bytes(begin, end - begin);
    const SIVO_IMG_HEADER h = headerOf(region);
    region.resize(std::min<size_t>(region.size(), 256 + static_cast<size_t>(h.ImgLen)));
    return region;
  }

  // Length of a slot's region as the coming run will see it (0: not carried).
  uint32_t region(const std::string& slot) const {
    if (auto it = replaced_.find(slot); it != replaced_.end()) {
      if (!it->second) return 0;
      if (auto r = region_override_.find(slot); r != region_override_.end()) return r->second;
      return regionLength(it->second->size());
    }
    return board_->read32(board_->sym(std::string("end_") + slot + "_image")) -
           board_->read32(board_->sym(std::string("begin_") + slot + "_image"));
  }

  board::RunResult run() {
    place();
    const size_t console_from = board_->console().size();
    last_ = board_->runImage();
    console_ = board_->console().substr(console_from);
    board_->readBytes(Board::kResultAddr, &result_, sizeof result_);
    return last_;
  }

  // The board switched off and on again with the same chip in it: RAM
  // poisoned and the image loaded afresh, the blocks at their reset values.
  void powerCycle() {
    auto* words = reinterpret_cast<uint32_t*>(board_->ram());
    std::fill(words, words + Board::kRamSize / 4, Board::kPoison);
    std::string err;
    ASSERT_TRUE(board_->loadImage(FWPROG_ELF, &err)) << err;
    board_->resetDevices();
    board_->resetScratch();
    chip().clearLog();
  }

  const std::string& console() const { return console_; }
  const SIVO_FWPROG_RESULT_s& result() const { return result_; }

  // The console after the banner (whose notice line is the implementer's).
  std::string afterBanner() const {
    const std::string rule(64, '-');
    const size_t first = console_.find(rule);
    if (first == std::string::npos) return console_;
    const size_t second = console_.find(rule + "\r\n", first + rule.size());
    if (second == std::string::npos) return console_;
    return console_.substr(second + rule.size() + 2);
  }

 private:
  // Replaced images go to RAM above everything the image uses, laid out as
  // the build lays out carried images, and the table words point at them.
  void place() {
    uint32_t at = (board_->sym("end") + 0xffff) & ~0xffffu;
    for (const auto& [slot, file] : replaced_) {
      const uint32_t begin_word = board_->sym("begin_" + slot + "_image");
      const uint32_t end_word = board_->sym("end_" + slot + "_image");
      if (!file) {
        board_->write32(begin_word, 0);
        board_->write32(end_word, 0);
        continue;
      }
      uint32_t region = regionLength(file->size());
      if (auto it = region_override_.find(slot); it != region_override_.end()) region = it->second;
      const uint32_t span = std::max<uint32_t>(region, static_cast<uint32_t>(file->size())) + 256;
      ASSERT_LE(at + span, Board::kResultAddr) << "carried images overflow free RAM";
      std::vector<uint8_t> bytes(span, 0);
      std::memcpy(bytes.data(), file->data(), file->size());
      board_->writeBytes(at, bytes.data(), bytes.size());
      board_->write32(begin_word, at);
      board_->write32(end_word, at + region);
      at = (at + span + 2047) & ~2047u;
    }
  }

  std::unique_ptr<Board>& board_;
  std::map<std::string, std::optional<std::vector<uint8_t>>> replaced_;
  std::map<std::string, uint32_t> region_override_;
  board::RunResult last_;
  std::string console_;
  SIVO_FWPROG_RESULT_s result_{};
};

// Control characters spelt out, for messages about console text.
inline std::string escaped(const std::string& s, size_t from = 0, size_t n = std::string::npos) {
  std::string out;
  for (size_t k = from; k < s.size() && k - from < n; ++k) {
    const char c = s[k];
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (static_cast<unsigned char>(c) < 0x20) out += "\\x" + std::to_string(c);
    else out += c;
  }
  return out;
}

// Where two texts part, shown with a little of what comes before: a whole
// transcript is too long to read in a failure.
inline std::string firstDifference(const std::string& want, const std::string& got) {
  size_t i = 0;
  while (i < want.size() && i < got.size() && want[i] == got[i]) ++i;
  if (i == want.size() && i == got.size()) return "identical";
  const size_t from = i > 80 ? i - 80 : 0;
  return "texts part at byte " + std::to_string(i) + "\n want: ..." + escaped(want, from, 240) +
         "\n  got: ..." + escaped(got, from, 240);
}

// ---------------------------------------------------------------------------
// What is on the flash, read from the chip's cells.

using fwtest::pageCells;

// Main-area bytes from a page on, as many as asked for.
inline std::vector<uint8_t> mainBytes(const NandChip& chip, uint32_t block, uint32_t first_page,
                                      uint32_t bytes) {
  std::vector<uint8_t> out = fwtest::cellsMain(chip, block, first_page, (bytes + G::kMain - 1) / G::kMain);
  out.resize(bytes);
  return out;
}

using fwtest::markedBad;

inline bool erased(const NandChip& chip, uint32_t block) { return fwtest::blockErased(chip, block); }

// Where an image landed: the usable blocks from start on, filled page by page.
struct Placement {
  std::vector<uint32_t> blocks;  // blocks holding the image, in order
  std::vector<uint8_t> bytes;    // what they hold, cut to the image's length
};

inline Placement readImage(const NandChip& chip, uint32_t start, uint32_t count, uint32_t len) {
  Placement p;
  const uint32_t per_block = G::kMain * G::kPagesPerBlock;
  for (uint32_t block = start; block < start + count; ++block) {
    if (markedBad(chip, block)) continue;
    p.blocks.push_back(block);
    const uint32_t take = std::min(per_block, len - static_cast<uint32_t>(p.bytes.size()));
    if (take > 0) {
      const std::vector<uint8_t> part = mainBytes(chip, block, 0, take);
      p.bytes.insert(p.bytes.end(), part.begin(), part.end());
    }
    if (p.bytes.size() >= len) break;
  }
  return p;
}

}  // namespace progtest
