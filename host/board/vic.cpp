/*
 * Turns writes of an interrupt number into changes of per-interrupt bit masks, then stores the
 * word written.
 */
#include "vic.h"

namespace board {

// A block number above 2 throws from at().
Vic::Vic(unsigned block) : RegisterFile("vic" + std::to_string(block), kBases.at(block)) {}

void Vic::reset() {
  RegisterFile::reset();
  enabled_ = sense_ = both_edge_ = event_ = 0;
  reprioritize_pulses_ = 0;
}

uint32_t Vic::read(uint32_t offset) {
  if (offset == kIntEnInt) return 0;
  return peek(offset);
}

void Vic::write(uint32_t offset, uint32_t value) {
  // Only the low five bits count: 37 selects bit 5.
  const uint32_t bit = 1u << (value & 0x1f);
  switch (offset) {
    case kIntEnInt: enabled_ |= bit; break;
    case kSenseInt: sense_ |= bit; break;
    case kSenseClrInt: sense_ &= ~bit; break;
    case kBothEdgeInt: both_edge_ |= bit; break;
    case kBothEdgeClrInt: both_edge_ &= ~bit; break;
    case kEvtInt: event_ |= bit; break;
    case kEvtClrInt: event_ &= ~bit; break;
    case kRePrioritizeEn:
      // Compares with the previous word, so the poke must stay after the switch.
      if ((value & 1u) != 0 && (peek(offset) & 1u) == 0) ++reprioritize_pulses_;
      break;
    default: break;
  }
  poke(offset, value);
}

}  // namespace board
