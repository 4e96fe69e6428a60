#include "uart.h"

namespace board {

namespace {
enum : uint32_t { kRbrThr = 0x00, kIer = 0x04, kFcr = 0x08, kLcr = 0x0c, kMcr = 0x10,
                  kLsr = 0x14, kMsr = 0x18, kScr = 0x1c };
}

Uart::Uart() : Device("uart0", kBase, 0x1000) {}

void Uart::reset() {
  ier_ = fcr_ = lcr_ = mcr_ = dll_ = dlm_ = scr_ = 0;
}

uint32_t Uart::read(uint32_t offset) {
  switch (offset) {
    case kRbrThr: return dlab() ? dll_ : 0;  // nothing is ever received
    case kIer: return dlab() ? dlm_ : ier_;
    case kFcr: return 0x01;                  // interrupt identification: none pending
    case kLcr: return lcr_;
    case kMcr: return mcr_;
    case kLsr: return kLsrTxIdle;
    case kMsr: return 0;
    case kScr: return scr_;
    default: return 0;
  }
}

void Uart::write(uint32_t offset, uint32_t value) {
  switch (offset) {
    case kRbrThr:
      if (dlab()) {
        dll_ = value & 0xff;
      } else {
        const char c = static_cast<char>(value & 0xff);
        output_.push_back(c);
        if (sink_) sink_(c);
      }
      break;
    case kIer:
      if (dlab()) dlm_ = value & 0xff; else ier_ = value;
      break;
    case kFcr: fcr_ = value; break;
    case kLcr: lcr_ = value; break;
    case kMcr: mcr_ = value; break;
    case kScr: scr_ = value; break;
    default: break;
  }
}

}  // namespace board
