// The pin multiplexer: per pin group three bit-planes (low, middle, high) that
// together give each pin's function number 0-7. Software writes the planes
// freely; the pins change function only when the Enable bit of the control
// register goes from 0 to 1, which commits all twelve plane words at once.
// The planes read back the pending (written) values; only the control
// register behaves.
#pragma once

#include <array>
#include <cstdint>

#include "regfile.h"

namespace board {

class IoMux : public RegisterFile {
 public:
  static constexpr uint32_t kBase = 0xe8016000;
  static constexpr uint32_t kCtrl = 0xf0;  // RegCtrl, bit 0 Enable
  static constexpr uint32_t kEnable = 1u;
  static constexpr unsigned kGroups = 4, kPlanes = 3;
  static constexpr uint32_t planeOffset(unsigned group, unsigned plane) { return 12 * group + 4 * plane; }

  IoMux();

  void write(uint32_t offset, uint32_t value) override;
  void reset() override;

  // Function number (0-7) that a pin (0-127) carries: the committed planes.
  unsigned function(unsigned pin) const;
  uint32_t committedPlane(unsigned group, unsigned plane) const { return committed_[group][plane]; }
  uint32_t pendingPlane(unsigned group, unsigned plane) const { return peek(planeOffset(group, plane)); }
  // Number of commit pulses seen.
  unsigned commits() const { return commits_; }

 private:
  using Planes = std::array<std::array<uint32_t, kPlanes>, kGroups>;
  Planes committed_{};
  unsigned commits_ = 0;
};

}  // namespace board
