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
#include <map>
#include <string>

#include "device.h"

namespace board {

class Vic : public Device {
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
  bool enabled(unsigned n) const { return (state_.enabled >> n) & 1u; }
  bool levelSense(unsigned n) const { return (state_.sense >> n) & 1u; }
  bool bothEdges(unsigned n) const { return (state_.both_edge >> n) & 1u; }
  bool highOrRising(unsigned n) const { return (state_.event >> n) & 1u; }
  uint32_t priority(unsigned n) const { return (priorityWord(n / 6) >> (5 * (n % 6))) & 0x1fu; }
  uint32_t priorityWord(unsigned k) const { return state_.words.count(kPriority + 4 * k) ? state_.words.at(kPriority + 4 * k) : 0; }
  uint32_t enabledMask() const { return state_.enabled; }
  unsigned reprioritizePulses() const { return state_.reprioritize_pulses; }

 private:
  struct State {
    uint32_t enabled = 0, sense = 0, both_edge = 0, event = 0;
    unsigned reprioritize_pulses = 0;
    std::map<uint32_t, uint32_t> words;  // read-back words
  };
  State state_;
};

}  // namespace board
