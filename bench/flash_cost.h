// What a run's NAND operations would cost on the real chip.
//
// The busy time of the flash is the array time of each operation from the
// data sheet (tR for a page read, tPROG for a page program, tBERS for a block
// erase) plus the time its bytes spend on the NAND bus. The bus time follows
// from the timing words the firmware programmed into the NAND controller:
// each is a count of controller clock cycles, and the controller runs at half
// the core PLL. One command or address byte, and one byte of data written to
// the chip, take a write cycle (tWP + tWH); one byte read from the chip takes
// a read cycle (tRP + tREH). Set-up and hold edges that overlap those cycles
// are not counted again.
//
// The floor for an image set is what the same bytes cost at the least: every
// block that holds image data erased once, every page of it programmed once
// and read back once.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "nand_chip.h"

namespace bench {

struct DataSheet {
  double tR = 25e-6;      // page read, array to register
  double tPROG = 200e-6;  // page program
  double tBERS = 3.5e-3;  // block erase
};

// The cycle counts packed into the controller's six timing words.
struct TimingCycles {
  unsigned cls, als, cs, ds;       // Timing0
  unsigned clh, alh, ch, dh;       // Timing1
  unsigned wp, wh, wb, rr;         // Timing2
  unsigned rp, reh, rb, ceh;       // Timing3
  unsigned rdelay, clr, whr, ir;   // Timing4
  unsigned ww, rhz, ar;            // Timing5

  static TimingCycles fromWords(const std::array<uint32_t, 6>& words);
};

class FlashCost {
 public:
  using G = board::NandGeometry;
  // Address cycles: two column and three row cycles for a page, the row
  // cycles alone for an erase.
  static constexpr unsigned kPageAddrCycles = 5, kEraseAddrCycles = 3;

  FlashCost(const std::array<uint32_t, 6>& timing_words, double controller_hz,
            DataSheet sheet = {});

  double writeCycle() const { return (t_.wp + t_.wh) * cycle_; }
  double readCycle() const { return (t_.rp + t_.reh) * cycle_; }

  // One operation, bus and array time together.
  double read(uint32_t bytes) const;
  double program(uint32_t bytes) const;
  double erase() const;
  double reset() const;
  double readId() const;

  // Bytes the bus moves for a logged page operation: the areas moved, and
  // the spare's parity whenever the BCH engine is on.
  static uint32_t busBytes(const board::NandLogEntry& e);
  double cost(const board::NandLogEntry& e) const;

  // Every page of `pages` programmed and read back, `blocks` blocks erased.
  double floor(uint64_t pages, uint64_t blocks) const;

  const TimingCycles& cycles() const { return t_; }
  double controllerHz() const { return 1.0 / cycle_; }
  const DataSheet& sheet() const { return sheet_; }

 private:
  double statusRead() const;

  TimingCycles t_;
  double cycle_;
  DataSheet sheet_;
};

// A log summed up: operation counts and busy time, with the time split by
// what the operation was for.
struct LogSummary {
  uint64_t reads = 0, programs = 0, erases = 0, others = 0;
  double busy = 0;
  double readTime = 0, programTime = 0, eraseTime = 0;
  // Erases of a block that was already erased (nothing programmed into it
  // since the run began with it erased, or since its last erase), in all and
  // by the region of the block (see summarize()).
  uint64_t erasesOfErased = 0;
  double erasesOfErasedTime = 0;
  std::vector<uint64_t> erasesOfErasedIn;
};

// `erased_at_start[b]` tells whether block b was wholly erased when the run
// began; `region[b]` (optional) sorts blocks into regions numbered from 0.
LogSummary summarize(const std::vector<board::NandLogEntry>& log, const FlashCost& cost,
                     const std::vector<bool>& erased_at_start,
                     const std::vector<int>& region = {});

}  // namespace bench
