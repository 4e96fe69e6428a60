// CP15 trace: the core model executes the cache and barrier operations of
// coprocessor 15 as no-ops, so nothing in the board would show them. This
// utility watches the instructions of an address range through a code hook,
// decodes every MCR to coprocessor 15 (cond|1110|opc1|0|CRn|Rt|1111|opc2|1|CRm)
// and records it with the value of Rt. It can also stand in for the result of
// an MRC from a chosen CP15 register (the system control register, say), which
// the core model would otherwise answer itself.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <unicorn/unicorn.h>

namespace board {

class Board;

struct Cp15Op {
  uint32_t pc;
  unsigned opc1, crn, crm, opc2;
  uint32_t value;
  // The ARMv7-A name of the operation (DCISW, DCIMVAC, DSB, ...), or "".
  std::string name() const;
};

class Cp15Trace {
 public:
  // Watches [begin, end]; by default every ARM instruction the core runs.
  explicit Cp15Trace(Board& board, uint32_t begin = 1, uint32_t end = 0);
  ~Cp15Trace();
  Cp15Trace(const Cp15Trace&) = delete;
  Cp15Trace& operator=(const Cp15Trace&) = delete;

  const std::vector<Cp15Op>& ops() const { return ops_; }
  void clear() { ops_.clear(); }

  // An MRC from (opc1, crn, crm, opc2) yields value instead of the core's own.
  void overrideRead(unsigned opc1, unsigned crn, unsigned crm, unsigned opc2, uint32_t value);
  // Called before each watched instruction runs, with its address.
  void onInstruction(std::function<void(uint32_t pc)> fn) { on_insn_ = std::move(fn); }

 private:
  static void hook(uc_engine* uc, uint64_t address, uint32_t size, void* user);
  void step(uint32_t pc);

  Board& board_;
  uc_hook hook_ = 0;
  uint32_t begin_, end_;
  std::vector<Cp15Op> ops_;
  std::map<std::tuple<unsigned, unsigned, unsigned, unsigned>, uint32_t> overrides_;
  std::optional<std::pair<int, uint32_t>> pending_write_;  // Rt register and value, after an MRC
  std::function<void(uint32_t)> on_insn_;
};

}  // namespace board
