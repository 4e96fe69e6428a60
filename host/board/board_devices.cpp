// The blocks of the board, each at its address. A block without a model of
// its own is a plain register file until its model lands.
#include "board.h"
#include "rct.h"
#include "fdma.h"
#include "fio.h"
#include "i2s.h"
#include "nand_ctrl.h"
#include "regfile.h"
#include "uart.h"

namespace board {

void Board::installDevices() {
  addDevice(std::make_unique<Uart>());
  addDevice(std::make_unique<ClockResetBlock>());
  addDevice(std::make_unique<RegisterFile>("gpio0", 0xe8009000));
  addDevice(std::make_unique<RegisterFile>("gpio1", 0xe800a000));
  addDevice(std::make_unique<RegisterFile>("gpio2", 0xe800e000));
  addDevice(std::make_unique<RegisterFile>("gpio3", 0xe8010000));
  addDevice(std::make_unique<RegisterFile>("iomux", 0xe8016000));
  addDevice(std::make_unique<RegisterFile>("rtc_pwc", 0xe8015000));
  addDevice(std::make_unique<RegisterFile>("vic0", 0xe0003000));
  addDevice(std::make_unique<RegisterFile>("vic1", 0xe0010000));
  addDevice(std::make_unique<RegisterFile>("vic2", 0xe001c000));
  addDevice(std::make_unique<RegisterFile>("l2cc", 0xf0002000));
  addDevice(std::make_unique<FlashIo>());
  addDevice(std::make_unique<NandCtrl>());
  addDevice(std::make_unique<FlashDma>());
  addDevice(std::make_unique<I2s>());
  addSoftResetListener([this](uint32_t offset, uint32_t value) { flashSoftResetWritten(*this, offset, value); });
}

}  // namespace board
