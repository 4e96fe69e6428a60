// A memory-mapped hardware block of the emulated board.
//
// The board routes every access inside [base, base + size) to the block's
// read and write handlers with the offset from its base. Accesses arrive as
// whole aligned 32-bit words; the board records any other width as a
// violation before it forwards the access.
//
// A block may sit behind a reset line (a soft-reset bit of the clock block,
// wired where the board is assembled). While the line holds it, the block's
// registers keep their reset values: the board hands writes to
// writeWhileHeld() instead of write(), and reads see the reset values.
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
  // Reset state of the block's registers: at power-on and on each edge of
  // its reset line.
  virtual void reset() {}

  // The reset line: entering and leaving reset both return the registers to
  // their reset values; a level that does not change leaves them alone.
  void holdInReset(bool held) {
    if (held == held_) return;
    held_ = held;
    reset();
  }
  bool heldInReset() const { return held_; }
  // Power-on: the line released and the registers at their reset values.
  void powerOn() {
    held_ = false;
    reset();
  }
  // A bus write, as the board delivers it.
  void busWrite(uint32_t offset, uint32_t value) {
    if (held_) {
      writeWhileHeld(offset, value);
    } else {
      write(offset, value);
    }
  }

  // Set by the board when the block is attached; gives models with a bus
  // master side (DMA) access to RAM.
  void attach(Board* board) { board_ = board; }

 protected:
  Board* board() const { return board_; }
  // A write that reached the block while its reset line held it: dropped, as
  // the real block drops it. A block whose dropped write is a driver slip
  // names it here.
  virtual void writeWhileHeld(uint32_t /*offset*/, uint32_t /*value*/) {}

 private:
  std::string name_;
  uint32_t base_;
  uint32_t size_;
  Board* board_ = nullptr;
  bool held_ = false;
};

}  // namespace board
