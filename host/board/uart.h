// The console UART, a 16550-style block. Transmit only: every byte written to
// the data register while the divisor latch is closed is captured; the line
// status always reads "transmitter empty".
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "device.h"

namespace board {

class Uart : public Device {
 public:
  static constexpr uint32_t kBase = 0xe8005000;
  static constexpr uint32_t kLsrTxIdle = 0x60;  // holding register and shifter empty

  Uart();

  uint32_t read(uint32_t offset) override;
  void write(uint32_t offset, uint32_t value) override;
  void reset() override;

  const std::string& output() const { return output_; }
  void clearOutput() { output_.clear(); }
  // Called with each transmitted byte (boardsim streams them to stdout).
  void setSink(std::function<void(char)> sink) { sink_ = std::move(sink); }

  uint32_t divisor() const { return dll_ | (dlm_ << 8); }
  uint32_t lineCtrl() const { return lcr_; }
  uint32_t modemCtrl() const { return mcr_; }

 private:
  bool dlab() const { return (lcr_ & 0x80) != 0; }

  std::string output_;
  std::function<void(char)> sink_;
  uint32_t ier_ = 0, fcr_ = 0, lcr_ = 0, mcr_ = 0, dll_ = 0, dlm_ = 0, scr_ = 0;
};

}  // namespace board
