// One block of the vectored interrupt controller: 32 interrupts. The
// number-addressed registers take an interrupt number in bits 0-4 and set or
// clear that interrupt's enable, sense (level), both-edge or event (high or
// rising) bit; the model keeps those bits and each register also reads back
// its last word, except the enable register, which reads 0. Six priority
// words hold six 5-bit fields each; a new priority takes effect on a pulse of
// the re-prioritise bit, which the model counts.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "regfile.h"

namespace board {

class Vic : public RegisterFile {
 public:
  static constexpr std::array<uint32_t, 3> kBases = {0xe0003000, 0xe0010000, 0xe001c000};

  // Register offsets.
  static constexpr uint32_t kIntEnInt = 68, kSenseInt = 84, kSenseClrInt = 88, kBothEdgeInt = 92,
                            kBothEdgeClrInt = 96, kEvtInt = 100, kEvtClrInt = 104,
                            kRePrioritizeEn = 112, kPriority = 116;
  static constexpr unsigned kPriorityWords = 6;

  explicit Vic(unsigned block);

  uint32_t read(uint32_t offset) override;
  void write(uint32_t offset, uint32_t value) override;
  void reset() override;

  // Per interrupt number 0-31 of this block.
  bool enabled(unsigned n) const { return (enabled_ >> n) & 1u; }
  bool levelSense(unsigned n) const { return (sense_ >> n) & 1u; }
  bool bothEdges(unsigned n) const { return (both_edge_ >> n) & 1u; }
  bool highOrRising(unsigned n) const { return (event_ >> n) & 1u; }
  uint32_t priority(unsigned n) const { return (priorityWord(n / 6) >> (5 * (n % 6))) & 0x1fu; }
  uint32_t priorityWord(unsigned k) const { return peek(kPriority + 4 * k); }
  uint32_t enabledMask() const { return enabled_; }
  unsigned reprioritizePulses() const { return reprioritize_pulses_; }

 private:
  // The per-interrupt bits the number-addressed registers set and clear.
  uint32_t enabled_ = 0, sense_ = 0, both_edge_ = 0, event_ = 0;
  unsigned reprioritize_pulses_ = 0;
};

}  // namespace board
