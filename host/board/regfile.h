// A register file: every word reads back what was last written, from an
// optional table of reset values. It stands in for blocks that have no
// behaviour of their own worth modelling, and it is where every model keeps
// its register words: a model overrides read and write only for the
// registers that behave and leaves the rest to this store.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "device.h"

namespace board {

class RegisterFile : public Device {
 public:
  RegisterFile(std::string name, uint32_t base, uint32_t size = 0x1000,
               std::map<uint32_t, uint32_t> reset_values = {});

  uint32_t read(uint32_t offset) override;
  void write(uint32_t offset, uint32_t value) override;
  void reset() override;

  // The stored word, without any behaviour: for tests and for the models
  // built on this store.
  uint32_t peek(uint32_t offset) const;
  void poke(uint32_t offset, uint32_t value);

 private:
  std::vector<uint32_t> words_;
  std::map<uint32_t, uint32_t> reset_values_;
};

}  // namespace board
