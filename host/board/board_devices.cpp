// The blocks of the board, each at its address, and the wires between them:
// the clock block's soft-reset lines and the flash path's peers.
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
  auto rct = std::make_unique<ClockResetBlock>();
  auto fio = std::make_unique<FlashIo>();
  auto nand = std::make_unique<NandCtrl>();
  auto fdma = std::make_unique<FlashDma>();
  auto i2s = std::make_unique<I2s>();

  // The flash path works as one engine: the flash I/O starts a transfer on
  // the NAND controller and the flash DMA, and the three share its
  // completion.
  fio->connect(nand.get(), fdma.get(), i2s.get());
  nand->connect(fio.get(), &fio->completion());
  fdma->connect(&fio->completion());
  fio->completion().attach(this);
  // FlashReset and FioReset1 each hold all three flash blocks.
  for (Device* block : {static_cast<Device*>(fio.get()), static_cast<Device*>(nand.get()),
                        static_cast<Device*>(fdma.get())}) {
    rct->wireResetLine(ClockResetBlock::kFlashReset | ClockResetBlock::kFioReset1, block);
  }
  flash_io_ = fio.get();
  nand_ctrl_ = nand.get();

  auto uart = std::make_unique<Uart>();
  uart_ = uart.get();
  addDevice(std::move(uart));
  addDevice(std::move(rct));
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
}

Uart& Board::uart() const { return *uart_; }

void Board::setFlashCompletionPolls(unsigned k) { flash_io_->completion().setPolls(k); }

unsigned Board::flashCompletionPolls() const { return flash_io_->completion().polls(); }

FlashIo& Board::flashIo() const { return *flash_io_; }

NandCtrl& Board::nandCtrl() const { return *nand_ctrl_; }

NandChip& Board::nandChip() const { return nand_ctrl_->chip(); }

}  // namespace board
