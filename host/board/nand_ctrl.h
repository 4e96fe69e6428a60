// The NAND controller block and the NAND chip behind it.
//
// Commands run on the write of their code into Command: reset (2), read ID
// (0xA) and block erase (9) run against the chip at once and the code field
// returns to 0; Status, the ID words and Interrupt bit 0 (command done) are
// posted when software has polled Interrupt long enough
// (flash_completion.h). Page reads and programs have no command code: the
// flash I/O model (fio.h) runs them through readPage()/programPage() and
// posts their completion with completeOperation().
//
// The controller drives the chip's write-protect line from Ctrl bit 9, so a
// program or erase issued with the default control word (WriteProtect set)
// is refused with the write-protected status, as is every program or erase
// while a test holds the line low with setWriteProtect().
//
// Status takes the chip's word after a program or an erase only when the
// control word asks for it (WriteStatusUpdate, bit 10); without it the word
// keeps its old value, which would let a failed program pass for a good one,
// so the model also records a violation. An erase or a page transfer whose
// control word does not address this chip (capacity code 6, three row address
// cycles, and two column cycles for a page) is refused: the real controller
// would put another address on the bus. So is an erase whose command address
// differs from the flash I/O's DmaAddr.
//
// A driver that forgets to clear the command-done flag before the next
// command or transfer would, on the real controller, see the stale flag and
// read the results too early; here that is a violation, as is a command
// issued before the last operation was seen done.
//
// A command issued while the flash blocks are held in soft reset is dropped
// and named. The chip's own violations (nand_chip.h: factory-bad blocks
// touched, factory markers written, the partial-program limit) are passed on
// to the board as they happen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "nand_chip.h"
#include "regfile.h"

namespace board {

class FlashIo;
class FlashCompletion;

class NandCtrl : public RegisterFile {
 public:
  static constexpr uint32_t kBase = 0xe0001100;
  static constexpr uint32_t kSize = 0xf00;  // the rest of the page the flash I/O opens

  // Register offsets from kBase.
  static constexpr uint32_t kCtrl = 0x20, kCommand = 0x24, kTiming0 = 0x28, kTiming5 = 0x3c,
                            kStatus = 0x40, kId = 0x44, kCopyAddr = 0x48, kLength = 0x4c,
                            kInterrupt = 0x50, kRdCmdWord = 0x54, kPgCmdWord = 0x58,
                            kExtCtrl = 0x5c, kId5 = 0x60;

  // Ctrl bits.
  static constexpr uint32_t kCtrlWriteProtect = 1u << 9, kCtrlWriteStatusUpdate = 1u << 10,
                            kCtrlReadIdFour = 1u << 23, kCtrlPageAddrThree = 1u << 24,
                            kCtrlColumnAddrTwo = 1u << 25, kCtrlSpareEnable = 1u << 26,
                            kCtrlSpareAddr = 1u << 27;
  // FlashChipSize (bits 4-6) and this chip's code, 4 Gbit.
  static constexpr uint32_t kCtrlChipSizeMask = 7u << 4, kCtrlChipSize4Gbit = 6u << 4;
  static constexpr uint32_t kCtrlAddressHiShift = 28, kCtrlAddressHiMask = 3u << 28;
  // Command codes (Command bits 0-3); bits 4-31 carry the address.
  static constexpr uint32_t kCmdMask = 0xF;
  static constexpr uint32_t kCmdReset = 0x2, kCmdErase = 0x9, kCmdReadId = 0xA;
  // ExtCtrl bits.
  static constexpr uint32_t kExtSpareDouble = 1u << 0, kExtReadIdFive = 1u << 23;
  // Interrupt bits.
  static constexpr uint32_t kCmdDoneInt = 1u << 0;
  // Status of an operation the controller itself refused (the chip stays
  // ready; bit 31 is the controller's failed-operation flag).
  static constexpr uint32_t kControllerFailed = 0x800000E0;

  NandCtrl();

  // Linked once where the board is assembled: the flash I/O carries the
  // erase address and the completion of every operation.
  void connect(FlashIo* fio, FlashCompletion* completion);

  uint32_t read(uint32_t offset) override;
  void write(uint32_t offset, uint32_t value) override;
  // reset() is the register store's: the array and the injected faults stay.

  NandChip& chip() { return chip_; }
  const NandChip& chip() const { return chip_; }
  const std::vector<NandLogEntry>& log() const { return chip_.log(); }

  // The write-protect line held low by the board (a fault for tests).
  void setWriteProtect(bool on) { wp_forced_ = on; }
  bool writeProtectForced() const { return wp_forced_; }

  uint32_t ctrl() const { return peek(kCtrl); }
  uint32_t status() const { return peek(kStatus); }
  uint32_t interrupt() const { return peek(kInterrupt); }
  uint32_t extCtrl() const { return peek(kExtCtrl); }
  // High word of the flash byte address (Ctrl bits 28-29).
  uint32_t addressHigh() const { return (ctrl() & kCtrlAddressHiMask) >> kCtrlAddressHiShift; }
  // How the control word addresses the chip: its capacity code, three row
  // address cycles, two column cycles (page transfers only).
  bool ctrlNamesThisChip() const { return (ctrl() & kCtrlChipSizeMask) == kCtrlChipSize4Gbit; }
  bool ctrlHasThreeRowCycles() const { return (ctrl() & kCtrlPageAddrThree) != 0; }
  bool ctrlHasTwoColumnCycles() const { return (ctrl() & kCtrlColumnAddrTwo) != 0; }

  // Page access for the flash I/O controller's transfers.
  uint32_t programPage(uint32_t block, uint32_t page, const uint8_t data[NandGeometry::kPageBytes],
                       bool ecc);
  uint32_t readPage(uint32_t block, uint32_t page, uint8_t out[NandGeometry::kPageBytes], bool ecc,
                    EccOutcome* outcome);
  // Status word and command-done flag at the end of any operation.
  void completeOperation(uint32_t status);
  // The end of a program or an erase: Status follows WriteStatusUpdate.
  void completeWriteOperation(uint32_t status);

 protected:
  void writeWhileHeld(uint32_t offset, uint32_t value) override;

 private:
  void runCommand(uint32_t code);
  uint32_t erase();
  uint32_t readId(uint32_t* id, uint32_t* id5);
  void applyWriteProtect();
  int transferArea() const;
  void forwardChipViolations();

  FlashIo* fio_ = nullptr;
  FlashCompletion* completion_ = nullptr;
  bool wp_forced_ = false;
  NandChip chip_;
  size_t chip_violations_seen_ = 0;
};

}  // namespace board
