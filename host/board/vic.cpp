#include "vic.h"

namespace board {

Vic::Vic(unsigned block) : Device("vic" + std::to_string(block), kBases.at(block), 0x1000) {}

void Vic::reset() { state_ = State{}; }

uint32_t Vic::read(uint32_t offset) {
  if (offset == kIntEnInt) return 0;
  const auto it = state_.words.find(offset);
  return it == state_.words.end() ? 0 : it->second;
}

void Vic::write(uint32_t offset, uint32_t value) {
  const uint32_t bit = 1u << (value & 0x1f);
  switch (offset) {
    case kIntEnInt: state_.enabled |= bit; break;
    case kSenseInt: state_.sense |= bit; break;
    case kSenseClrInt: state_.sense &= ~bit; break;
    case kBothEdgeInt: state_.both_edge |= bit; break;
    case kBothEdgeClrInt: state_.both_edge &= ~bit; break;
    case kEvtInt: state_.event |= bit; break;
    case kEvtClrInt: state_.event &= ~bit; break;
    case kRePrioritizeEn:
      if ((value & 1u) != 0 && (read(offset) & 1u) == 0) ++state_.reprioritize_pulses;
      break;
    default: break;
  }
  state_.words[offset] = value;
}

}  // namespace board
