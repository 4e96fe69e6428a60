#include "l2cc.h"

namespace board {

namespace {
bool isMaintenance(uint32_t offset) { return offset >= 0x700 && offset < 0x800; }
}

L2cc::L2cc() : Device("l2cc", kBase, 0x1000) {}

void L2cc::reset() { state_ = State{}; }

uint32_t L2cc::read(uint32_t offset) { return word(offset); }

uint32_t L2cc::word(uint32_t offset) const {
  if (isMaintenance(offset)) return 0;  // every operation is already complete
  const auto it = state_.words.find(offset);
  return it == state_.words.end() ? 0 : it->second;
}

void L2cc::write(uint32_t offset, uint32_t value) {
  if (isMaintenance(offset)) {
    state_.log.push_back({offset, value});
    return;
  }
  state_.words[offset] = value;
}

}  // namespace board

