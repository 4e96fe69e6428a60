#include "fio.h"

#include <algorithm>
#include <cstdio>

#include "board.h"
#include "i2s.h"
#include "nand_ctrl.h"

namespace board {

namespace {

using G = NandGeometry;

constexpr uint64_t kDevicePages = uint64_t{G::kBlocks} * G::kPagesPerBlock;
// The jump sizes that cut this chip's sectors: 512 main bytes, 16 spare bytes.
constexpr uint32_t kMainJump = 9, kSpareJump = 4;

// Soft-reset register of the clock block and its flash bits.
constexpr uint32_t kSoftReset1 = 0x74;
constexpr uint32_t kFlashReset = 1u << 0, kFioReset1 = 1u << 3;

}  // namespace

FlashIo::FlashIo() : Device("fio", kBase, kSize) {}

void FlashIo::connect(NandCtrl* nand, FlashDma* fdma, I2s* i2s) {
  nand_ = nand;
  fdma_ = fdma;
  i2s_ = i2s;
}

void FlashIo::reset() {
  state_ = State{};
  held_ = false;
  completion_.drop();
}

void FlashIo::holdInReset(bool held) {
  if (held == held_) return;
  state_ = State{};
  held_ = held;
  completion_.drop();
}

void FlashIo::injectDmaError(uint32_t block, uint32_t page, DmaDirection dir, bool once) {
  dma_errors_.push_back({block, page, dir, once});
}

uint32_t FlashIo::read(uint32_t offset) {
  switch (offset) {
    case kFioCtrl: return state_.fioCtrl;
    case kFioStatus: return state_.fioStatus;
    case kDmaCtrl: return state_.dmaCtrl;
    case kDmaAddr: return state_.dmaAddr;
    case kDmaStatus:
      completion_.poll(true);
      if (completion_.pending() == FlashCompletion::Op::kCommand) completion_.resultRead("DmaStatus");
      return state_.dmaStatus;
    case kDsmCtrl: return state_.dsmCtrl;
    case kEccRpt:
      completion_.resultRead("EccRpt");
      return state_.eccRpt;
    default: {
      const auto it = state_.other.find(offset);
      return it == state_.other.end() ? 0 : it->second;
    }
  }
}

void FlashIo::write(uint32_t offset, uint32_t value) {
  if (held_) {
    if (offset == kDmaCtrl && (value & kDmaEnable)) {
      board()->violation("flash transfer started while the flash blocks are held in soft reset");
    }
    return;
  }
  switch (offset) {
    case kFioCtrl: state_.fioCtrl = value; break;
    case kFioStatus: state_.fioStatus = value; break;
    case kDmaCtrl:
      state_.dmaCtrl = value;
      if (value & kDmaEnable) startTransfer();
      break;
    case kDmaAddr: state_.dmaAddr = value; break;
    case kDmaStatus:
      completion_.statusCleared("DmaStatus");
      state_.dmaStatus = value;
      break;
    case kDsmCtrl: state_.dsmCtrl = value; break;
    case kEccRpt:
      completion_.statusCleared("EccRpt");
      state_.eccRpt = value;
      break;
    default: state_.other[offset] = value; break;
  }
}

bool FlashIo::readDescriptor(uint32_t addr, DmaDescriptor* d) {
  if (!board()->inRam(addr, DmaDescriptor::kBytes)) return false;
  uint32_t w[6];
  board()->readBytes(addr, w, sizeof w);
  *d = DmaDescriptor{w[0], w[1], w[2], w[3], w[4], w[5]};
  return true;
}

std::string FlashIo::checkRequest(Transfer& t, NandCtrl& nand, FlashDma& fdma, bool* addr_error) {
  *addr_error = false;
  const bool fio_dsm = (state_.dsmCtrl & kDsmEnable) != 0;
  const bool fdma_dsm = (fdma.dsmCtrl() & FlashDma::kDsmEnable) != 0;
  if (!fio_dsm && !fdma_dsm) {
    return "plain transfer: no memory-side flash DMA request exists for it";
  }
  if (state_.dsmCtrl != fdma.dsmCtrl()) {
    char text[96];
    std::snprintf(text, sizeof text, "split words differ: flash I/O 0x%08x, flash DMA 0x%08x",
                  state_.dsmCtrl, fdma.dsmCtrl());
    return text;
  }
  const uint32_t main_jump = (state_.dsmCtrl & kMainJumpMask) >> kMainJumpShift;
  const uint32_t spare_jump = state_.dsmCtrl & kSpareJumpMask;
  if (main_jump != kMainJump || spare_jump != kSpareJump) {
    return "split jump sizes do not cut 512 + 16-byte sectors";
  }
  if (t.ecc && (state_.fioCtrl & kBch8Bits)) return "8-bit BCH needs a 128-byte spare area";
  if (!(nand.ctrl() & NandCtrl::kCtrlSpareEnable)) {
    return "split transfer without SpareEnable in the NAND control word";
  }
  if (std::string e = nand.addressingError(true); !e.empty()) return e;
  if (nand.extCtrl() & NandCtrl::kExtSpareDouble) {
    return "SpareDouble set, but this chip has 64 spare bytes a page";
  }
  if (!fdma.armed()) return "flash DMA channel not armed in descriptor mode";
  if (!readDescriptor(t.mainDescAddr, &t.mainDesc)) return "main descriptor outside RAM";
  if (!readDescriptor(t.spareDescAddr, &t.spareDesc)) return "spare descriptor outside RAM";
  if (t.mainDesc.next != 0 || t.spareDesc.next != 0) {
    return "chained descriptors are not supported by the flash FIFO";
  }
  if (t.byteCount == 0 || t.byteCount % G::kPageBytes != 0) {
    return "byte count " + std::to_string(t.byteCount) + " is not a whole number of pages";
  }
  t.pages = t.byteCount / G::kPageBytes;
  if (t.mainDesc.size != t.pages * G::kMain || t.spareDesc.size != t.pages * G::kSpare) {
    return "descriptor sizes " + std::to_string(t.mainDesc.size) + " + " +
           std::to_string(t.spareDesc.size) + " do not match " + std::to_string(t.pages) +
           " page(s)";
  }
  // The FIFO is the device side: the source of a read, the destination of a
  // program. The main descriptor's direction bit must agree.
  const auto ramSide = [&](const DmaDescriptor& d) { return t.program ? d.src : d.dest; };
  const auto fifoSide = [&](const DmaDescriptor& d) { return t.program ? d.dest : d.src; };
  if (fifoSide(t.mainDesc) != FlashDma::kFifoBase || fifoSide(t.spareDesc) != FlashDma::kFifoBase) {
    return "the flash FIFO is not the device side of both descriptors";
  }
  const uint32_t dir_bit = t.program ? DmaDescriptor::kReadMem : DmaDescriptor::kWriteMem;
  if (!(t.mainDesc.ctrl & dir_bit)) return "main descriptor direction disagrees with DmaCtrl";
  if (!(t.mainDesc.ctrl & DmaDescriptor::kNoBusAddrInc)) {
    return "main descriptor steps the flash FIFO address (NoBusAddrInc clear)";
  }
  if (!(t.mainDesc.ctrl & DmaDescriptor::kIrqOnDone)) {
    return "main descriptor raises no completion (IrqOnDone clear)";
  }
  // Both ends of the FIFO handshake move the same words in the same bursts.
  const uint32_t fio_width = (state_.dmaCtrl & kBusXfrMask) >> kBusXfrShift;
  const uint32_t fio_burst = (state_.dmaCtrl & kBurstMask) >> kBurstShift;
  if (fio_width != (t.mainDesc.ctrl & DmaDescriptor::kBusDataMask) >> DmaDescriptor::kBusDataShift) {
    return "flash I/O bus width (BusXfrSize) differs from the main descriptor's BusDataSize";
  }
  if (fio_burst != (t.mainDesc.ctrl & DmaDescriptor::kBusBlockMask) >> DmaDescriptor::kBusBlockShift) {
    return "flash I/O burst (BurstBlockSize) differs from the main descriptor's BusBlockSize";
  }
  if (!board()->inRam(ramSide(t.mainDesc), t.mainDesc.size) ||
      !board()->inRam(ramSide(t.spareDesc), t.spareDesc.size)) {
    return "descriptor buffer outside RAM";
  }
  for (const DmaDescriptor* d : {&t.mainDesc, &t.spareDesc}) {
    if (d->status != 0 && !board()->inRam(d->status, 4)) return "report word outside RAM";
  }
  if (t.flashAddr % G::kMain != 0 || t.flashAddr / G::kMain + t.pages > kDevicePages) {
    *addr_error = true;
    char text[96];
    std::snprintf(text, sizeof text, "flash address 0x%llx is not a page start inside the device",
                  static_cast<unsigned long long>(t.flashAddr));
    return text;
  }
  return "";
}

bool FlashIo::takeDmaFault(const Transfer& t) {
  const uint64_t first = t.flashAddr / G::kMain;
  for (auto it = dma_errors_.begin(); it != dma_errors_.end(); ++it) {
    const uint64_t page = uint64_t{it->block} * G::kPagesPerBlock + it->page;
    const bool dir_ok = it->dir == DmaDirection::kAny ||
                        (it->dir == DmaDirection::kProgram) == t.program;
    if (dir_ok && page >= first && page < first + t.pages) {
      if (it->once) dma_errors_.erase(it);
      return true;
    }
  }
  return false;
}

std::string FlashIo::unclearedStatus() const {
  std::string bits;
  const auto add = [&](const std::string& what) { bits += (bits.empty() ? "" : ", ") + what; };
  char text[40];
  if (nand_->interrupt() & NandCtrl::kCmdDoneInt) add("NAND command-done flag");
  if (fdma_->mainStatus() != 0 || fdma_->spareStatus() != 0) {
    add("flash DMA channel status (IrqStatus set)");
  }
  if (state_.dmaStatus != 0) {
    std::snprintf(text, sizeof text, "DmaStatus 0x%08x", state_.dmaStatus);
    add(text);
  }
  if (state_.eccRpt != 0) {
    std::snprintf(text, sizeof text, "EccRpt 0x%08x", state_.eccRpt);
    add(text);
  }
  return bits;
}

void FlashIo::startTransfer() {
  Board* b = board();
  if (!nand_ || !fdma_) {
    b->requestStop("flash transfer on a board without the NAND controller or the flash DMA");
    return;
  }
  NandCtrl& nand = *nand_;
  FlashDma& fdma = *fdma_;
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
  t.number = ++transfers_;
  t.program = (state_.dmaCtrl & kDmaReadMem) != 0;
  t.split = (state_.dsmCtrl & kDsmEnable) != 0;
  t.ecc = (state_.fioCtrl & kBchEnable) != 0;
  t.flashAddr = (uint64_t{nand.addressHigh()} << 32) | state_.dmaAddr;
  t.byteCount = state_.dmaCtrl & kTxByteCountMask;
  t.mainDescAddr = fdma.mainDescAddr();
  t.spareDescAddr = fdma.spareDescAddr();

  bool addr_error = false;
  t.error = refusal.empty() ? checkRequest(t, nand, fdma, &addr_error) : refusal;
  if (t.error.empty()) checkGeometry(t);
  if (!t.error.empty()) {
    t.dmaStatus = kDmaDone | kAddrError;
    t.mainStatus = t.spareStatus = FlashDma::kDone | FlashDma::kAddrError;
    t.nandStatus = NandCtrl::kControllerFailed;
  } else if (takeDmaFault(t)) {
    t.dmaErrorInjected = true;
    t.dmaStatus = kDmaDone | kReadError;
    t.mainStatus = FlashDma::kDone | FlashDma::kBusError;
    t.spareStatus = FlashDma::kDone;
    t.nandStatus = NandCtrl::kControllerFailed;
  } else {
    runPages(t, nand);
  }
  last_ = t;
  // A refused restart completes at once, over the stale words a driver could
  // already have taken for its completion.
  completion_.start(FlashCompletion::Op::kTransfer, [this, t] { finish(t); }, !refusal.empty());
}

// The chip's page cache holds at most four pages of one block: the real
// controller would wrap or stop where the model carries on.
void FlashIo::checkGeometry(const Transfer& t) {
  const uint64_t first = t.flashAddr / G::kMain;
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

void FlashIo::runPages(Transfer& t, NandCtrl& nand) {
  Board* b = board();
  const uint32_t main_ram = t.program ? t.mainDesc.src : t.mainDesc.dest;
  const uint32_t spare_ram = t.program ? t.spareDesc.src : t.spareDesc.dest;
  const uint64_t first = t.flashAddr / G::kMain;
  bool failed = false, corrected = false;
  uint32_t failed_sector = 0, corrected_sector = 0;
  t.nandStatus = NandStatus::kOk;

  for (uint32_t i = 0; i < t.pages; ++i) {
    const uint32_t block = static_cast<uint32_t>((first + i) / G::kPagesPerBlock);
    const uint32_t page = static_cast<uint32_t>((first + i) % G::kPagesPerBlock);
    uint8_t cells[G::kPageBytes];
    if (t.program) {
      b->readBytes(main_ram + i * G::kMain, cells, G::kMain);
      b->readBytes(spare_ram + i * G::kSpare, cells + G::kMain, G::kSpare);
      const uint32_t status = nand.programPage(block, page, cells, t.ecc);
      if (status != NandStatus::kOk) {
        // The controller stops at the first page the chip refuses.
        t.nandStatus = status;
        break;
      }
    } else {
      EccOutcome outcome;
      t.nandStatus = nand.readPage(block, page, cells, t.ecc, &outcome);
      b->writeBytes(main_ram + i * G::kMain, cells, G::kMain);
      b->writeBytes(spare_ram + i * G::kSpare, cells + G::kMain, G::kSpare);
      if (outcome.uncorrectable && !failed) {
        failed = true;
        failed_sector = i * G::kSectors + static_cast<uint32_t>(__builtin_ctz(outcome.failedSectorMask));
      }
      if (outcome.corrected && !corrected) {
        corrected = true;
        corrected_sector =
            i * G::kSectors + static_cast<uint32_t>(__builtin_ctz(outcome.correctedSectorMask));
      }
    }
  }

  t.dmaStatus = kDmaDone | (t.byteCount & kXfrByteCountMask);
  const uint32_t done = FlashDma::kDone | FlashDma::kDescDmaDone | FlashDma::kDescChainDone;
  t.mainStatus = done | (t.mainDesc.size & FlashDma::kCountMask);
  t.spareStatus = done | (t.spareDesc.size & FlashDma::kCountMask);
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
  state_.dmaStatus = t.dmaStatus;
  state_.eccRpt = t.eccRpt;
  state_.dmaCtrl &= ~kDmaEnable;
  // The engine writes each channel's status into the descriptor's report
  // word, when the descriptor could be read at all.
  if (t.error.empty()) {
    if (t.mainDesc.status) b->write32(t.mainDesc.status, t.mainStatus);
    if (t.spareDesc.status) b->write32(t.spareDesc.status, t.spareStatus);
  }
  fdma.complete(t.mainStatus, t.spareStatus);
  if (t.program) {
    nand.completeWriteOperation(t.nandStatus);
  } else {
    nand.completeOperation(t.nandStatus);
  }
}

void flashSoftResetWritten(Board& board, uint32_t offset, uint32_t value) {
  if (offset != kSoftReset1) return;
  const bool held = (value & (kFlashReset | kFioReset1)) != 0;
  if (auto* fio = board.device<FlashIo>()) fio->holdInReset(held);
  if (auto* nand = board.device<NandCtrl>()) nand->holdInReset(held);
  if (auto* fdma = board.device<FlashDma>()) fdma->holdInReset(held);
}

}  // namespace board
