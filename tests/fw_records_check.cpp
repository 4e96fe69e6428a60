// Compiled (not run) by the target compiler for the RecordLayout check: the
// offsets the tests use for records with pointers must be the firmware's own.
#include "SivoFio.h"
#include "SivoMmu.h"
#include "SivoNand.h"
#include "SivoRTSL_Gpio.h"
#include "fw_records.h"

namespace fwlayout {

// Expands to a static_assert, so a moved field stops the compile with a message such as
// SIVO_NAND_DEV_s.Ctrl. The field may be a nested or indexed member, as Arg.Bank below.
#define SAME(off, rec, field) static_assert((off) == offsetof(rec, field), #rec "." #field)
// Catches what the offsets alone can miss, such as a field appended after the last one listed.
#define SIZE(bytes, rec) static_assert((bytes) == sizeof(rec), "sizeof " #rec)

SAME(kHostInFioCtrl, SIVO_RTSL_FIO_CTRL_s, NandHost);
// The transfer record follows the host directly: 8 + kHostBytes (464) = 472, so a host that grows
// moves it.
SAME(kTxInFioCtrl, SIVO_RTSL_FIO_CTRL_s, FlashTx);

SAME(kDevInfo, SIVO_NAND_DEV_s, pNandInfo);
SAME(kDevCtrl, SIVO_NAND_DEV_s, Ctrl);
SAME(kDevId, SIVO_NAND_DEV_s, ID);
SAME(kDevName, SIVO_NAND_DEV_s, Name);
SAME(kDevPresent, SIVO_NAND_DEV_s, Present);
SAME(kDevFormat, SIVO_NAND_DEV_s, Format);
SAME(kDevDsmDWAddr, SIVO_NAND_DEV_s, DsmDWAddr64);
SAME(kDevLogic, SIVO_NAND_DEV_s, DevLogicInfo);
SAME(kDevTiming, SIVO_NAND_DEV_s, Timing);
SAME(kDevEccBits, SIVO_NAND_DEV_s, EccBits);
SIZE(kDevBytes, SIVO_NAND_DEV_s);
// The name's length also fixes the next field: 12 + 128 = 140, which is kDevPresent.
static_assert(kDevNameBytes == SIVO_NAND_DEV_NAME_LEN, "device name field");

// LogicField counts 16-bit fields, not bytes, so each position is doubled: kPageSize is 5 and must
// lie at byte 10 of this record.
SAME(2 * kCap, SIVO_NAND_DEV_LOGIC_INFO_s, Cap);
SAME(2 * kPlaneMap, SIVO_NAND_DEV_LOGIC_INFO_s, PlaneMap);
SAME(2 * kIntlve, SIVO_NAND_DEV_LOGIC_INFO_s, Intlve);
SAME(2 * kMainSize, SIVO_NAND_DEV_LOGIC_INFO_s, MainSize);
SAME(2 * kSpareSize, SIVO_NAND_DEV_LOGIC_INFO_s, SpareSize);
SAME(2 * kPageSize, SIVO_NAND_DEV_LOGIC_INFO_s, PageSize);
SAME(2 * kSectorSize, SIVO_NAND_DEV_LOGIC_INFO_s, SectorSize);
SAME(2 * kPagesPerBlock, SIVO_NAND_DEV_LOGIC_INFO_s, PagesPerBlock);
SAME(2 * kSectorsPerPage, SIVO_NAND_DEV_LOGIC_INFO_s, SectorsPerPage);
SAME(2 * kSectorsPerBlock, SIVO_NAND_DEV_LOGIC_INFO_s, SectorsPerBlock);
SAME(2 * kBlocksPerPlane, SIVO_NAND_DEV_LOGIC_INFO_s, BlocksPerPlane);
SAME(2 * kTotalBlocks, SIVO_NAND_DEV_LOGIC_INFO_s, TotalBlocks);
SAME(2 * kTotalPlanes, SIVO_NAND_DEV_LOGIC_INFO_s, TotalPlanes);
SAME(2 * kTotalZones, SIVO_NAND_DEV_LOGIC_INFO_s, TotalZones);
// kLogicFields is one past the last field, 14, so the record must be 28 bytes.
SIZE(2 * kLogicFields, SIVO_NAND_DEV_LOGIC_INFO_s);
SIZE(4 * kTimingWords, SIVO_NAND_TIMING_s);

SAME(kHostDWriteMain, SIVO_NAND_HOST_s, pDWriteMain);
SAME(kHostDWriteSpare, SIVO_NAND_HOST_s, pDWriteSpare);
SIZE(kHostBytes, SIVO_NAND_HOST_s);

SAME(kTxFlashType, SIVO_FLASH_TX_s, FlashType);
SAME(kTxCmd, SIVO_FLASH_TX_s, Cmd);
// Offsets into the argument block count from the start of the whole transfer record, so they
// include the two words ahead of Arg.
SAME(kTxHost, SIVO_FLASH_TX_s, Arg.pNandHost);
SAME(kTxDev, SIVO_FLASH_TX_s, Arg.pNandDev);
SAME(kTxBank, SIVO_FLASH_TX_s, Arg.Bank);
SAME(kTxAddrHi, SIVO_FLASH_TX_s, Arg.AddrHi);
SAME(kTxAddr, SIVO_FLASH_TX_s, Arg.Addr);
SAME(kTxDest, SIVO_FLASH_TX_s, Arg.Dest);
SAME(kTxMain, SIVO_FLASH_TX_s, Arg.pMain);
SAME(kTxSpare, SIVO_FLASH_TX_s, Arg.pSpare);
SAME(kTxMainLen, SIVO_FLASH_TX_s, Arg.MainLen);
SAME(kTxSpareLen, SIVO_FLASH_TX_s, Arg.SpareLen);
SAME(kTxArea, SIVO_FLASH_TX_s, Arg.Area);
SAME(kTxDescXferId, SIVO_FLASH_TX_s, DescXferID);
SAME(kTxEccRpt, SIVO_FLASH_TX_s, EccRpt);
SAME(kTxFioDmaStatus, SIVO_FLASH_TX_s, FioDmaStatus);

SAME(kInfoName, SIVO_NAND_DEV_INFO_s, pDevName);
SAME(kInfoChipSize, SIVO_NAND_DEV_INFO_s, ChipSize);
SAME(kInfoPageSize, SIVO_NAND_DEV_INFO_s, PageSize);
SAME(kInfoSpareSize, SIVO_NAND_DEV_INFO_s, SpareSize);
SAME(kInfoIdCycles, SIVO_NAND_DEV_INFO_s, IdCycles);
SAME(kInfoEccBits, SIVO_NAND_DEV_INFO_s, EccBits);
// Timing enumerators are byte positions after kInfoTimings: tCS is 2, so its field must lie at 28
// + 2 = 30. A byte added ahead of tAR pushes it off 28 + 22 = 50.
SAME(kInfoTimings + tCLS, SIVO_NAND_DEV_INFO_s, tCLS);
SAME(kInfoTimings + tCS, SIVO_NAND_DEV_INFO_s, tCS);
SAME(kInfoTimings + tWB, SIVO_NAND_DEV_INFO_s, tWB);
SAME(kInfoTimings + tRP, SIVO_NAND_DEV_INFO_s, tRP);
SAME(kInfoTimings + tREH, SIVO_NAND_DEV_INFO_s, tREH);
SAME(kInfoTimings + tCEH, SIVO_NAND_DEV_INFO_s, tCEH);
SAME(kInfoTimings + tWHR, SIVO_NAND_DEV_INFO_s, tWHR);
SAME(kInfoTimings + tRHZ, SIVO_NAND_DEV_INFO_s, tRHZ);
SAME(kInfoTimings + tAR, SIVO_NAND_DEV_INFO_s, tAR);
SIZE(kInfoBytes, SIVO_NAND_DEV_INFO_s);

static_assert(kFioBufSpare == SIVO_FIO_BUF_SPARE_OFFSET, "bounce buffer spare area");
static_assert(kFioBufBytes == SIVO_FIO_BUF_SIZE, "bounce buffer size");

// The channel index is part of the offset, so 0 and 4 hold only while the flash DMA channel is the
// first entry.
SAME(kDmaChanStatus, SIVO_RTSL_DMA_CTRL_s, DmaChan[SIVO_DMA_CHANNEL_FDMA].Status);
SAME(kDmaChanSpareStatus, SIVO_RTSL_DMA_CTRL_s, DmaChan[SIVO_DMA_CHANNEL_FDMA].SpareStatus);

SAME(kGpioCtrlIntId, SIVO_RTSL_GPIO_CTRL_s, IntID);
SAME(kGpioCtrlIsr, SIVO_RTSL_GPIO_CTRL_s, pISR);
SAME(kGpioCtrlPinIsr, SIVO_RTSL_GPIO_CTRL_s, GPIO_IsrTable);
// This size is also the stride from one group to the next in SivoRTSL_GpioCtrl[]. The handler
// table takes the rest: 176 - 48 = 128 bytes, 32 pointers.
SIZE(kGpioCtrlBytes, SIVO_RTSL_GPIO_CTRL_s);

SAME(kMmuUserMapInfo, SIVO_MMU_USER_CTRL_s, pMemMapInfo);
// The count follows a 4-byte pointer at 4. With 8-byte pointers it could not stand at 8, so the
// check needs the target compiler.
SAME(kMmuUserNumRegion, SIVO_MMU_USER_CTRL_s, MemMapNumRegion);

}  // namespace fwlayout
