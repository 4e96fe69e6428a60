/*
 * Holds the flash DMA registers and ties software's status accesses to the completion tracker,
 * while complete() posts a transfer's results.
 */
#include "fdma.h"

#include "flash_completion.h"

namespace board {

FlashDma::FlashDma() : RegisterFile("fdma", kBase) {}

uint32_t FlashDma::read(uint32_t offset) {
  const bool channel = offset == kMainStatus || offset == kSpareStatus;
  if (completion_ && (channel || offset == kIrqStatus)) {
    // Polled before the register is read, so a transfer found done here already shows its statuses
    // in the value returned.
    completion_->poll(true);
    if (channel && completion_->pending() == FlashCompletion::Op::kCommand) {
      completion_->resultRead("flash DMA channel status");
    }
  }
  if (offset == kIrqStatus) return irqStatus();
  return peek(offset);
}

void FlashDma::write(uint32_t offset, uint32_t value) {
  if (offset == kIrqStatus) return;  // derived from the channel statuses, not stored
  if (completion_ && (offset == kMainStatus || offset == kSpareStatus)) {
    completion_->statusCleared("flash DMA channel status");
  }
  poke(offset, value);
}

void FlashDma::complete(uint32_t main_status, uint32_t spare_status) {
  // poke() is used because write() would report the statuses as cleared by software.
  poke(kMainStatus, main_status);
  poke(kSpareStatus, spare_status);
  poke(kMainCtrl, mainCtrl() & ~kCtrlEnable);
}

}  // namespace board
