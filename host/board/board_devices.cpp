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
  auto fio = std::make_unique<FlashIo>();
  auto nand = std::make_unique<NandCtrl>();
  auto fdma = std::make_unique<FlashDma>();
  auto i2s = std::make_unique<I2s>();
  flash_io_ = fio.get();
  nand_chip_ = &nand->chip();
  nand->connect(fio.get(), &fio->completion());
  fdma->connect(&fio->completion());
  fio->connect(nand.get(), fdma.get(), i2s.get());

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
  addDevice(std::move(fio));
  addDevice(std::move(nand));
  addDevice(std::move(fdma));
  addDevice(std::move(i2s));
  flash_io_->completion().attach(this);
  addSoftResetListener([this](uint32_t offset, uint32_t value) { flashSoftResetWritten(*this, offset, value); });
}

void Board::setFlashCompletionPolls(unsigned k) { flash_io_->completion().setPolls(k); }

unsigned Board::flashCompletionPolls() const { return flash_io_->completion().polls(); }

NandChip& Board::nandChip() const { return *nand_chip_; }

}  // namespace board
