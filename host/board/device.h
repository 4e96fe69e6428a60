// A memory-mapped hardware block of the emulated board.
//
// The board routes every access inside [base, base + size) to the block's
// read and write handlers with the offset from its base. Accesses arrive as
// whole aligned 32-bit words; the board records any other width as a
// violation before it forwards the access.
#pragma once

#include <cstdint>
#include <string>

namespace board {

class Board;

class Device {
 public:
  Device(std::string name, uint32_t base, uint32_t size)
      : name_(std::move(name)), base_(base), size_(size) {}
  virtual ~Device() = default;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  const std::string& name() const { return name_; }
  uint32_t base() const { return base_; }
  uint32_t size() const { return size_; }

  virtual uint32_t read(uint32_t offset) = 0;
  virtual void write(uint32_t offset, uint32_t value) = 0;
  // Power-on state of the block's registers.
  virtual void reset() {}

  // Set by the board when the block is attached; gives models with a bus
  // master side (DMA) access to RAM.
  void attach(Board* board) { board_ = board; }

 protected:
  Board* board() const { return board_; }

 private:
  std::string name_;
  uint32_t base_;
  uint32_t size_;
  Board* board_ = nullptr;
};

}  // namespace board
