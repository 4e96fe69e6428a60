// The RTC/PWC block (its registers start at 0xe8015020 within the page at
// 0xe8015000). A plain register file; of its words only the GPIO pad pulls
// matter to the firmware: per pin group a pull-enable and a pull-direction
// word, bit n for pin group * 32 + n.
#pragma once

#include <cstdint>

#include "regfile.h"

namespace board {

class RtcPwc : public RegisterFile {
 public:
  static constexpr uint32_t kPage = 0xe8015000;
  static constexpr uint32_t kRtcBase = 0xe8015020;
  // Offsets from the page.
  static constexpr uint32_t kPullEnable = 0x20 + 96, kPullDirection = 0x20 + 116;

  RtcPwc() : RegisterFile("rtc_pwc", kPage) {}

  uint32_t pullEnable(unsigned group) const { return peek(kPullEnable + 4 * group); }
  uint32_t pullDirection(unsigned group) const { return peek(kPullDirection + 4 * group); }
};

}  // namespace board
