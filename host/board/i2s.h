// The I2S block, as far as the flash path cares: its 24-bit bit-mux mode
// register carries two bits that route the flash DMA's requests. Out of reset
// both are set (FDMA-burst and DMA-boot-select), and the flash DMA moves page
// data only once software has cleared them; the flash I/O model checks
// blocksFlashDma() when a transfer starts. Every word reads back what was
// written: no register of its own behaves.
#pragma once

#include <cstdint>

#include "regfile.h"

namespace board {

class I2s : public RegisterFile {
 public:
  static constexpr uint32_t kBase = 0xe001a000;
  static constexpr uint32_t kBitmuxMode24 = 0x50;
  static constexpr uint32_t kMulti24En = 1u << 0, kFdmaBurst = 1u << 1, kReset0 = 1u << 2,
                            kDmaBootSel = 1u << 3;
  static constexpr uint32_t kModeReset = kFdmaBurst | kDmaBootSel;  // 0xA

  I2s() : RegisterFile("i2s", kBase, 0x1000, {{kBitmuxMode24, kModeReset}}) {}

  uint32_t mode() const { return peek(kBitmuxMode24); }
  // True while a bit that keeps the flash DMA from working is still set.
  bool blocksFlashDma() const { return (mode() & (kFdmaBurst | kDmaBootSel)) != 0; }
};

}  // namespace board
