// The I2S block, as far as the flash path cares: its 24-bit bit-mux mode
// register carries two bits that route the flash DMA's requests. Out of reset
// both are set (FDMA-burst and DMA-boot-select), and the flash DMA moves page
// data only once software has cleared them; the flash I/O model checks
// mode() when a transfer starts. Every other word reads back what was written.
#pragma once

#include <cstdint>
#include <map>

#include "device.h"

namespace board {

class I2s : public Device {
 public:
  static constexpr uint32_t kBase = 0xe001a000;
  static constexpr uint32_t kBitmuxMode24 = 0x50;
  static constexpr uint32_t kMulti24En = 1u << 0, kFdmaBurst = 1u << 1, kReset0 = 1u << 2,
                            kDmaBootSel = 1u << 3;
  static constexpr uint32_t kModeReset = kFdmaBurst | kDmaBootSel;  // 0xA

  I2s();

  uint32_t read(uint32_t offset) override;
  void write(uint32_t offset, uint32_t value) override;
  void reset() override;

  uint32_t mode() const { return state_.mode; }
  // True while a bit that keeps the flash DMA from working is still set.
  bool blocksFlashDma() const { return (state_.mode & (kFdmaBurst | kDmaBootSel)) != 0; }

 private:
  struct State {
    uint32_t mode = kModeReset;
    std::map<uint32_t, uint32_t> other;  // words without behaviour
  };
  State state_;
};

}  // namespace board
