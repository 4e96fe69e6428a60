// Where the tests find things: the firmware's records and the board's
// register blocks.
//
// Records come from the firmware: offsetof() on its headers for records
// without pointers, fw_records.h (checked against the target compiler) for
// those with pointers. Register addresses come from the board models, which
// stand for the hardware, never from the firmware's own register headers: a
// test that took both sides from the firmware could not see a wrong offset.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "SivoFwProg.h"
#include "SivoImgHeader.h"
#include "SivoMmu.h"
#include "SivoPll.h"
#include "fdma.h"
#include "fio.h"
#include "fw_records.h"
#include "gpio.h"
#include "i2s.h"
#include "iomux.h"
#include "l2cc.h"
#include "nand_ctrl.h"
#include "rct.h"
#include "rtc_pwc.h"
#include "uart.h"
#include "vic.h"

namespace fwlayout {

// ---- records without pointers, from the firmware's headers ----

// SivoClkDomainCtrl.PllOutClkFreq[SIVO_PLL_CORE]: what the NAND timing reads.
constexpr uint32_t kCorePllOut = offsetof(SIVO_CLK_DOMAIN_CTRL_s, PllOutClkFreq) + 4 * SIVO_PLL_CORE;
// SivoMmuUserCtrl's rows.
constexpr uint32_t kMapRowBytes = sizeof(SIVO_MMU_MAP_INFO_s);

// ---- register blocks, from the models ----

using board::ClockResetBlock;
using board::FlashDma;
using board::FlashIo;
using board::Gpio;
using board::I2s;
using board::IoMux;
using board::L2cc;
using board::NandCtrl;
using board::RtcPwc;
using board::Uart;
using board::Vic;

constexpr uint32_t kFio = FlashIo::kBase, kNand = NandCtrl::kBase, kFdma = FlashDma::kBase,
                   kFifo = FlashDma::kFifoBase, kI2s = I2s::kBase, kRct = ClockResetBlock::kBase,
                   kUart = Uart::kBase, kIomux = IoMux::kBase, kL2cc = L2cc::kBase;
constexpr std::array<uint32_t, 4> kGpioBase = Gpio::kBases;
constexpr std::array<uint32_t, 3> kVicBase = Vic::kBases;

// The flash path.
constexpr uint32_t kFioCtrl = kFio + FlashIo::kFioCtrl, kFioDmaCtrl = kFio + FlashIo::kDmaCtrl,
                   kFioDmaAddr = kFio + FlashIo::kDmaAddr, kFioDmaStatus = kFio + FlashIo::kDmaStatus,
                   kFioDsmCtrl = kFio + FlashIo::kDsmCtrl, kFioEccRpt = kFio + FlashIo::kEccRpt;
constexpr uint32_t kNandCtrl = kNand + NandCtrl::kCtrl, kNandCmd = kNand + NandCtrl::kCommand,
                   kNandTiming0 = kNand + NandCtrl::kTiming0, kNandStatus = kNand + NandCtrl::kStatus,
                   kNandId = kNand + NandCtrl::kId, kNandInt = kNand + NandCtrl::kInterrupt,
                   kNandExtCtrl = kNand + NandCtrl::kExtCtrl, kNandId5 = kNand + NandCtrl::kId5;
constexpr uint32_t kFdmaSpareStatus = kFdma + FlashDma::kSpareStatus,
                   kFdmaSpareDesc = kFdma + FlashDma::kSpareDesc, kFdmaMainCtrl = kFdma + FlashDma::kMainCtrl,
                   kFdmaMainStatus = kFdma + FlashDma::kMainStatus, kFdmaMainDesc = kFdma + FlashDma::kMainDesc,
                   kFdmaDsmCtrl = kFdma + FlashDma::kDsmCtrl, kFdmaIrqStatus = kFdma + FlashDma::kIrqStatus;
constexpr uint32_t kI2sMode = kI2s + I2s::kBitmuxMode24;
constexpr uint32_t kSoftReset1 = kRct + ClockResetBlock::kSoftReset1;

// A flash DMA descriptor in RAM, as the engine reads it.
constexpr uint32_t kDescSrc = offsetof(board::DmaDescriptor, src),
                   kDescDest = offsetof(board::DmaDescriptor, dest),
                   kDescNext = offsetof(board::DmaDescriptor, next),
                   kDescReport = offsetof(board::DmaDescriptor, status),
                   kDescSize = offsetof(board::DmaDescriptor, size),
                   kDescCtrl = offsetof(board::DmaDescriptor, ctrl),
                   kDescBytes = board::DmaDescriptor::kBytes;

// Pins: multiplexer planes and commit, GPIO registers, pulls in the RTC block.
constexpr uint32_t kIomuxCommit = kIomux + IoMux::kCtrl;
constexpr uint32_t iomuxPlane(unsigned group, unsigned plane) {
  return kIomux + IoMux::planeOffset(group, plane);
}
constexpr uint32_t gpioReg(unsigned group, uint32_t offset) { return kGpioBase[group] + offset; }
constexpr uint32_t kRtcPullEnable = RtcPwc::kPage + RtcPwc::kPullEnable,
                   kRtcPullDirection = RtcPwc::kPage + RtcPwc::kPullDirection;

// The console UART's registers, as offsets in its block.
constexpr uint32_t kUartIntEnable = Uart::kIer, kUartLineCtrl = Uart::kLcr, kUartModemCtrl = Uart::kMcr;

// Clock-block registers whose offsets the model keeps to itself so far; here
// once until it publishes them.
constexpr uint32_t kRctUartDivider = 0x38;        // UART clock divider
constexpr uint32_t kRctAudioExtClkCtrl = 0x0a8;   // the audio clock comes from outside
constexpr uint32_t kRctHdmiRefClkCtrl = 0x0ac;    // the HDMI PLL's reference is external
constexpr uint32_t kRctVoutTvRefClkCtrl1 = 0x0b8; // the TV clock's external source
constexpr uint32_t kRctVoutLcdUseTvClk = 0x1d4;   // the LCD runs on the TV clock
constexpr uint32_t kRctDriveStrength = 0x314;     // DS0, DS1 per pin group, 8 bytes a group

}  // namespace fwlayout
