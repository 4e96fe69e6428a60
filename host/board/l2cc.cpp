/*
 * Splits the registers in two: a write in the maintenance range goes only to the log and reads
 * back 0, while other offsets keep their word; reset() also empties the log.
 */
#include "l2cc.h"

namespace board {

namespace {
bool isMaintenance(uint32_t offset) {
  return offset >= L2cc::kMaintenanceFirst && offset < L2cc::kMaintenanceEnd;
}
}  // namespace

L2cc::L2cc() : RegisterFile("l2cc", kBase) {}

void L2cc::reset() {
  RegisterFile::reset();
  log_.clear();
}

uint32_t L2cc::read(uint32_t offset) {
  if (isMaintenance(offset)) return 0;  // every operation is already complete
  return peek(offset);
}

void L2cc::write(uint32_t offset, uint32_t value) {
  if (isMaintenance(offset)) {
    log_.push_back({offset, value});
    return;
  }
  poke(offset, value);
}

}  // namespace board
