/*
 * Keeps the written plane words apart from the committed copy that function() decodes, and copies
 * them over on a rising Enable.
 */
#include "iomux.h"

namespace board {

IoMux::IoMux() : RegisterFile("iomux", kBase) {}

void IoMux::reset() {
  RegisterFile::reset();
  committed_ = {};
  commits_ = 0;
}

void IoMux::write(uint32_t offset, uint32_t value) {
  // The old control word must be looked at before poke() replaces it, or no write would ever count
  // as rising.
  const bool rising = offset == kCtrl && (value & kEnable) != 0 && (peek(kCtrl) & kEnable) == 0;
  poke(offset, value);
  if (!rising) return;
  for (unsigned g = 0; g < kGroups; ++g) {
    for (unsigned p = 0; p < kPlanes; ++p) committed_[g][p] = peek(planeOffset(g, p));
  }
  ++commits_;
}

unsigned IoMux::function(unsigned pin) const {
  const auto& planes = committed_.at(pin / 32);
  const unsigned bit = pin % 32;
  unsigned f = 0;
  for (unsigned p = 0; p < kPlanes; ++p) f |= ((planes[p] >> bit) & 1u) << p;
  return f;
}

}  // namespace board
