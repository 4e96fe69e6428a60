// Offsets of the firmware records that hold pointers, as the 32-bit target
// lays them out. Such records cannot be compiled on the 64-bit host (the
// firmware headers' own size checks would fail there), so their offsets stand
// here once. RecordLayout compiles this file with the target compiler against
// the firmware's definitions (fw_records_check.cpp): a field that moves fails
// that check, instead of a test quietly reading the wrong word.
//
// Records without pointers are not listed: tests take offsetof() from the
// firmware headers (SivoPll.h, SivoImgHeader.h, SivoFwProg.h, SivoNandPtb.h,
// SivoMmu.h's map row) directly.
#pragma once

#include <cstdint>

namespace fwlayout {

// g_SivoRTSL_FioCtrl (SIVO_RTSL_FIO_CTRL_s): the NAND host, then the transfer record.
constexpr uint32_t kHostInFioCtrl = 8, kTxInFioCtrl = 472;

// SIVO_NAND_DEV_s, the device object (the host's first member).
constexpr uint32_t kDevInfo = 0, kDevCtrl = 4, kDevId = 8, kDevName = 12, kDevPresent = 140,
                   kDevFormat = 144, kDevDsmDWAddr = 160, kDevLogic = 168, kDevTiming = 416,
                   kDevEccBits = 440, kDevBytes = 448;
constexpr uint32_t kDevNameBytes = 128;

// SIVO_NAND_DEV_LOGIC_INFO_s at kDevLogic: 16-bit fields, in this order.
enum LogicField { kCap, kPlaneMap, kIntlve, kMainSize, kSpareSize, kPageSize, kSectorSize,
                  kPagesPerBlock, kSectorsPerPage, kSectorsPerBlock, kBlocksPerPlane,
                  kTotalBlocks, kTotalPlanes, kTotalZones, kLogicFields };

// SIVO_NAND_TIMING_s at kDevTiming: Tim0 to Tim5, one word each.
constexpr uint32_t kTimingWords = 6;

// SIVO_NAND_HOST_s: the device, LastCmd, the dummy-write buffers.
constexpr uint32_t kHostDWriteMain = 452, kHostDWriteSpare = 456, kHostBytes = 464;

// SIVO_FLASH_TX_s, with its argument block (SIVO_FLASH_TX_ARG_s) from kTxHost to kTxArea.
constexpr uint32_t kTxFlashType = 0, kTxCmd = 4, kTxHost = 8, kTxDev = 12, kTxBank = 16,
                   kTxAddrHi = 20, kTxAddr = 24, kTxDest = 28, kTxMain = 32, kTxSpare = 36,
                   kTxMainLen = 40, kTxSpareLen = 44, kTxArea = 48, kTxDescXferId = 52,
                   kTxEccRpt = 56, kTxFioDmaStatus = 60;

// SIVO_NAND_DEV_INFO_s, the device record (SivoNAND_DevInfo is the linked one).
constexpr uint32_t kInfoName = 0, kInfoChipSize = 4, kInfoPageSize = 6, kInfoSpareSize = 8,
                   kInfoIdCycles = 20, kInfoEccBits = 21, kInfoTimings = 28, kInfoBytes = 52;
// Timing bytes from kInfoTimings, in record order.
enum Timing { tCLS, tALS, tCS, tDS, tCLH, tALH, tCH, tDH, tWP, tWH, tWB, tRR, tRP, tREH, tRB,
              tCEH, tREA, tCLR, tWHR, tIR, tWW, tRHZ, tAR, kTimings };

// g_FioBuf, the bounce buffer: the main scratch area, then the spare one.
constexpr uint32_t kFioBufSpare = 0x20000, kFioBufBytes = 0x80000;

// SivoRTSL_DmaCtrl (SIVO_RTSL_DMA_CTRL_s): the flash DMA channel's latched words.
constexpr uint32_t kDmaChanStatus = 0, kDmaChanSpareStatus = 4;

// SivoRTSL_GpioCtrl[] (SIVO_RTSL_GPIO_CTRL_s): the group's ten set-up words,
// IntID, the group handler, one handler per pin.
constexpr uint32_t kGpioCtrlBytes = 176, kGpioCtrlIntId = 40, kGpioCtrlIsr = 44,
                   kGpioCtrlPinIsr = 48;

// SivoMmuUserCtrl (SIVO_MMU_USER_CTRL_s): the user rows and their count.
constexpr uint32_t kMmuUserMapInfo = 4, kMmuUserNumRegion = 8;

}  // namespace fwlayout
