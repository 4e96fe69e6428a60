// A board booted to main with the NAND flash path's models at hand, the base
// of the suites that drive the flash through the firmware: main's start-up
// steps on the flash path, the chip's cells, and the console since a mark.
// Each suite's fixture takes the board on to its own starting state.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bch.h"
#include "fio.h"
#include "flash_records.h"
#include "fw_fixture.h"
#include "nand_chip.h"
#include "nand_ctrl.h"

namespace fwtest {

// The cells of a page programmed with BCH: slot bytes 6-15 of each sector
// hold the parity over the sector's 512 main bytes and slot bytes 0-5.
inline void applyParity(std::vector<uint8_t>& page) {
  using G = board::NandGeometry;
  for (uint32_t s = 0; s < G::kSectors; ++s) {
    uint8_t data[board::Bch6::kDataBytes];
    std::memcpy(data, &page[G::kSectorMain * s], G::kSectorMain);
    std::memcpy(data + G::kSectorMain, &page[G::kMain + G::kSlot * s], G::kSlotData);
    board::bch6().encode(data, &page[G::kMain + G::kSlot * s + G::kSlotData]);
  }
}

// Helpers are public so a table of cases can arm its faults through them.
class NandBoardTest : public FirmwareTest {
 public:
  void SetUp() override {
    FirmwareTest::SetUp();
    if (HasFatalFailure()) return;
    nand_ = b().device<board::NandCtrl>();
    fio_ = b().device<board::FlashIo>();
    ASSERT_NE(nand_, nullptr);
    ASSERT_NE(fio_, nullptr);
  }

  // What main's start-up does to the flash path before the NAND is brought up.
  void startFlashPath() {
    call("SivoRTSL_I2sEnableFdma");
    call("SivoRTSL_FioResetAll");
    call("SivoRTSL_FioExitRandomMode");
  }

  board::NandChip& chip() { return nand_->chip(); }
  board::NandCtrl& nand() { return *nand_; }
  board::FlashIo& fio() { return *fio_; }
  std::vector<uint8_t> cells(uint32_t block, uint32_t page) { return pageCells(chip(), block, page); }

  // A firmware call whose r0 is a signed result code.
  int callInt(const std::string& fn, const std::vector<uint32_t>& args = {}) {
    return static_cast<int>(call(fn, args));
  }

  // The console text printed since mark.
  size_t consoleMark() const { return board_->console().size(); }
  std::string consoleSince(size_t mark) const { return board_->console().substr(mark); }

  board::NandCtrl* nand_ = nullptr;
  board::FlashIo* fio_ = nullptr;
};

}  // namespace fwtest
