// The outer cache controller, in the register map of ARM's L2C-310. There is
// no cache behind it: maintenance operations complete the moment they are
// written, so the by-way registers and Cache Sync read 0 (done), and every
// write to a maintenance register (offsets 0x700-0x7ff) is kept in a log of
// (offset, value) that tests read. Control and the other words read back.
// The cache counts as on while Control is non-zero; out of reset it is off.
#pragma once

#include <cstdint>
#include <vector>

#include "regfile.h"

namespace board {

class L2cc : public RegisterFile {
 public:
  static constexpr uint32_t kBase = 0xf0002000;

  // Register offsets.
  static constexpr uint32_t kControl = 0x100, kCacheSync = 0x730, kInvalidateLinePa = 0x770,
                            kInvalidateWay = 0x77c, kCleanLinePa = 0x7b0, kCleanWay = 0x7bc,
                            kCleanInvalidateLinePa = 0x7f0, kCleanInvalidateWay = 0x7fc;
  // The maintenance operations: [kMaintenanceFirst, kMaintenanceEnd).
  static constexpr uint32_t kMaintenanceFirst = 0x700, kMaintenanceEnd = 0x800;

  struct Op {
    uint32_t offset;
    uint32_t value;
    bool operator==(const Op&) const = default;
  };

  L2cc();

  uint32_t read(uint32_t offset) override;
  void write(uint32_t offset, uint32_t value) override;
  void reset() override;

  bool on() const { return peek(kControl) != 0; }
  const std::vector<Op>& log() const { return log_; }
  void clearLog() { log_.clear(); }

 private:
  std::vector<Op> log_;
};

}  // namespace board
