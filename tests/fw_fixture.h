// The real firmware image and the host programs as the build left them: a
// board with the image loaded (and booted to main, for tests that call
// firmware functions by symbol), and the programs run as commands.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board.h"
#include "board_fixture.h"
#include "host_util.h"
#include "uart.h"

namespace fwtest {

inline std::unique_ptr<board::Board> loadFirmware() {
  auto b = std::make_unique<board::Board>();
  std::string err;
  if (!b->loadImage(FWPROG_ELF, &err)) ADD_FAILURE() << err;
  return b;
}

// The image loaded, nothing run yet.
class ImageTest : public BoardTest {
 protected:
  void SetUp() override { board_ = loadFirmware(); }
};

// The image run through start-up to the first instruction of main.
class FirmwareTest : public BoardTest {
 protected:
  void SetUp() override {
    board_ = loadFirmware();
    const board::RunResult boot = board_->bootToMain();
    ASSERT_TRUE(boot.finished()) << boot.describe();
  }

  // Calls a firmware function that must return normally; gives its r0.
  uint32_t call(const std::string& fn, const std::vector<uint32_t>& args = {}) {
    const board::Board::Call c = board_->call(fn, args);
    EXPECT_TRUE(c.ok()) << fn << ": " << c.run.describe();
    return c.r0;
  }
};

// A host program of the build (mkfwimg, boardsim).
inline std::string toolPath(const std::string& name) { return std::string(FWPROG_BIN_DIR) + "/" + name; }

// Runs a host program with a shell argument string (redirections included).
inline Exec runTool(const std::string& name, const std::string& args) {
  return runCommand(toolPath(name) + " " + args);
}

// boardsim with its options; the image path is the caller's to give
// (FWPROG_BIN for the real image).
inline Exec runBoardsim(const std::string& args) { return runTool("boardsim", args); }

}  // namespace fwtest
