// The flash DMA engine (FDMA). Its channel 0 serves the flash FIFO in
// main/spare-split mode: a main and a spare channel, each fed by a descriptor
// in RAM. The engine itself moves nothing on its own: the flash I/O model
// (fio.h) performs the whole page transfer when software starts it, reading
// the descriptors named here and posting the channel statuses back through
// complete().
//
// IrqStatus bit 0 is not a register of its own: it reads 1 while either
// channel status is non-zero, so it drops once software has zeroed both.
// IrqStatus and the channel statuses are done flags of a page transfer
// (flash_completion.h): they read as before until the transfer is seen done.
#pragma once

#include <cstdint>

#include "regfile.h"

namespace board {

// One descriptor as the engine reads it from RAM (24 bytes, little-endian).
struct DmaDescriptor {
  uint32_t src = 0, dest = 0, next = 0, status = 0, size = 0, ctrl = 0;
  static constexpr uint32_t kBytes = 24;
  // Ctrl bits.
  static constexpr uint32_t kStopOnError = 1u << 0, kIrqOnError = 1u << 1, kIrqOnDone = 1u << 2;
  // Bus block (8 << code bytes) and bus data size (1 << code bytes) codes.
  static constexpr uint32_t kBusBlockShift = 16, kBusBlockMask = 7u << 16;
  static constexpr uint32_t kBusDataShift = 19, kBusDataMask = 3u << 19;
  static constexpr uint32_t kNoBusAddrInc = 1u << 21;
  static constexpr uint32_t kReadMem = 1u << 22, kWriteMem = 1u << 23, kEndOfChain = 1u << 24;
};

class FlashCompletion;

class FlashDma : public RegisterFile {
 public:
  static constexpr uint32_t kBase = 0xe0012000;
  // The device side of every flash transfer; the CPU never touches it.
  static constexpr uint32_t kFifoBase = 0xe0000000;

  // Register offsets.
  static constexpr uint32_t kSpareCount = 0x200, kSpareSrc = 0x204, kSpareDest = 0x208,
                            kSpareStatus = 0x20c, kSpareDesc = 0x280;
  static constexpr uint32_t kMainCtrl = 0x300, kMainSrc = 0x304, kMainDest = 0x308,
                            kMainStatus = 0x30c, kMainDesc = 0x380;
  static constexpr uint32_t kDsmCtrl = 0x3a0, kIrqStatus = 0x3f0;

  // Channel Ctrl bits.
  static constexpr uint32_t kCtrlDescMode = 1u << 30, kCtrlEnable = 1u << 31;
  // Channel Status bits (main and spare alike; bit 24 is the main channel's
  // bus read/write error).
  static constexpr uint32_t kCountMask = 0x3FFFFF;
  static constexpr uint32_t kDone = 1u << 22, kAddrError = 1u << 23, kBusRwError = 1u << 24,
                            kBusError = 1u << 25, kMemError = 1u << 26,
                            kDescDmaDone = 1u << 27, kDescChainDone = 1u << 28,
                            kDescAddrError = 1u << 29, kDescDmaError = 1u << 30,
                            kDescMemError = 1u << 31;
  // DsmCtrl (same layout as the flash I/O's).
  static constexpr uint32_t kDsmEnable = 1u << 31;

  FlashDma();

  // Linked once where the board is assembled.
  void connect(FlashCompletion* completion) { completion_ = completion; }

  uint32_t read(uint32_t offset) override;
  void write(uint32_t offset, uint32_t value) override;

  uint32_t mainCtrl() const { return peek(kMainCtrl); }
  uint32_t mainDescAddr() const { return peek(kMainDesc); }
  uint32_t spareDescAddr() const { return peek(kSpareDesc); }
  uint32_t dsmCtrl() const { return peek(kDsmCtrl); }
  uint32_t mainStatus() const { return peek(kMainStatus); }
  uint32_t spareStatus() const { return peek(kSpareStatus); }
  uint32_t irqStatus() const { return (mainStatus() | spareStatus()) != 0 ? 1u : 0u; }
  // Channel 0 enabled in descriptor mode, as arming leaves it.
  bool armed() const {
    return (mainCtrl() & (kCtrlEnable | kCtrlDescMode)) == (kCtrlEnable | kCtrlDescMode);
  }

  // End of a flash transfer: posts both channel statuses (which raises
  // IrqStatus bit 0) and drops the channel enable, so every transfer needs
  // its own arming.
  void complete(uint32_t main_status, uint32_t spare_status);

 private:
  FlashCompletion* completion_ = nullptr;
};

}  // namespace board
