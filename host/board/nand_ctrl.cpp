#include "nand_ctrl.h"

#include <cstdio>

#include "board.h"
#include "fio.h"
#include "flash_completion.h"

namespace board {

using G = NandGeometry;

NandCtrl::NandCtrl() : RegisterFile("nand", kBase, kSize) {}

void NandCtrl::connect(FlashIo* fio, FlashCompletion* completion) {
  fio_ = fio;
  completion_ = completion;
}

uint32_t NandCtrl::read(uint32_t offset) {
  switch (offset) {
    case kStatus:
      if (completion_) completion_->resultRead("NAND Status");
      break;
    case kId:
      if (completion_) completion_->resultRead("NAND ID");
      break;
    case kId5:
      if (completion_) completion_->resultRead("NAND ID5");
      break;
    case kInterrupt:
      if (completion_) completion_->poll(false);
      break;
    default: break;
  }
  return peek(offset);
}

void NandCtrl::write(uint32_t offset, uint32_t value) {
  switch (offset) {
    case kCommand: {
      const uint32_t code = value & kCmdMask;
      if (code != 0 && (interrupt() & kCmdDoneInt)) {
        char text[96];
        std::snprintf(text, sizeof text,
                      "NAND command 0x%x started while the command-done flag of the last "
                      "operation is still set", code);
        board()->violation(text);
      }
      poke(kCommand, value);
      if (code != 0) runCommand(code);
      break;
    }
    case kInterrupt:
      if (completion_) completion_->statusCleared("NAND Interrupt");
      poke(kInterrupt, value);
      break;
    case kStatus:
    case kId:
    case kId5:
      break;  // results of the chip: read only
    default: poke(offset, value); break;
  }
}

void NandCtrl::writeWhileHeld(uint32_t offset, uint32_t value) {
  if (offset != kCommand || (value & kCmdMask) == 0) return;
  char text[96];
  std::snprintf(text, sizeof text,
                "NAND command 0x%x issued while the flash blocks are held in soft reset",
                value & kCmdMask);
  board()->violation(text);
}

void NandCtrl::runCommand(uint32_t code) {
  if (completion_ && completion_->pending() != FlashCompletion::Op::kNone) {
    char text[96];
    std::snprintf(text, sizeof text,
                  "NAND command 0x%x issued before the last operation was seen done", code);
    board()->violation(text);
    completion_->flush();
  }
  uint32_t status = kControllerFailed;
  uint32_t id = peek(kId), id5 = peek(kId5);
  switch (code) {
    case kCmdReset: status = chip_.reset(); break;
    case kCmdReadId: status = readId(&id, &id5); break;
    case kCmdErase: status = erase(); break;
    default: {
      // The image never issues other codes; the model has no behaviour for
      // them, so finish the command as refused rather than leave it pending.
      char text[64];
      std::snprintf(text, sizeof text, "NAND command 0x%x is not modelled", code);
      board()->violation(text);
      break;
    }
  }
  poke(kCommand, peek(kCommand) & ~kCmdMask);
  const auto post = [this, code, status, id, id5] {
    poke(kId, id);
    poke(kId5, id5);
    if (code == kCmdErase) {
      completeWriteOperation(status);
    } else {
      completeOperation(status);
    }
  };
  if (completion_) {
    completion_->start(FlashCompletion::Op::kCommand, post);
  } else {
    post();
  }
}

// The five-byte form leaves the fifth byte in ID5; without either form bit
// the controller collects the maker and device codes only.
uint32_t NandCtrl::readId(uint32_t* id_word, uint32_t* id5_word) {
  uint8_t id[sizeof NandChip::kId];
  const uint32_t status = chip_.readId(id);
  const bool five = (extCtrl() & kExtReadIdFive) != 0;
  const bool four = five || (ctrl() & kCtrlReadIdFour) != 0;
  *id_word = (uint32_t{id[0]} << 24) | (uint32_t{id[1]} << 16);
  if (four) *id_word |= (uint32_t{id[2]} << 8) | id[3];
  if (five) *id5_word = id[4];
  return status;
}

// The erase address is a flash byte address in the command's address field
// (bits 4-31) with Ctrl's AddressHi above it; the page bits within the block
// are ignored, as the chip ignores them. The flash I/O's DmaAddr carries the
// same address: given two different ones the real controller would erase one
// of them, which the model cannot know, so it refuses.
uint32_t NandCtrl::erase() {
  const uint32_t command = peek(kCommand) & ~kCmdMask;
  const uint64_t addr = (uint64_t{addressHigh()} << 32) | command;
  const uint64_t block = addr / G::kMain / G::kPagesPerBlock;
  if (block >= G::kBlocks || !ctrlNamesThisChip() || !ctrlHasThreeRowCycles()) {
    return kControllerFailed;
  }
  if (fio_ && (fio_->dmaAddr() & ~kCmdMask) != command) return kControllerFailed;
  applyWriteProtect();
  const uint32_t status = chip_.erase(static_cast<uint32_t>(block));
  forwardChipViolations();
  return status;
}

uint32_t NandCtrl::programPage(uint32_t block, uint32_t page,
                               const uint8_t data[G::kPageBytes], bool ecc) {
  applyWriteProtect();
  const uint32_t status = chip_.program(block, page, data, ecc, transferArea());
  forwardChipViolations();
  return status;
}

uint32_t NandCtrl::readPage(uint32_t block, uint32_t page, uint8_t out[G::kPageBytes], bool ecc,
                            EccOutcome* outcome) {
  const uint32_t status = chip_.read(block, page, out, ecc, outcome, transferArea());
  forwardChipViolations();
  return status;
}

void NandCtrl::completeOperation(uint32_t status) {
  poke(kStatus, status);
  poke(kInterrupt, interrupt() | kCmdDoneInt);
}

void NandCtrl::completeWriteOperation(uint32_t status) {
  if (ctrl() & kCtrlWriteStatusUpdate) {
    completeOperation(status);
    return;
  }
  char text[128];
  std::snprintf(text, sizeof text,
                "program or erase without WriteStatusUpdate: Status keeps 0x%08x, the chip said 0x%08x",
                peek(kStatus), status);
  board()->violation(text);
  poke(kInterrupt, interrupt() | kCmdDoneInt);
}

void NandCtrl::applyWriteProtect() {
  chip_.setWriteProtect(wp_forced_ || (ctrl() & kCtrlWriteProtect) != 0);
}

// Which part of the page the controller moves, for the operation log.
int NandCtrl::transferArea() const {
  if (ctrl() & kCtrlSpareAddr) return NandArea::kSpare;
  if (ctrl() & kCtrlSpareEnable) return NandArea::kBoth;
  return NandArea::kMain;
}

void NandCtrl::forwardChipViolations() {
  const auto& v = chip_.violations();
  for (; chip_violations_seen_ < v.size(); ++chip_violations_seen_) {
    board()->violation("NAND: " + v[chip_violations_seen_]);
  }
}

}  // namespace board
