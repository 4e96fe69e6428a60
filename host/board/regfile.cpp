/*
 * Stores one 32-bit word for every four bytes of offset, behind bounds-checked access that the
 * plain reads and writes share.
 */
#include "regfile.h"

namespace board {

RegisterFile::RegisterFile(std::string name, uint32_t base, uint32_t size,
                           std::map<uint32_t, uint32_t> reset_values)
    : Device(std::move(name), base, size), words_(size / 4, 0),
      reset_values_(std::move(reset_values)) {
  // Runs this class's version even when a derived object is being built.
  reset();
}

uint32_t RegisterFile::read(uint32_t offset) { return peek(offset); }

void RegisterFile::write(uint32_t offset, uint32_t value) { poke(offset, value); }

void RegisterFile::reset() {
  std::fill(words_.begin(), words_.end(), 0);
  for (const auto& [offset, value] : reset_values_) poke(offset, value);
}

// Offsets 0x74 to 0x77 share a word; beyond the end, reads give 0 and pokes are dropped.
uint32_t RegisterFile::peek(uint32_t offset) const {
  return offset / 4 < words_.size() ? words_[offset / 4] : 0;
}

void RegisterFile::poke(uint32_t offset, uint32_t value) {
  if (offset / 4 < words_.size()) words_[offset / 4] = value;
}

}  // namespace board
