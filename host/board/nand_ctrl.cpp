#include "nand_ctrl.h"

#include <cstdio>

#include "board.h"
#include "fio.h"
#include "flash_completion.h"

namespace board {

using G = NandGeometry;

NandCtrl::NandCtrl() : Device("nand", kBase, kSize) {}

void NandCtrl::connect(FlashIo* fio, FlashCompletion* completion) {
  fio_ = fio;
  completion_ = completion;
}

void NandCtrl::reset() {
  state_ = State{};
  held_ = false;
}

// Entering and leaving reset both return the registers to their reset
// values; the array is the chip's and survives.
void NandCtrl::holdInReset(bool held) {
  if (held == held_) return;
  state_ = State{};
  held_ = held;
}

uint32_t NandCtrl::read(uint32_t offset) {
  switch (offset) {
    case kCtrl: return state_.ctrl;
    case kCommand: return state_.command;
    case kStatus:
      if (completion_) completion_->resultRead("NAND Status");
      return state_.status;
    case kId:
      if (completion_) completion_->resultRead("NAND ID");
      return state_.id;
    case kId5:
      if (completion_) completion_->resultRead("NAND ID5");
      return state_.id5;
    case kInterrupt:
      if (completion_) completion_->poll(false);
      return state_.interrupt;
    case kExtCtrl: return state_.extCtrl;
    default: {
      const auto it = state_.other.find(offset);
      return it == state_.other.end() ? 0 : it->second;
    }
  }
}

void NandCtrl::write(uint32_t offset, uint32_t value) {
  if (held_) {
    if (offset == kCommand && (value & kCmdMask) != 0) {
      char text[96];
      std::snprintf(text, sizeof text,
                    "NAND command 0x%x issued while the flash blocks are held in soft reset",
                    value & kCmdMask);
      board()->violation(text);
    }
    return;
  }
  switch (offset) {
    case kCtrl: state_.ctrl = value; break;
    case kCommand:
      if ((value & kCmdMask) != 0) {
        char text[40];
        std::snprintf(text, sizeof text, "NAND command 0x%x", value & kCmdMask);
        checkDoneFlagClear(text);
      }
      state_.command = value;
      if ((value & kCmdMask) != 0) runCommand(value & kCmdMask);
      break;
    case kInterrupt:
      if (completion_) completion_->statusCleared("NAND Interrupt");
      state_.interrupt = value;
      break;
    case kExtCtrl: state_.extCtrl = value; break;
    case kStatus:
    case kId:
    case kId5:
      break;  // results of the chip: read only
    default: state_.other[offset] = value; break;
  }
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
  uint32_t id = state_.id, id5 = state_.id5;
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
  state_.command &= ~kCmdMask;
  const auto post = [this, code, status, id, id5] {
    state_.id = id;
    state_.id5 = id5;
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
  const bool five = (state_.extCtrl & kExtReadIdFive) != 0;
  const bool four = five || (state_.ctrl & kCtrlReadIdFour) != 0;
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
  const uint64_t addr = (uint64_t{addressHigh()} << 32) | (state_.command & ~kCmdMask);
  const uint64_t block = addr / G::kMain / G::kPagesPerBlock;
  if (block >= G::kBlocks || !addressingError(false).empty()) return kControllerFailed;
  if (fio_ && (fio_->dmaAddr() & ~kCmdMask) != (state_.command & ~kCmdMask)) {
    return kControllerFailed;
  }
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
  state_.status = status;
  state_.interrupt |= kCmdDoneInt;
}

void NandCtrl::completeWriteOperation(uint32_t status) {
  if (state_.ctrl & kCtrlWriteStatusUpdate) {
    completeOperation(status);
    return;
  }
  char text[128];
  std::snprintf(text, sizeof text,
                "program or erase without WriteStatusUpdate: Status keeps 0x%08x, the chip said 0x%08x",
                state_.status, status);
  board()->violation(text);
  state_.interrupt |= kCmdDoneInt;
}

std::string NandCtrl::addressingError(bool page_transfer) const {
  if ((state_.ctrl & kCtrlChipSizeMask) != kCtrlChipSize4Gbit) {
    return "control word names another capacity than this 4 Gbit chip (FlashChipSize)";
  }
  if (!(state_.ctrl & kCtrlPageAddrThree)) {
    return "control word gives two row address cycles; this chip takes three";
  }
  if (page_transfer && !(state_.ctrl & kCtrlColumnAddrTwo)) {
    return "control word gives one column address cycle; this chip takes two";
  }
  return "";
}

void NandCtrl::checkDoneFlagClear(const char* what) {
  if (state_.interrupt & kCmdDoneInt) {
    board()->violation(std::string(what) +
                       " started while the command-done flag of the last operation is still set");
  }
}

void NandCtrl::applyWriteProtect() {
  chip_.setWriteProtect(wp_forced_ || (state_.ctrl & kCtrlWriteProtect) != 0);
}

// Which part of the page the controller moves, for the operation log.
int NandCtrl::transferArea() const {
  if (state_.ctrl & kCtrlSpareAddr) return NandArea::kSpare;
  if (state_.ctrl & kCtrlSpareEnable) return NandArea::kBoth;
  return NandArea::kMain;
}

void NandCtrl::forwardChipViolations() {
  const auto& v = chip_.violations();
  for (; chip_violations_seen_ < v.size(); ++chip_violations_seen_) {
    board()->violation("NAND: " + v[chip_violations_seen_]);
  }
}

}  // namespace board
