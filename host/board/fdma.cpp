#include "fdma.h"

#include "flash_completion.h"

namespace board {

FlashDma::FlashDma() : Device("fdma", kBase, 0x1000) {}

void FlashDma::reset() {
  state_ = State{};
  held_ = false;
}

// Entering and leaving reset both return the registers to their reset
// values; a write of the reset register that changes nothing for this block
// leaves it alone.
void FlashDma::holdInReset(bool held) {
  if (held == held_) return;
  state_ = State{};
  held_ = held;
}

uint32_t* FlashDma::word(uint32_t offset) {
  switch (offset) {
    case kSpareCount: return &state_.spareCount;
    case kSpareSrc: return &state_.spareSrc;
    case kSpareDest: return &state_.spareDest;
    case kSpareStatus: return &state_.spareStatus;
    case kSpareDesc: return &state_.spareDesc;
    case kMainCtrl: return &state_.mainCtrl;
    case kMainSrc: return &state_.mainSrc;
    case kMainDest: return &state_.mainDest;
    case kMainStatus: return &state_.mainStatus;
    case kMainDesc: return &state_.mainDesc;
    case kDsmCtrl: return &state_.dsmCtrl;
    default: return &state_.other[offset];
  }
}

uint32_t FlashDma::read(uint32_t offset) {
  const bool channel = offset == kMainStatus || offset == kSpareStatus;
  if (completion_ && (channel || offset == kIrqStatus)) {
    completion_->poll(true);
    if (channel && completion_->pending() == FlashCompletion::Op::kCommand) {
      completion_->resultRead("flash DMA channel status");
    }
  }
  if (offset == kIrqStatus) return irqStatus();
  return *word(offset);
}

void FlashDma::write(uint32_t offset, uint32_t value) {
  // A block held in reset ignores its bus; IrqStatus is derived, not stored.
  if (held_ || offset == kIrqStatus) return;
  if (completion_ && (offset == kMainStatus || offset == kSpareStatus)) {
    completion_->statusCleared("flash DMA channel status");
  }
  *word(offset) = value;
}

void FlashDma::complete(uint32_t main_status, uint32_t spare_status) {
  state_.mainStatus = main_status;
  state_.spareStatus = spare_status;
  state_.mainCtrl &= ~kCtrlEnable;
}

}  // namespace board
