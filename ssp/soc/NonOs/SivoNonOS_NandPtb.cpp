/*
 * The partition table and the meta record in the partition-table partition.
 *
 * Both live in the table block, the first good block of partition 1: the
 * 4096-byte table from page 0, the 2048-byte meta record from byte 4096.
 * There is one copy of each. The table is written through the image writer,
 * which erases the whole partition around it, and every table write ends by
 * rewriting the meta record into the still-erased pages after the table.
 */
#include <string.h>

#include "SivoNandMgr.h"
#include "SivoNandPtb.h"
#include "SivoNonOS_NandPtbBlk.h"
#include "SivoNonOS_Uart.h"
#include "SivoUtility.h"
#include "SivoNonOS_NandMgrInt.h"

extern "C" {

#define NAND_PTB_PAGE_DATA_SIZE     0x4000U

/* The table's staging buffer: whole pages beyond the table go to the flash as zeros. */
alignas(32) static UINT8 PageData[NAND_PTB_PAGE_DATA_SIZE];

UINT32 NandPtbMainSize(void)
{
    const SIVO_NAND_DEV_s * const pDev = SivoRTSL_NandGetDev();

    if (pDev == NULL)
        SivoUtility_FatalStop();

    /* Both records must start on a page and fill whole pages. */
    const UINT32 MainSize = pDev->DevLogicInfo.MainSize;

    if (MainSize == 0U || (SIVO_NAND_META_SIZE % MainSize) != 0U)
        SivoUtility_FatalStop();
    return MainSize;
}

int NandPtbGetBlock(UINT32 *pBlock)
{
    const SIVO_NAND_DEV_s * const pDev = SivoRTSL_NandGetDev();

    if (pDev == NULL || pBlock == NULL)
        SivoUtility_FatalStop();

    const UINT32 TotalBlks = pDev->DevLogicInfo.TotalBlocks;
    const UINT32 StartBlk = SivoNAND_FwPartInfo.StartBlk[SIVO_NAND_PARTITION_TABLE];
    const UINT32 NumBlks = SivoNAND_FwPartInfo.NumBlks[SIVO_NAND_PARTITION_TABLE];

    /* The bad block table has no entry for a block past the device's end. */
    for (UINT32 i = 0U; i < NumBlks && StartBlk + i < TotalBlks; i++) {
        if (SivoNonOS_NandBbtIsBadBlock(StartBlk + i) == SIVO_NAND_BLOCK_GOOD) {
            *pBlock = StartBlk + i;
            return 0;
        }
    }
    return -1;
}

int SivoNonOS_NandGetPartTable(SIVO_NAND_PART_TABLE_s *pTable)
{
    UINT32 Block;

    if (pTable == NULL)
        SivoUtility_FatalStop();

    const UINT32 Pages = SIVO_NAND_PTB_SIZE / NandPtbMainSize();

    /* No other block is tried: the table has one copy. */
    if (NandPtbGetBlock(&Block) < 0 ||
        SivoNonOS_NandRead(Block, 0U, Pages, (UINT8 *)pTable, NULL, SIVO_NAND_AREA_MAIN_ECC) < 0) {
        SivoNonOS_UartPrintf("\r\nGet ptb failed");
        memset(pTable, 0xff, sizeof(*pTable));
        return -2;
    }
    return 0;
}

/* A record whose magic or CRC is wrong was never written, or not completely. */
static int NandMetaValid(SIVO_NAND_PART_META_s *pMeta)
{
    const UINT32 StoredCrc = pMeta->Crc32;

    if (pMeta->Magic != SIVO_NAND_META_MAGIC)
        return 0;

    /* The CRC was taken with its own field still 0. */
    pMeta->Crc32 = 0U;
    const UINT32 Crc = SivoUtility_Crc32(pMeta, SIVO_NAND_META_CRC_LEN);
    pMeta->Crc32 = StoredCrc;
    return Crc == StoredCrc;
}

int SivoNonOS_NandGetMeta(SIVO_NAND_PART_META_s *pMeta)
{
    UINT32 Block;

    if (pMeta == NULL)
        SivoUtility_FatalStop();

    const UINT32 MainSize = NandPtbMainSize();
    const UINT32 FirstPage = SIVO_NAND_META_OFFSET / MainSize;
    const UINT32 Pages = SIVO_NAND_META_SIZE / MainSize;

    /*
     * Callers take partition bounds from this record and erase them, so an
     * erased or damaged record is reported as unreadable.
     */
    if (NandPtbGetBlock(&Block) < 0 ||
        SivoNonOS_NandRead(Block, FirstPage, Pages, (UINT8 *)pMeta, NULL, SIVO_NAND_AREA_MAIN_ECC) < 0 ||
        !NandMetaValid(pMeta)) {
        SivoNonOS_UartPrintf("\r\nGet meta failed");
        memset(pMeta, 0xff, sizeof(*pMeta));
        return -5;
    }
    return 0;
}

void SivoNonOS_NandGetDevParam(SIVO_NAND_PART_TABLE_s *pTable)
{
    (void)pTable;
}

/* The parameter block and the firmware entries whose magic is wrong read as empty. */
static void NandPtbRepair(SIVO_NAND_PART_TABLE_s *pTable)
{
    if (pTable->Param.Magic != SIVO_NAND_PTB_MAGIC) {
        memset(&pTable->Param, 0, sizeof(pTable->Param));
        pTable->Param.Magic = SIVO_NAND_PTB_MAGIC;
    }

    for (int Id = 0; Id < SIVO_NAND_FIRST_MEDIA_PARTITION; Id++) {
        SIVO_NAND_PART_s * const pPart = &pTable->Part[Id];

        if (pPart->Magic != SIVO_NAND_PTB_MAGIC) {
            memset(pPart, 0, sizeof(*pPart));
            pPart->Magic = SIVO_NAND_PTB_MAGIC;
        }
    }
}

/*
 * The image writer reports a failure also when only a block after the table
 * failed its erase. Whether the table itself made it to the flash is read
 * back from the table block, into the unused part of the staging buffer;
 * whether a reader at the next start-up looks in that block is judged once
 * every write of the run is done.
 */
static int NandPtbOnFlash(const SIVO_NAND_PART_TABLE_s *pTable)
{
    UINT8 * const pCheck = &PageData[SIVO_NAND_PTB_SIZE];
    UINT32 Block;

    if (NandPtbGetBlock(&Block) < 0)
        return 0;

    memset(pCheck, 0, SIVO_NAND_PTB_SIZE);
    if (SivoNonOS_NandRead(Block, 0U, SIVO_NAND_PTB_SIZE / NandPtbMainSize(), pCheck, NULL,
                           SIVO_NAND_AREA_MAIN_ECC) < 0)
        return 0;
    return memcmp(pCheck, pTable, SIVO_NAND_PTB_SIZE) == 0;
}

int SivoNonOS_NandSetPartTable(SIVO_NAND_PART_TABLE_s *pTable)
{
    if (pTable == NULL)
        SivoUtility_FatalStop();

    (void)NandPtbMainSize();
    NandPtbRepair(pTable);

    memset(PageData, 0, sizeof(PageData));
    memcpy(PageData, pTable, SIVO_NAND_PTB_SIZE);

    const int Rval = SivoNonOS_NandProgBlock(PageData, SIVO_NAND_PTB_SIZE,
                                             SivoNAND_FwPartInfo.StartBlk[SIVO_NAND_PARTITION_TABLE],
                                             SivoNAND_FwPartInfo.NumBlks[SIVO_NAND_PARTITION_TABLE],
                                             NULL, NULL);

    /*
     * The erase of the table block took the meta record with it: unless the
     * table is not on the flash, the meta record must follow.
     */
    if (Rval < 0 && !NandPtbOnFlash(pTable)) {
        SivoNonOS_UartPrintf("\r\nSet ptb failed");
        return -3;
    }
    return SivoNonOS_NandSetMeta();
}

}
