// A board for tests that drive its models from the host, and the check every
// test ends with: the board saw nothing that software must not do.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "board.h"

namespace fwtest {

inline std::string violationText(const board::Board& b) {
  std::string s;
  for (const auto& v : b.violations()) s += v + "\n";
  return s;
}

// A failure that lists every violation the board recorded.
inline void expectNoViolations(const board::Board& b) {
  EXPECT_TRUE(b.violations().empty()) << violationText(b);
}

class BoardTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (expect_no_violations_) expectNoViolations(*board_);
  }

  board::Board& b() { return *board_; }

  std::unique_ptr<board::Board> board_ = std::make_unique<board::Board>();
  // Cleared by a test that provokes a violation and checks the list itself.
  bool expect_no_violations_ = true;
};

}  // namespace fwtest
