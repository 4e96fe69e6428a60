// The blocks of the board, each at its address.
#include "board.h"
#include "fdma.h"
#include "fio.h"
#include "gpio.h"
#include "i2s.h"
#include "iomux.h"
#include "l2cc.h"
#include "nand_ctrl.h"
#include "rct.h"
#include "rtc_pwc.h"
#include "uart.h"
#include "vic.h"

namespace board {

void Board::installDevices() {
  addDevice(std::make_unique<Uart>());
  addDevice(std::make_unique<ClockResetBlock>());
  addDevice(std::make_unique<Gpio>(0));
  addDevice(std::make_unique<Gpio>(1));
  addDevice(std::make_unique<Gpio>(2));
  addDevice(std::make_unique<Gpio>(3));
  addDevice(std::make_unique<IoMux>());
  addDevice(std::make_unique<RtcPwc>());
  addDevice(std::make_unique<Vic>(0));
  addDevice(std::make_unique<Vic>(1));
  addDevice(std::make_unique<Vic>(2));
  addDevice(std::make_unique<L2cc>());
  addDevice(std::make_unique<FlashIo>());
  addDevice(std::make_unique<NandCtrl>());
  addDevice(std::make_unique<FlashDma>());
  addDevice(std::make_unique<I2s>());
  addSoftResetListener([this](uint32_t offset, uint32_t value) { flashSoftResetWritten(*this, offset, value); });
}

}  // namespace board
