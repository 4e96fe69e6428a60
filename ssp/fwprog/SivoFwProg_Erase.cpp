/*
 * Partition erase: every usable block of one partition, or of the whole
 * device, then the partition's table entry marked empty.
 *
 * The block range comes from the meta record on flash, which is what the
 * loader on the device will use, not from the layout in RAM.
 */
#include <string.h>

#include "SivoFwProg.h"
#include "SivoNandMgr.h"
#include "SivoNandPtb.h"
#include "SivoNonOS_Uart.h"
#include "SivoUtility.h"

extern "C" {

/* A range that the meta record gives must lie on the device before anything is erased. */
static int EraseRangeOnDevice(UINT32 StartBlk, UINT32 NumBlks, UINT32 TotalBlks)
{
    return NumBlks <= TotalBlks && StartBlk <= TotalBlks - NumBlks;
}

/* Clears one entry; for ids 0-9 the table writer stores it as an empty entry with a fresh magic. */
static int EraseResetEntry(int PartID)
{
    alignas(32) SIVO_NAND_PART_TABLE_s Ptb;

    if (SivoNonOS_NandGetPartTable(&Ptb) < 0)
        SivoNonOS_UartPrintf("Can't get ptb, erase it");

    memset(&Ptb.Part[PartID], 0xff, sizeof(Ptb.Part[PartID]));
    return SivoNonOS_NandSetPartTable(&Ptb);
}

int SivoFWPROG_EraseNandPart(int PartID)
{
    alignas(32) SIVO_NAND_PART_META_s Meta;
    const SIVO_NAND_DEV_s * const pDev = SivoRTSL_NandGetDev();

    if (pDev == NULL || PartID < 0 || PartID > SIVO_NAND_PARTITION_ALL)
        SivoUtility_FatalStop();

    SivoNonOS_UartPrintf("\r\nerase %s ...", SivoNAND_PartitionName[PartID]);

    int Rval = SivoNonOS_NandGetMeta(&Meta);

    if (Rval < 0)
        return Rval;

    const UINT32 TotalBlks = pDev->DevLogicInfo.TotalBlocks;
    UINT32 StartBlk = 0U;
    UINT32 NumBlks = TotalBlks;

    if (PartID != SIVO_NAND_PARTITION_ALL) {
        StartBlk = Meta.PartInfo[PartID].StartBlk;
        NumBlks = Meta.PartInfo[PartID].NumBlks;
        if (!EraseRangeOnDevice(StartBlk, NumBlks, TotalBlks)) {
            SivoNonOS_UartPrintf("\r\nGet meta failed");
            return -5;
        }
    }

    for (UINT32 Block = StartBlk; Block < StartBlk + NumBlks; Block++) {
        const int State = SivoNonOS_NandBbtIsBadBlock(Block);

        /* Factory markers must survive: such a block is never erased. */
        if ((State & SIVO_NAND_BLOCK_INITIAL_BAD) != 0) {
            SivoNonOS_NandOutputBadBlock(Block, State);
            Rval = State;
            continue;
        }

        Rval = SivoNonOS_NandErase(Block);
        if (Rval == SIVO_NAND_ERASE_FACTORY_BAD) {
            /* The table held it otherwise, but its factory markers say bad. */
            SivoNonOS_NandOutputBadBlock(Block, SIVO_NAND_BLOCK_INITIAL_BAD);
            Rval = SIVO_NAND_BLOCK_INITIAL_BAD;
        } else if (Rval < 0) {
            SivoNonOS_UartPrintf(" failed! <block %d>", Block);
        }
    }

    if (PartID != SIVO_NAND_PARTITION_ALL && Rval >= 0) {
        if (PartID == SIVO_NAND_PARTITION_TABLE) {
            /* The table itself was erased with its partition: nothing left to update. */
            Rval = 0;
        } else {
            Rval = EraseResetEntry(PartID);
            if (Rval < 0) {
                SivoNonOS_UartPrintf("Unable to update PTB!");
                return Rval;
            }
        }
    }

    if (Rval >= 0)
        SivoNonOS_UartPrintf("Done");
    return Rval;
}

}
