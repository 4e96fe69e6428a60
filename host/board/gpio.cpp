/*
 * Derives the masked interrupt status from one stored raw word. Raw 0x6 with enable 0x3 reads as
 * 0x2 in kIntStatus, and writing 0x2 to kIntClear then leaves raw 0x4.
 */
#include "gpio.h"

namespace board {

Gpio::Gpio(unsigned group)
    : RegisterFile("gpio" + std::to_string(group), kBases.at(group)), group_(group) {}

uint32_t Gpio::read(uint32_t offset) {
  switch (offset) {
    case kIntStatus: return rawStatus() & peek(kIntEnable);
    case kIntClear: return 0;  // write-only
    default: return peek(offset);
  }
}

void Gpio::write(uint32_t offset, uint32_t value) {
  switch (offset) {
    case kIntStatusRaw:
    case kIntStatus:
      break;  // read-only
    case kIntClear: poke(kIntStatusRaw, rawStatus() & ~value); break;
    default: poke(offset, value); break;
  }
}

}  // namespace board
