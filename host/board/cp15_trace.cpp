/*
 * Records the CP15 register writes an emulated ARM program makes in an address range, and can
 * replace the values its CP15 reads return. A Unicorn code hook calls step() before each
 * instruction in the range; step() decodes the word in RAM, appends writes to ops_ and looks reads
 * up in overrides_. A replacement can only be applied once the read has executed, so it waits in
 * pending_write_ until the next hooked instruction.
 */
#include "cp15_trace.h"

#include <cstdio>
#include <cstdlib>

#include "board.h"

namespace board {

namespace {

int armReg(unsigned n) {
  static constexpr int kRegs[] = {UC_ARM_REG_R0, UC_ARM_REG_R1, UC_ARM_REG_R2,  UC_ARM_REG_R3,
                                  UC_ARM_REG_R4, UC_ARM_REG_R5, UC_ARM_REG_R6,  UC_ARM_REG_R7,
                                  UC_ARM_REG_R8, UC_ARM_REG_R9, UC_ARM_REG_R10, UC_ARM_REG_R11,
                                  UC_ARM_REG_R12, UC_ARM_REG_SP, UC_ARM_REG_LR, UC_ARM_REG_PC};
  return kRegs[n & 15];
}

}  // namespace

// Names cache maintenance and barrier operations, which sit under opc1 0 and CRn 7; others give an
// empty string. As opc2 is below 8, crm * 8 + opc2 is unique: CRm 14 with opc2 1 is 113, DCCIMVAC.
std::string Cp15Op::name() const {
  if (opc1 != 0 || crn != 7) return "";
  switch (crm * 8 + opc2) {
    case 5 * 8 + 4: return "ISB";
    case 6 * 8 + 1: return "DCIMVAC";
    case 6 * 8 + 2: return "DCISW";
    case 10 * 8 + 1: return "DCCMVAC";
    case 10 * 8 + 2: return "DCCSW";
    case 10 * 8 + 4: return "DSB";
    case 10 * 8 + 5: return "DMB";
    case 14 * 8 + 1: return "DCCIMVAC";
    case 14 * 8 + 2: return "DCCISW";
    default: return "";
  }
}

// Unicorn keeps the this pointer, so the object must stay in place, and the board must outlive it.
Cp15Trace::Cp15Trace(Board& board, uint32_t begin, uint32_t end) : board_(board), begin_(begin), end_(end) {
  if (uc_hook_add(board_.uc(), &hook_, UC_HOOK_CODE, reinterpret_cast<void*>(&Cp15Trace::hook), this,
                  begin, end) != UC_ERR_OK) {
    std::fprintf(stderr, "cp15 trace: cannot add the code hook\n");
    std::abort();
  }
  // Code translated before the hook existed would run without it.
  uc_ctl_remove_cache(board_.uc(), Board::kRamBase, Board::kRamBase + Board::kRamSize);
}

Cp15Trace::~Cp15Trace() {
  uc_hook_del(board_.uc(), hook_);
  // Drops code translated with the hook calls built in.
  uc_ctl_remove_cache(board_.uc(), Board::kRamBase, Board::kRamBase + Board::kRamSize);
}

void Cp15Trace::overrideRead(unsigned opc1, unsigned crn, unsigned crm, unsigned opc2, uint32_t value) {
  overrides_[{opc1, crn, crm, opc2}] = value;
}

void Cp15Trace::hook(uc_engine*, uint64_t address, uint32_t, void* user) {
  static_cast<Cp15Trace*>(user)->step(static_cast<uint32_t>(address));
}

// For an override to take effect in time, the instruction executed after the MRC must lie in the
// range too.
void Cp15Trace::step(uint32_t pc) {
  // The MRC before this instruction has run: replace what it read.
  if (pending_write_) {
    board_.setReg(armReg(pending_write_->first), pending_write_->second);
    pending_write_.reset();
  }
  // Called after the pending value is in place, so the callback sees the register as the program
  // will.
  if (on_insn_) on_insn_(pc);
  if ((board_.reg(UC_ARM_REG_CPSR) & 0x20u) != 0 || !board_.inRam(pc, 4)) return;  // Thumb code

  const uint32_t insn = board_.read32(pc);
  // Keeps MCR and MRC on coprocessor 15; bit 4 separates them from CDP, and condition 0xf is
  // another encoding space.
  if ((insn >> 28) == 0xf || ((insn >> 24) & 0xf) != 0xe || ((insn >> 8) & 0xf) != 15 || ((insn >> 4) & 1) != 1)
    return;
  const unsigned opc1 = (insn >> 21) & 7, crn = (insn >> 16) & 15, rt = (insn >> 12) & 15;
  const unsigned opc2 = (insn >> 5) & 7, crm = insn & 15;
  // Bit 20 clear means MCR. 0xee070f9a decodes to opc1 0, CRn 7, Rt r0, CRm 10, opc2 4, which
  // name() calls DSB.
  if (((insn >> 20) & 1) == 0) {
    ops_.push_back({pc, opc1, crn, crm, opc2, rt == 15 ? 0 : board_.reg(armReg(rt))});
  } else {
    const auto it = overrides_.find({opc1, crn, crm, opc2});
    // With Rt 15 an MRC sets the condition flags instead of a register, so there is nothing to
    // replace.
    if (it != overrides_.end() && rt != 15) pending_write_ = std::make_pair(static_cast<int>(rt), it->second);
  }
}

}  // namespace board
