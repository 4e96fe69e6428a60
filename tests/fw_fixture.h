// A board with the real firmware image loaded and booted to main, for tests
// that call firmware functions by symbol.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "board.h"
#include "uart.h"

namespace fwtest {

inline std::unique_ptr<board::Board> loadFirmware() {
  auto b = std::make_unique<board::Board>();
  std::string err;
  if (!b->loadImage(FWPROG_ELF, &err)) ADD_FAILURE() << err;
  return b;
}

class FirmwareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board_ = loadFirmware();
    const board::RunResult boot = board_->bootToMain();
    ASSERT_TRUE(boot.finished()) << boot.describe();
  }

  void TearDown() override {
    if (expect_no_violations_) {
      EXPECT_TRUE(board_->violations().empty()) << violationText();
    }
  }

  std::string violationText() const {
    std::string s;
    for (const auto& v : board_->violations()) s += v + "\n";
    return s;
  }

  // Calls a firmware function that must return normally; gives its r0.
  uint32_t call(const std::string& fn, const std::vector<uint32_t>& args = {}) {
    const board::Board::Call c = board_->call(fn, args);
    EXPECT_TRUE(c.ok()) << fn << ": " << c.run.describe();
    return c.r0;
  }

  board::Board& b() { return *board_; }

  std::unique_ptr<board::Board> board_;
  bool expect_no_violations_ = true;
};

}  // namespace fwtest
