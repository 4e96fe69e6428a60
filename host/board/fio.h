// The flash I/O controller (FIO) and the page transfers of the flash path.
//
// Software arms the flash DMA (fdma.h) with a main and a spare descriptor in
// RAM, sets the NAND controller's control word (nand_ctrl.h), writes the
// flash byte address into DmaAddr and then DmaCtrl with DmaEnable (bit 31).
// On that write the model performs the whole transfer at once, between the
// chip and RAM; the completion words are posted together once software has
// polled a done flag long enough (flash_completion.h):
//   - flash DMA main and spare channel statuses (done, byte count, errors),
//     with the engine's IrqStatus bit 0 following them;
//   - DmaStatus here (DmaDone bit 24 and the byte count; AddrError bit 25,
//     ReadError bit 26);
//   - EccRpt here (EccCorrected bit 31, EccFailed bit 30, EccRptBlock);
//   - the NAND controller's Status word and its command-done interrupt.
//
// The stream is split the way the split mode (DsmCtrl) cuts it for this chip:
// per 512-byte ECC sector, 512 main bytes to the main descriptor and the
// sector's 16-byte spare slot to the spare descriptor; over a whole page that
// is the 2048 main bytes in order and the 64 spare bytes in order.
//
// ECC follows FioCtrl's BchEnable (bit 6): a program stores the BCH parity in
// spare slot bytes 6-15, a read decodes each sector. EccRptBlock is the index
// of a sector within the transfer (page x 4 + sector): the first
// uncorrectable one, else the first corrected one.
//
// A request the hardware could not carry out breaks one of the rules of the
// table kRequestRules in fio.cpp; the first rule it breaks gives the reason
// the transfer records (Transfer::error). Some rules are the driver's to
// keep, and breaking one is also a violation: a main or spare buffer that is
// not 8-byte aligned (the flash DMA moves page data only to and from aligned
// memory, so the driver bounces any other buffer). Such a request still completes,
// with no data moved: AddrError in DmaStatus, AddrError in both channel
// statuses and the controller's failed flag in the NAND status. An injected
// DMA error completes the same way with ReadError and the main channel's
// BusError instead. So a waiting driver always wakes.
//
// Violations: a transfer while the I2S mode register still holds FDMA-burst
// or DMA-boot-select (the transfer still runs, so the run goes on and the
// violation is what a test sees); a transfer while the flash blocks are held
// in soft reset (nothing happens then, as on the real bus); a transfer
// started before the last operation was seen done, or over its uncleared
// status bits (NAND done flag, flash DMA channel statuses, DmaStatus,
// EccRpt): refused as well, completing at once like an inconsistent
// request, since the driver would read this transfer's results mixed with
// the last one's; a transfer that crosses a block boundary or moves more
// than 4 pages (it still runs); a program without WriteStatusUpdate (see
// nand_ctrl.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fdma.h"
#include "flash_completion.h"
#include "regfile.h"

namespace board {

class Board;
class I2s;
class NandCtrl;

class FlashIo : public RegisterFile {
 public:
  static constexpr uint32_t kBase = 0xe0001000;
  static constexpr uint32_t kSize = 0x100;  // the NAND controller follows at +0x100

  // Register offsets.
  static constexpr uint32_t kFioCtrl = 0x00, kFioStatus = 0x04, kDmaCtrl = 0x80,
                            kDmaAddr = 0x84, kDmaStatus = 0x8c, kDsmCtrl = 0xa0, kEccRpt = 0xa4;

  // FioCtrl bits.
  static constexpr uint32_t kRandomReadMode = 1u << 1, kEccEnable = 1u << 2,
                            kStopOnError = 1u << 3, kSpareReadEnable = 1u << 4,
                            kBch8Bits = 1u << 5, kBchEnable = 1u << 6;
  // DmaCtrl.
  static constexpr uint32_t kTxByteCountMask = 0x3FFFFF;
  // BusXfrSize and BurstBlockSize use the descriptors' bus data and block codes.
  static constexpr uint32_t kBusXfrShift = 22, kBusXfrMask = 3u << 22;
  static constexpr uint32_t kBurstShift = 24, kBurstMask = 0xFu << 24;
  static constexpr uint32_t kDmaReadMem = 1u << 30, kDmaEnable = 1u << 31;
  // DmaStatus.
  static constexpr uint32_t kXfrByteCountMask = 0x3FFFFF;
  static constexpr uint32_t kDmaDone = 1u << 24, kAddrError = 1u << 25, kReadError = 1u << 26;
  // EccRpt.
  static constexpr uint32_t kEccRptBlockMask = 0x7FFF;
  static constexpr uint32_t kEccFailed = 1u << 30, kEccCorrected = 1u << 31;
  // DsmCtrl: jump sizes are log2 of the bytes per sector in each area.
  static constexpr uint32_t kDsmEnable = 1u << 31;
  static constexpr uint32_t kSpareJumpMask = 0xF, kMainJumpShift = 4, kMainJumpMask = 0xF0;

  // The largest transfer the chip's page cache takes.
  static constexpr uint32_t kMaxPagesPerTransfer = 4;

  // Which transfers an injected DMA error hits.
  enum class DmaDirection { kAny, kRead, kProgram };
  struct DmaFault {
    uint32_t block, page;
    DmaDirection dir;
    bool once;
  };

  // One started transfer as the model saw it, and the words it posted.
  struct Transfer {
    uint32_t number = 0;          // 1 for the first transfer of the run
    bool program = false;         // DmaCtrl ReadMem: memory to flash
    bool split = false;           // DsmCtrl DsmEnable
    bool ecc = false;             // FioCtrl BchEnable
    uint64_t flashAddr = 0;       // AddressHi:DmaAddr
    uint32_t byteCount = 0;       // DmaCtrl TxByteCount
    uint32_t pages = 0;
    uint32_t mainDescAddr = 0, spareDescAddr = 0;
    DmaDescriptor mainDesc, spareDesc;
    bool mainDescInRam = false, spareDescInRam = false;
    std::string error;            // why the request was refused; empty if it ran
    bool dmaErrorInjected = false;
    // Completion words as posted, before software clears any of them.
    uint32_t dmaStatus = 0, eccRpt = 0, mainStatus = 0, spareStatus = 0, nandStatus = 0;
  };

  FlashIo();

  // The blocks a transfer involves; linked once where the board is assembled.
  void connect(NandCtrl* nand, FlashDma* fdma, I2s* i2s);
  // Completion of the flash path's operations, shared with the NAND
  // controller and the flash DMA.
  FlashCompletion& completion() { return completion_; }

  uint32_t read(uint32_t offset) override;
  void write(uint32_t offset, uint32_t value) override;
  void reset() override;

  // Fault: every transfer that covers (block, page) in the given direction
  // fails with a DMA error until the run ends, or only the first one.
  void injectDmaError(uint32_t block, uint32_t page, DmaDirection dir = DmaDirection::kAny,
                      bool once = false);
  void clearDmaErrors() { dma_errors_.clear(); }
  const std::vector<DmaFault>& dmaErrors() const { return dma_errors_; }

  uint32_t fioCtrl() const { return peek(kFioCtrl); }
  uint32_t dmaCtrl() const { return peek(kDmaCtrl); }
  uint32_t dmaAddr() const { return peek(kDmaAddr); }
  uint32_t dmaStatus() const { return peek(kDmaStatus); }
  uint32_t dsmCtrl() const { return peek(kDsmCtrl); }
  uint32_t eccReport() const { return peek(kEccRpt); }

  uint32_t transferCount() const { return transfers_; }
  const Transfer& lastTransfer() const { return last_; }

  // What the request rules look at.
  struct Request {
    const FlashIo& fio;
    const NandCtrl& nand;
    const FlashDma& fdma;
    const Board& board;
    const Transfer& t;
  };

 protected:
  void writeWhileHeld(uint32_t offset, uint32_t value) override;

 private:
  void startTransfer();
  // Names the status bits of the last operation still set; empty if none.
  std::string unclearedStatus() const;
  // Empty when the request can run; else the reason of the first rule it
  // breaks, with *violation set when that rule is one the driver must keep.
  std::string checkRequest(Transfer& t, bool* violation) const;
  void checkGeometry(const Transfer& t);
  bool readDescriptor(uint32_t addr, DmaDescriptor* d) const;
  bool takeDmaFault(const Transfer& t);
  void runPages(Transfer& t);
  void finish(const Transfer& t);

  NandCtrl* nand_ = nullptr;
  FlashDma* fdma_ = nullptr;
  I2s* i2s_ = nullptr;
  FlashCompletion completion_;
  std::vector<DmaFault> dma_errors_;
  uint32_t transfers_ = 0;
  Transfer last_;
};

}  // namespace board
