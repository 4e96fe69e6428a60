/*
 * Carries out a whole page transfer when software writes DmaCtrl with the enable bit set.
 * startTransfer() gathers the registers of the flash I/O, the NAND controller and the flash DMA
 * into one Transfer, tests it against a table of rules, and moves the pages between RAM and the
 * chip at once. The resulting status words stay in the Transfer until the completion tracker runs
 * finish(), which posts them to the three blocks. RAM and chip contents therefore change at the
 * start, the registers only at completion. connect() must come before the first transfer.
 */
#include "fio.h"

#include <cstdio>

#include "board.h"
#include "i2s.h"
#include "nand_ctrl.h"

namespace board {

namespace {

using G = NandGeometry;
using Request = FlashIo::Request;

constexpr uint64_t kDevicePages = uint64_t{G::kBlocks} * G::kPagesPerBlock;
// The jump sizes that cut this chip's sectors: 512 main bytes, 16 spare bytes.
constexpr uint32_t kMainJump = 9, kSpareJump = 4;
// The flash DMA moves page data only to and from memory on this boundary.
constexpr uint32_t kDmaMemoryAlign = 8;

// The FIFO is the device side: the source of a read, the destination of a
// program.
uint32_t ramSide(const FlashIo::Transfer& t, const DmaDescriptor& d) {
  return t.program ? d.src : d.dest;
}
uint32_t fifoSide(const FlashIo::Transfer& t, const DmaDescriptor& d) {
  return t.program ? d.dest : d.src;
}

// Brings a code down to bit 0 so that codes from registers with different layouts can be compared.
// A descriptor Ctrl of 0x100000 gives (0x100000 & 3 << 19) >> 19 = 2 for the bus data size,
// meaning 4 bytes.
uint32_t field(uint32_t word, uint32_t mask, uint32_t shift) { return (word & mask) >> shift; }

// A rule a transfer request must keep for the hardware to carry it out, and
// the reason a request that breaks it records. Rules are checked in order,
// and a rule may rely on the ones before it. A rule marked as a violation is
// one the driver is expected to keep itself (not merely a request the
// hardware cannot carry out): breaking it is also recorded as a violation.
struct RequestRule {
  const char* reason;
  // A plain function pointer, so a rule cannot capture anything: whatever it tests has to be in
  // the Request.
  bool (*holds)(const Request&);
  bool violation = false;
};

// The order matters when adding a rule. The two descriptor-in-RAM rules stand before those that
// look inside a descriptor, because a descriptor that could not be read holds only zeros.
const RequestRule kRequestRules[] = {
    // The memory side of a plain transfer would be a separate flash DMA
    // request that this board does not have.
    {"plain transfer: no memory-side flash DMA request exists for it",
     [](const Request& r) {
       // One enable bit is enough to pass here. If only one block has it, the next rule refuses
       // the request for differing split words.
       return (r.fio.dsmCtrl() & FlashIo::kDsmEnable) != 0 ||
              (r.fdma.dsmCtrl() & FlashDma::kDsmEnable) != 0;
     }},
    {"split words of the flash I/O and the flash DMA differ",
     [](const Request& r) { return r.fio.dsmCtrl() == r.fdma.dsmCtrl(); }},
    {"split jump sizes do not cut 512 + 16-byte sectors",
     [](const Request& r) {
       // Both jump sizes are powers of two: 1 << 9 = 512 and 1 << 4 = 16. The spare code sits at
       // bit 0 and needs no shift.
       return field(r.fio.dsmCtrl(), FlashIo::kMainJumpMask, FlashIo::kMainJumpShift) == kMainJump &&
              (r.fio.dsmCtrl() & FlashIo::kSpareJumpMask) == kSpareJump;
     }},
    {"8-bit BCH needs a 128-byte spare area",
     [](const Request& r) { return !r.t.ecc || (r.fio.fioCtrl() & FlashIo::kBch8Bits) == 0; }},
    {"split transfer without SpareEnable in the NAND control word",
     [](const Request& r) { return (r.nand.ctrl() & NandCtrl::kCtrlSpareEnable) != 0; }},
    {"control word names another capacity than this 4 Gbit chip (FlashChipSize)",
     [](const Request& r) { return r.nand.ctrlNamesThisChip(); }},
    {"control word gives two row address cycles; this chip takes three",
     [](const Request& r) { return r.nand.ctrlHasThreeRowCycles(); }},
    {"control word gives one column address cycle; this chip takes two",
     [](const Request& r) { return r.nand.ctrlHasTwoColumnCycles(); }},
    {"SpareDouble set, but this chip has 64 spare bytes a page",
     [](const Request& r) { return (r.nand.extCtrl() & NandCtrl::kExtSpareDouble) == 0; }},
    {"flash DMA channel not armed in descriptor mode",
     [](const Request& r) { return r.fdma.armed(); }},
    {"main descriptor outside RAM", [](const Request& r) { return r.t.mainDescInRam; }},
    {"spare descriptor outside RAM", [](const Request& r) { return r.t.spareDescInRam; }},
    {"chained descriptors are not supported by the flash FIFO",
     [](const Request& r) { return r.t.mainDesc.next == 0 && r.t.spareDesc.next == 0; }},
    {"byte count is not a whole number of pages",
     [](const Request& r) { return r.t.byteCount != 0 && r.t.byteCount % G::kPageBytes == 0; }},
    {"descriptor sizes do not match the byte count",
     [](const Request& r) {
       // The previous rule has made the page count exact. With 2048 main and 64 spare bytes a
       // page, a byte count of 4224 is two pages and needs sizes of 4096 and 128.
       return r.t.mainDesc.size == r.t.pages * G::kMain &&
              r.t.spareDesc.size == r.t.pages * G::kSpare;
     }},
    {"the flash FIFO is not the device side of both descriptors",
     [](const Request& r) {
       return fifoSide(r.t, r.t.mainDesc) == FlashDma::kFifoBase &&
              fifoSide(r.t, r.t.spareDesc) == FlashDma::kFifoBase;
     }},
    {"main descriptor direction disagrees with DmaCtrl",
     [](const Request& r) {
       // A program makes the engine read RAM and a read makes it write RAM, so the required bit
       // follows the direction.
       return (r.t.mainDesc.ctrl &
               (r.t.program ? DmaDescriptor::kReadMem : DmaDescriptor::kWriteMem)) != 0;
     }},
    {"main descriptor steps the flash FIFO address (NoBusAddrInc clear)",
     [](const Request& r) { return (r.t.mainDesc.ctrl & DmaDescriptor::kNoBusAddrInc) != 0; }},
    {"main descriptor raises no completion (IrqOnDone clear)",
     [](const Request& r) { return (r.t.mainDesc.ctrl & DmaDescriptor::kIrqOnDone) != 0; }},
    // Both ends of the FIFO handshake move the same words in the same bursts.
    {"flash I/O bus width (BusXfrSize) differs from the main descriptor's BusDataSize",
     [](const Request& r) {
       return field(r.fio.dmaCtrl(), FlashIo::kBusXfrMask, FlashIo::kBusXfrShift) ==
              field(r.t.mainDesc.ctrl, DmaDescriptor::kBusDataMask, DmaDescriptor::kBusDataShift);
     }},
    {"flash I/O burst (BurstBlockSize) differs from the main descriptor's BusBlockSize",
     [](const Request& r) {
       return field(r.fio.dmaCtrl(), FlashIo::kBurstMask, FlashIo::kBurstShift) ==
              field(r.t.mainDesc.ctrl, DmaDescriptor::kBusBlockMask, DmaDescriptor::kBusBlockShift);
     }},
    {"descriptor buffer outside RAM",
     [](const Request& r) {
       return r.board.inRam(ramSide(r.t, r.t.mainDesc), r.t.mainDesc.size) &&
              r.board.inRam(ramSide(r.t, r.t.spareDesc), r.t.spareDesc.size);
     }},
    // A driver bounces any other buffer through an aligned one.
    {"main buffer is not 8-byte aligned",
     [](const Request& r) { return ramSide(r.t, r.t.mainDesc) % kDmaMemoryAlign == 0; }, true},
    {"spare buffer is not 8-byte aligned",
     [](const Request& r) { return ramSide(r.t, r.t.spareDesc) % kDmaMemoryAlign == 0; }, true},
    {"report word outside RAM",
     [](const Request& r) {
       // A zero address means the descriptor wants no report word. Any other address must have
       // room for the four bytes finish() writes there.
       const auto fits = [&](const DmaDescriptor& d) { return d.status == 0 || r.board.inRam(d.status, 4); };
       return fits(r.t.mainDesc) && fits(r.t.spareDesc);
     }},
    {"flash address is not a page start inside the device",
     [](const Request& r) {
       // Flash addresses count main bytes only, so page n starts at n * kMain and the spare area
       // takes no address space. The sum may equal kDevicePages, which lets a transfer end on the
       // last page.
       return r.t.flashAddr % G::kMain == 0 && r.t.flashAddr / G::kMain + r.t.pages <= kDevicePages;
     }},
};

}  // namespace

FlashIo::FlashIo() : RegisterFile("fio", kBase, kSize) {}

// The I2S block may be null, which skips its check. Without the other two, startTransfer() asks
// the board to stop.
void FlashIo::connect(NandCtrl* nand, FlashDma* fdma, I2s* i2s) {
  nand_ = nand;
  fdma_ = fdma;
  i2s_ = i2s;
}

// Power-on and both edges of the reset line: a pending operation is lost
// with the registers it would have set.
void FlashIo::reset() {
  RegisterFile::reset();
  completion_.drop();
}

// Faults queue up in the order they are injected; takeDmaFault() uses the first that matches.
// Without once, an entry stays and hits every later transfer for which it is the first match.
void FlashIo::injectDmaError(uint32_t block, uint32_t page, DmaDirection dir, bool once) {
  dma_errors_.push_back({block, page, dir, once});
}

uint32_t FlashIo::read(uint32_t offset) {
  switch (offset) {
    case kDmaStatus:
      // Polling first lets a finished transfer post its status before peek() reads it. The read is
      // then reported only if a NAND command, not a transfer, is still pending.
      completion_.poll(true);
      if (completion_.pending() == FlashCompletion::Op::kCommand) completion_.resultRead("DmaStatus");
      break;
    case kEccRpt: completion_.resultRead("EccRpt"); break;
    default: break;
  }
  return peek(offset);
}

void FlashIo::write(uint32_t offset, uint32_t value) {
  switch (offset) {
    // Any write counts as clearing the status, whatever its value, and the value itself is still
    // stored below.
    case kDmaStatus: completion_.statusCleared("DmaStatus"); break;
    case kEccRpt: completion_.statusCleared("EccRpt"); break;
    default: break;
  }
  // Stored before the start, because startTransfer() reads the byte count and direction back from
  // the register. A start depends on the enable bit in the written value, not on a change of that
  // bit.
  poke(offset, value);
  if (offset == kDmaCtrl && (value & kDmaEnable)) startTransfer();
}

// Nothing is stored while the block is held. Only a lost start is recorded as a violation; other
// writes vanish silently.
void FlashIo::writeWhileHeld(uint32_t offset, uint32_t value) {
  if (offset == kDmaCtrl && (value & kDmaEnable)) {
    board()->violation("flash transfer started while the flash blocks are held in soft reset");
  }
}

// On false *d is left as it was. The six words are taken in the order of the descriptor's fields,
// and 6 * 4 bytes matches kBytes.
bool FlashIo::readDescriptor(uint32_t addr, DmaDescriptor* d) const {
  if (!board()->inRam(addr, DmaDescriptor::kBytes)) return false;
  uint32_t w[6];
  board()->readBytes(addr, w, sizeof w);
  *d = DmaDescriptor{w[0], w[1], w[2], w[3], w[4], w[5]};
  return true;
}

// Completes t with both descriptors and the page count before the rules run, then returns the
// reason of the first broken rule, or an empty string if they all hold. *violation is written only
// for a broken rule, so the caller must initialise it.
std::string FlashIo::checkRequest(Transfer& t, bool* violation) const {
  t.mainDescInRam = readDescriptor(t.mainDescAddr, &t.mainDesc);
  t.spareDescInRam = readDescriptor(t.spareDescAddr, &t.spareDesc);
  // The division drops a remainder; the whole-pages rule refuses such a count before the page
  // count is used.
  t.pages = t.byteCount / G::kPageBytes;
  const Request request{*this, *nand_, *fdma_, *board(), t};
  for (const RequestRule& rule : kRequestRules) {
    if (!rule.holds(request)) {
      *violation = rule.violation;
      return rule.reason;
    }
  }
  return "";
}

// Lists what software has left set, separated by commas, for the violation text. An empty result
// means the new transfer may start.
std::string FlashIo::unclearedStatus() const {
  std::string bits;
  const auto add = [&](const std::string& what) { bits += (bits.empty() ? "" : ", ") + what; };
  char text[40];
  if (nand_->interrupt() & NandCtrl::kCmdDoneInt) add("NAND command-done flag");
  if (fdma_->mainStatus() != 0 || fdma_->spareStatus() != 0) {
    add("flash DMA channel status (IrqStatus set)");
  }
  if (dmaStatus() != 0) {
    std::snprintf(text, sizeof text, "DmaStatus 0x%08x", dmaStatus());
    add(text);
  }
  if (eccReport() != 0) {
    std::snprintf(text, sizeof text, "EccRpt 0x%08x", eccReport());
    add(text);
  }
  return bits;
}

// Runs from checks to completion in one call. A refused or faulted transfer still goes through
// finish(), so software sees done flags with error bits instead of waiting forever.
void FlashIo::startTransfer() {
  Board* b = board();
  if (!nand_ || !fdma_) {
    b->requestStop("flash transfer on a board without the NAND controller or the flash DMA");
    return;
  }
  // This is only recorded; the transfer goes on.
  if (i2s_ && i2s_->blocksFlashDma()) {
    char text[112];
    std::snprintf(text, sizeof text,
                  "flash transfer while the I2S mode register still holds 0x%x "
                  "(FDMA-burst or DMA-boot-select set)",
                  i2s_->mode());
    b->violation(text);
  }
  // The driver would read this transfer's results mixed with the last one's.
  std::string refusal;
  // The pending operation is flushed before the new one is handed to the tracker. Status bits are
  // examined only when nothing was pending.
  if (completion_.pending() != FlashCompletion::Op::kNone) {
    b->violation("flash transfer started before the last operation was seen done");
    completion_.flush();
    refusal = "started before the last operation was seen done";
  } else if (const std::string bits = unclearedStatus(); !bits.empty()) {
    b->violation("flash transfer started over uncleared status bits of the last operation: " +
                  bits);
    refusal = "started over uncleared status bits: " + bits;
  }

  Transfer t;
  // Refused transfers take a number too.
  t.number = ++transfers_;
  t.program = (dmaCtrl() & kDmaReadMem) != 0;
  t.split = (dsmCtrl() & kDsmEnable) != 0;
  t.ecc = (fioCtrl() & kBchEnable) != 0;
  // The NAND controller supplies bits 32 and up: a high word of 1 with a DmaAddr of 0 gives
  // 0x100000000. The cast must precede the shift, which would otherwise be too wide for 32 bits.
  t.flashAddr = (uint64_t{nand_->addressHigh()} << 32) | dmaAddr();
  t.byteCount = dmaCtrl() & kTxByteCountMask;
  t.mainDescAddr = fdma_->mainDescAddr();
  t.spareDescAddr = fdma_->spareDescAddr();

  bool broken_by_driver = false;
  // After a refusal the descriptors are not even read, so t has no usable page count. The
  // non-empty error keeps it away from checkGeometry() and runPages().
  t.error = refusal.empty() ? checkRequest(t, &broken_by_driver) : refusal;
  // Only the two alignment rules set this flag. They come after the RAM checks, so the buffer
  // addresses printed here were really read from the descriptors.
  if (broken_by_driver) {
    char text[64];
    std::snprintf(text, sizeof text, " (main buffer 0x%08x, spare buffer 0x%08x)",
                  ramSide(t, t.mainDesc), ramSide(t, t.spareDesc));
    b->violation("flash transfer refused: " + t.error + text);
  }
  // Run only on an accepted request, since it needs at least one page. It records violations but
  // does not stop the transfer.
  if (t.error.empty()) checkGeometry(t);
  if (!t.error.empty()) {
    t.dmaStatus = kDmaDone | kAddrError;
    t.mainStatus = t.spareStatus = FlashDma::kDone | FlashDma::kAddrError;
    t.nandStatus = NandCtrl::kControllerFailed;
  } else if (takeDmaFault(t)) {
    // No page is moved, and only the main channel reports the bus error. As t.error stays empty,
    // finish() still writes the report words.
    t.dmaErrorInjected = true;
    t.dmaStatus = kDmaDone | kReadError;
    t.mainStatus = FlashDma::kDone | FlashDma::kBusError;
    t.spareStatus = FlashDma::kDone;
    t.nandStatus = NandCtrl::kControllerFailed;
  } else {
    runPages(t);
  }
  // The callback takes its own copy of t, because it can run after this function has returned.
  last_ = t;
  // A refused restart completes at once, over the stale words a driver could
  // already have taken for its completion.
  completion_.start(FlashCompletion::Op::kTransfer, [this, t] { finish(t); }, !refusal.empty());
}

// The chip's page cache holds at most four pages of one block: the real
// controller would wrap or stop where the model carries on.
void FlashIo::checkGeometry(const Transfer& t) {
  const uint64_t first = t.flashAddr / G::kMain;
  // Subtracting one gives the last page touched. With 64 pages a block, four pages from page 62
  // end at page 65 and cross from block 0 into block 1, while four from page 60 end at 63 and do
  // not.
  const uint64_t last = first + t.pages - 1;
  char text[112];
  if (t.pages > kMaxPagesPerTransfer) {
    std::snprintf(text, sizeof text, "flash transfer moves %u pages; the chip takes at most %u",
                  t.pages, kMaxPagesPerTransfer);
    board()->violation(text);
  }
  if (first / G::kPagesPerBlock != last / G::kPagesPerBlock) {
    std::snprintf(text, sizeof text, "flash transfer crosses from block %llu into block %llu",
                  static_cast<unsigned long long>(first / G::kPagesPerBlock),
                  static_cast<unsigned long long>(last / G::kPagesPerBlock));
    board()->violation(text);
  }
}

bool FlashIo::takeDmaFault(const Transfer& t) {
  const uint64_t first = t.flashAddr / G::kMain;
  for (auto it = dma_errors_.begin(); it != dma_errors_.end(); ++it) {
    const uint64_t page = uint64_t{it->block} * G::kPagesPerBlock + it->page;
    // An entry that is neither kAny nor kProgram matches reads only.
    const bool dir_ok = it->dir == DmaDirection::kAny ||
                        (it->dir == DmaDirection::kProgram) == t.program;
    if (dir_ok && page >= first && page < first + t.pages) {
      // Erasing invalidates the iterator, so the function must return straight away.
      if (it->once) dma_errors_.erase(it);
      return true;
    }
  }
  return false;
}

// Moves the data and fills in the status fields of t, but touches no register of this block or the
// flash DMA; those wait for finish().
void FlashIo::runPages(Transfer& t) {
  Board* b = board();
  NandCtrl& nand = *nand_;
  const uint32_t main_ram = ramSide(t, t.mainDesc);
  const uint32_t spare_ram = ramSide(t, t.spareDesc);
  const uint64_t first = t.flashAddr / G::kMain;
  bool failed = false, corrected = false;
  uint32_t failed_sector = 0, corrected_sector = 0;
  t.nandStatus = NandStatus::kOk;

  for (uint32_t i = 0; i < t.pages; ++i) {
    const uint32_t block = static_cast<uint32_t>((first + i) / G::kPagesPerBlock);
    const uint32_t page = static_cast<uint32_t>((first + i) % G::kPagesPerBlock);
    // One page as the chip takes it: the main bytes, then the spare bytes.
    uint8_t cells[G::kPageBytes];
    if (t.program) {
      b->readBytes(main_ram + i * G::kMain, cells, G::kMain);
      b->readBytes(spare_ram + i * G::kSpare, cells + G::kMain, G::kSpare);
      // Pages programmed before a refused one stay programmed.
      const uint32_t status = nand.programPage(block, page, cells, t.ecc);
      if (status != NandStatus::kOk) {
        // The controller stops at the first page the chip refuses.
        t.nandStatus = status;
        break;
      }
    } else {
      EccOutcome outcome;
      // A read goes on after an uncorrectable page and still delivers its bytes to RAM. The status
      // kept is that of the last page.
      t.nandStatus = nand.readPage(block, page, cells, t.ecc, &outcome);
      b->writeBytes(main_ram + i * G::kMain, cells, G::kMain);
      b->writeBytes(spare_ram + i * G::kSpare, cells + G::kMain, G::kSpare);
      if (outcome.uncorrectable && !failed) {
        failed = true;
        // Sectors are numbered across the whole transfer. With four sectors a page, mask 0b0100 on
        // the second page gives 1 * 4 + 2 = 6. The mask must not be zero, as __builtin_ctz is
        // undefined there.
        failed_sector = i * G::kSectors + static_cast<uint32_t>(__builtin_ctz(outcome.failedSectorMask));
      }
      if (outcome.corrected && !corrected) {
        corrected = true;
        corrected_sector =
            i * G::kSectors + static_cast<uint32_t>(__builtin_ctz(outcome.correctedSectorMask));
      }
    }
  }

  // The full count is reported even when the chip refused a program; that failure shows only in
  // nandStatus.
  t.dmaStatus = kDmaDone | (t.byteCount & kXfrByteCountMask);
  const uint32_t done = FlashDma::kDone | FlashDma::kDescDmaDone | FlashDma::kDescChainDone;
  t.mainStatus = done | (t.mainDesc.size & FlashDma::kCountMask);
  t.spareStatus = done | (t.spareDesc.size & FlashDma::kCountMask);
  // The report has room for one sector number. An uncorrectable sector takes it, and a correction
  // elsewhere then adds only its flag.
  if (failed) {
    t.eccRpt = kEccFailed | (failed_sector & kEccRptBlockMask);
    if (corrected) t.eccRpt |= kEccCorrected;
  } else if (corrected) {
    t.eccRpt = kEccCorrected | (corrected_sector & kEccRptBlockMask);
  }
}

void FlashIo::finish(const Transfer& t) {
  Board* b = board();
  NandCtrl& nand = *nand_;
  FlashDma& fdma = *fdma_;
  // poke() bypasses write(), so posting the results is not mistaken for software clearing them,
  // and updating DmaCtrl cannot start another transfer.
  poke(kDmaStatus, t.dmaStatus);
  poke(kEccRpt, t.eccRpt);
  poke(kDmaCtrl, dmaCtrl() & ~kDmaEnable);
  // The engine writes each channel's status into the descriptor's report
  // word, when the descriptor could be read at all.
  if (t.error.empty()) {
    // A zero address means no report word was asked for.
    if (t.mainDesc.status) b->write32(t.mainDesc.status, t.mainStatus);
    if (t.spareDesc.status) b->write32(t.spareDesc.status, t.spareStatus);
  }
  fdma.complete(t.mainStatus, t.spareStatus);
  // The NAND status is posted last, through a separate call for programs.
  if (t.program) {
    nand.completeWriteOperation(t.nandStatus);
  } else {
    nand.completeOperation(t.nandStatus);
  }
}

}  // namespace board
