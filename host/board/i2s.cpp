/*
 * Stores whatever is written: the bit-mux mode word in its own field, the others in a map where an
 * unwritten offset reads 0.
 */
#include "i2s.h"

namespace board {

I2s::I2s() : Device("i2s", kBase, 0x1000) {}

void I2s::reset() { state_ = State{}; }

uint32_t I2s::read(uint32_t offset) {
  if (offset == kBitmuxMode24) return state_.mode;
  const auto it = state_.other.find(offset);
  return it == state_.other.end() ? 0 : it->second;
}

void I2s::write(uint32_t offset, uint32_t value) {
  if (offset == kBitmuxMode24) {
    state_.mode = value;
  } else {
    state_.other[offset] = value;
  }
}

}  // namespace board
