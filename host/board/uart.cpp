/*
 * Routes offsets 0 and 4 by the stored divisor-latch bit: to the divisor bytes when open,
 * otherwise to transmit and the interrupt-enable word.
 */
#include "uart.h"

namespace board {

Uart::Uart() : RegisterFile("uart0", kBase) {}

// Captured output and the sink survive a reset.
void Uart::reset() {
  RegisterFile::reset();
  divisor_low_ = divisor_high_ = 0;
}

uint32_t Uart::read(uint32_t offset) {
  switch (offset) {
    case kRbrThr: return latchOpen() ? divisor_low_ : 0;  // nothing is ever received
    case kIer: return latchOpen() ? divisor_high_ : peek(kIer);
    case kIirFcr: return kIirNonePending;
    case kLsr: return kLsrTxIdle;
    case kMsr: return 0;
    default: return peek(offset);
  }
}

void Uart::write(uint32_t offset, uint32_t value) {
  switch (offset) {
    case kRbrThr:
      // Divisor bytes stay out of the store, so the interrupt-enable word is intact once the latch
      // closes.
      if (latchOpen()) {
        divisor_low_ = value & 0xff;
      } else {
        const char c = static_cast<char>(value & 0xff);
        output_.push_back(c);
        // The sink is optional; capture happens either way.
        if (sink_) sink_(c);
      }
      break;
    case kIer:
      if (latchOpen()) {
        divisor_high_ = value & 0xff;
      } else {
        poke(kIer, value);
      }
      break;
    case kLsr:
    case kMsr:
      break;  // status: read only
    default: poke(offset, value); break;
  }
}

}  // namespace board
