#include "flash_cost.h"

#include <algorithm>

namespace bench {

namespace {

unsigned byteOf(uint32_t word, int index) { return (word >> (8 * index)) & 0xFF; }

}  // namespace

TimingCycles TimingCycles::fromWords(const std::array<uint32_t, 6>& w) {
  // Each word holds four counts, the first named in bits 31-24.
  TimingCycles t{};
  t.cls = byteOf(w[0], 3), t.als = byteOf(w[0], 2), t.cs = byteOf(w[0], 1), t.ds = byteOf(w[0], 0);
  t.clh = byteOf(w[1], 3), t.alh = byteOf(w[1], 2), t.ch = byteOf(w[1], 1), t.dh = byteOf(w[1], 0);
  t.wp = byteOf(w[2], 3), t.wh = byteOf(w[2], 2), t.wb = byteOf(w[2], 1), t.rr = byteOf(w[2], 0);
  t.rp = byteOf(w[3], 3), t.reh = byteOf(w[3], 2), t.rb = byteOf(w[3], 1), t.ceh = byteOf(w[3], 0);
  t.rdelay = byteOf(w[4], 3), t.clr = byteOf(w[4], 2), t.whr = byteOf(w[4], 1), t.ir = byteOf(w[4], 0);
  t.ww = byteOf(w[5], 2), t.rhz = byteOf(w[5], 1), t.ar = byteOf(w[5], 0);
  return t;
}

FlashCost::FlashCost(const std::array<uint32_t, 6>& timing_words, double controller_hz,
                     DataSheet sheet)
    : t_(TimingCycles::fromWords(timing_words)), cycle_(1.0 / controller_hz), sheet_(sheet) {}

// 70h, then WE high to RE low, then the status byte.
double FlashCost::statusRead() const { return writeCycle() + t_.whr * cycle_ + readCycle(); }

// 00h, five address cycles, 30h; busy from tWB on for tR; tRR until the
// first byte comes out.
double FlashCost::read(uint32_t bytes) const {
  return (2 + kPageAddrCycles) * writeCycle() + t_.wb * cycle_ + sheet_.tR + t_.rr * cycle_ +
         bytes * readCycle();
}

// 80h, five address cycles, the data, 10h; busy for tPROG; the status.
double FlashCost::program(uint32_t bytes) const {
  return (2 + kPageAddrCycles + bytes) * writeCycle() + t_.wb * cycle_ + sheet_.tPROG +
         statusRead();
}

// 60h, three row cycles, D0h; busy for tBERS; the status.
double FlashCost::erase() const {
  return (2 + kEraseAddrCycles) * writeCycle() + t_.wb * cycle_ + sheet_.tBERS + statusRead();
}

double FlashCost::reset() const { return writeCycle() + t_.wb * cycle_; }

// 90h, one address cycle, then five ID bytes.
double FlashCost::readId() const { return 2 * writeCycle() + t_.whr * cycle_ + 5 * readCycle(); }

uint32_t FlashCost::busBytes(const board::NandLogEntry& e) {
  using board::NandArea;
  uint32_t bytes = 0;
  if (e.area & NandArea::kMain) bytes += G::kMain;
  if (e.area & NandArea::kSpare) bytes += G::kSpare;
  // The BCH engine reads and writes the spare's parity with the main bytes.
  if (e.ecc && !(e.area & NandArea::kSpare)) bytes += G::kSpare;
  return bytes;
}

double FlashCost::cost(const board::NandLogEntry& e) const {
  using board::NandOp;
  switch (e.op) {
    case NandOp::Read: return read(busBytes(e));
    case NandOp::Program: return program(busBytes(e));
    case NandOp::Erase: return erase();
    case NandOp::Reset: return reset();
    case NandOp::ReadId: return readId();
  }
  return 0;
}

double FlashCost::floor(uint64_t pages, uint64_t blocks) const {
  return pages * (program(G::kPageBytes) + read(G::kPageBytes)) + blocks * erase();
}

LogSummary summarize(const std::vector<board::NandLogEntry>& log, const FlashCost& cost,
                     const std::vector<bool>& erased_at_start, const std::vector<int>& region) {
  using board::NandOp;
  LogSummary s;
  for (int r : region) s.erasesOfErasedIn.resize(std::max<size_t>(s.erasesOfErasedIn.size(), r + 1));
  std::vector<bool> erased = erased_at_start;
  erased.resize(board::NandGeometry::kBlocks, false);
  for (const auto& e : log) {
    const double t = cost.cost(e);
    s.busy += t;
    switch (e.op) {
      case NandOp::Read:
        ++s.reads;
        s.readTime += t;
        break;
      case NandOp::Program:
        ++s.programs;
        s.programTime += t;
        if (e.block < erased.size()) erased[e.block] = false;
        break;
      case NandOp::Erase:
        ++s.erases;
        s.eraseTime += t;
        if (e.block < erased.size()) {
          if (erased[e.block]) {
            ++s.erasesOfErased;
            s.erasesOfErasedTime += t;
            if (e.block < region.size() && region[e.block] >= 0) ++s.erasesOfErasedIn[region[e.block]];
          }
          // A failed erase leaves the block as it was.
          if (!(e.status & 0x80000000u)) erased[e.block] = true;
        }
        break;
      default:
        ++s.others;
        break;
    }
  }
  return s;
}

}  // namespace bench
