// The console UART, a 16550-style block. Transmit only: every byte written to
// the data register while the divisor latch is closed is captured; the line
// status always reads "transmitter empty".
//
// Register words live in the register store; the data register, the two
// divisor latch bytes banked behind offsets 0 and 4 (LCR bit 7 open), and the
// status words behave.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "regfile.h"

namespace board {

class Uart : public RegisterFile {
 public:
  static constexpr uint32_t kBase = 0xe8005000;

  // Register offsets. With the divisor latch open, kRbrThr and kIer reach
  // its low and high byte instead. kIirFcr reads the interrupt
  // identification and takes the FIFO control on a write.
  static constexpr uint32_t kRbrThr = 0x00, kIer = 0x04, kIirFcr = 0x08, kLcr = 0x0c,
                            kMcr = 0x10, kLsr = 0x14, kMsr = 0x18, kScr = 0x1c;
  static constexpr uint32_t kLcrDivisorLatch = 0x80;
  static constexpr uint32_t kLsrTxIdle = 0x60;     // holding register and shifter empty
  static constexpr uint32_t kIirNonePending = 0x01;

  Uart();

  uint32_t read(uint32_t offset) override;
  void write(uint32_t offset, uint32_t value) override;
  void reset() override;

  const std::string& output() const { return output_; }
  void clearOutput() { output_.clear(); }
  // Called with each transmitted byte (boardsim streams them to stdout).
  void setSink(std::function<void(char)> sink) { sink_ = std::move(sink); }

  uint32_t divisor() const { return divisor_low_ | (divisor_high_ << 8); }
  uint32_t lineCtrl() const { return peek(kLcr); }
  uint32_t modemCtrl() const { return peek(kMcr); }

 private:
  bool latchOpen() const { return (peek(kLcr) & kLcrDivisorLatch) != 0; }

  std::string output_;
  std::function<void(char)> sink_;
  uint32_t divisor_low_ = 0, divisor_high_ = 0;  // banked behind kRbrThr and kIer
};

}  // namespace board
