#include "iomux.h"

namespace board {

IoMux::IoMux() : Device("iomux", kBase, 0x1000) {}

void IoMux::reset() { state_ = State{}; }

uint32_t IoMux::read(uint32_t offset) {
  if (offset < planeOffset(kGroups, 0)) return state_.pending[offset / 12][(offset % 12) / 4];
  if (offset == kCtrl) return state_.ctrl;
  const auto it = state_.other.find(offset);
  return it == state_.other.end() ? 0 : it->second;
}

void IoMux::write(uint32_t offset, uint32_t value) {
  if (offset < planeOffset(kGroups, 0)) {
    state_.pending[offset / 12][(offset % 12) / 4] = value;
  } else if (offset == kCtrl) {
    const bool rising = (value & kEnable) != 0 && (state_.ctrl & kEnable) == 0;
    state_.ctrl = value;
    if (rising) {
      state_.committed = state_.pending;
      ++state_.commits;
    }
  } else {
    state_.other[offset] = value;
  }
}

unsigned IoMux::function(unsigned pin) const {
  const auto& planes = state_.committed.at(pin / 32);
  const unsigned bit = pin % 32;
  unsigned f = 0;
  for (unsigned p = 0; p < kPlanes; ++p) f |= ((planes[p] >> bit) & 1u) << p;
  return f;
}

}  // namespace board
