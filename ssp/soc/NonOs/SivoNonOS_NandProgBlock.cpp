/*
 * The image writer: a byte image written into a range of blocks, every page
 * read back and compared. Factory-bad blocks are skipped, also one that the
 * table held otherwise until its erase found its factory markers; every
 * other block is erased just before it is written, so a block that once
 * failed is tried again. A block that fails is marked and its share of the
 * image starts again from page 0 of the next usable block. Once the image is
 * complete the rest of the range is erased. Progress is reported after every
 * completed block.
 *
 * A reader skips a failed block only by what the flash says of it: its own
 * markers, or the bad block table the next bring-up loads. Which blocks took
 * the image's shares is recorded, and whether a reader finds them is judged
 * once every write of the run is done (SivoNonOS_NandNextBoot.cpp), since a
 * later table write may still change what that bring-up loads. A leftover
 * block that fails its erase after the image is complete is never read as
 * part of it.
 */
#include <string.h>

#include "SivoNandMgr.h"
#include "SivoNonOS_Uart.h"
#include "SivoUtility.h"
#include "SivoNonOS_NandMgrInt.h"

#define PROG_CHECK_BUF_SIZE     16384U
#define PROG_DONE_PERCENT       100

extern "C" {

/* The writer's own read-back buffer; a read into it is never bounced. */
alignas(32) static UINT8 CheckBuf[PROG_CHECK_BUF_SIZE];

/* Bytes done as a percentage; the divisor is RawSize / 100 as the callers know it.
 * An image under 100 bytes has no such divisor: a geometry whose block holds
 * fewer bytes would divide by zero, so it is scaled instead. */
static int ProgPercent(UINT32 Offset, UINT32 RawSize)
{
    const UINT32 Unit = RawSize / 100U;
    UINT32 Percent;

    if (Unit != 0U)
        Percent = Offset / Unit;
    else
        Percent = (UINT32)(((UINT64)Offset * 100U) / RawSize);
    return (Percent > (UINT32)PROG_DONE_PERCENT) ? PROG_DONE_PERCENT : (int)Percent;
}

static void ProgReport(SIVO_NAND_PROGRESS_f OutputProgress, int Percent, void *pArg)
{
    if (OutputProgress != NULL)
        (void)OutputProgress(Percent, pArg);
}

static void ProgMark(UINT32 Block)
{
    if (NandMarkBlock(Block) != 0)
        SivoNonOS_UartPrintf("\r\nmark bad block failed. <block %d>...", Block);
}

/*
 * One block's share from *pPos: 1 when the image ended in it, 0 when the
 * block is full, -1 when a page failed (the message is printed).
 */
static int ProgWriteBlock(UINT8 *pRaw, UINT32 RawSize, UINT32 Block, const SIVO_NAND_DEV_s *pDev,
                          UINT32 *pPos)
{
    const UINT32 MainSize = pDev->DevLogicInfo.MainSize;
    const UINT32 PagesPerBlock = pDev->DevLogicInfo.PagesPerBlock;
    UINT32 Pos = *pPos;

    for (UINT32 Page = 0; Page < PagesPerBlock; Page++) {
        if (SivoNonOS_NandProgram(Block, Page, 1U, pRaw + Pos, NULL, SIVO_NAND_AREA_MAIN_ECC) < 0) {
            SivoNonOS_UartPrintf("\r\nprogram failed. <block %d, page %d>", Block, Page);
            return -1;
        }
        if (SivoNonOS_NandRead(Block, Page, 1U, CheckBuf, NULL, SIVO_NAND_AREA_MAIN_ECC) < 0) {
            SivoNonOS_UartPrintf("\r\nread failed. <block %d, page %d>", Block, Page);
            return -1;
        }
        if (memcmp(pRaw + Pos, CheckBuf, MainSize) != 0) {
            SivoNonOS_UartPrintf("\r\ncheck failed. <block %d, page %d>", Block, Page);
            return -1;
        }
        Pos += MainSize;
        if (Pos >= RawSize) {
            *pPos = Pos;
            return 1;
        }
    }
    *pPos = Pos;
    return 0;
}

int SivoNonOS_NandProgBlock(UINT8 *pRaw, UINT32 RawSize, UINT32 StartBlk, UINT32 NumBlks,
                            SIVO_NAND_PROGRESS_f OutputProgress, void *pArg)
{
    const SIVO_NAND_DEV_s * const pDev = SivoRTSL_NandGetDev();
    const UINT32 End = StartBlk + NumBlks;
    UINT32 Offset = 0U;
    int FirmOK = 0;
    int RetVal = 0;

    if (pDev == NULL)
        SivoUtility_FatalStop();
    if (StartBlk >= End)
        return -1;
    if (pDev->DevLogicInfo.MainSize == 0U || pDev->DevLogicInfo.MainSize > PROG_CHECK_BUF_SIZE)
        SivoUtility_FatalStop();
    NandSharesBegin(StartBlk);

    for (UINT32 Block = StartBlk; Block < End; Block++) {
        const int State = SivoNonOS_NandBbtIsBadBlock(Block);

        if (State & SIVO_NAND_BLOCK_INITIAL_BAD) {
            SivoNonOS_NandOutputBadBlock(Block, State);
            RetVal = 0;
            continue;
        }

        RetVal = SivoNonOS_NandErase(Block);
        if (RetVal == NAND_ERR_FACTORY_BAD) {
            /* The table held it otherwise, but its factory markers say bad. */
            SivoNonOS_NandOutputBadBlock(Block, SIVO_NAND_BLOCK_INITIAL_BAD);
            RetVal = 0;
            continue;
        }
        if (RetVal < 0) {
            SivoNonOS_UartPrintf("\r\nerase failed. <block %d>", Block);
            ProgMark(Block);
            SivoNonOS_UartPrintf("\r\nTry next block...");
            continue;
        }
        if (FirmOK || pDev->DevLogicInfo.PagesPerBlock == 0U)
            continue;

        UINT32 Pos = Offset;
        const int Rc = ProgWriteBlock(pRaw, RawSize, Block, pDev, &Pos);
        if (Rc < 0) {
            ProgMark(Block);
            SivoNonOS_NandOutputBadBlock(Block, SivoNonOS_NandBbtIsBadBlock(Block));
            RetVal = 0;
            continue;
        }

        Offset = Pos;
        RetVal = 0;
        NandShareTaken(StartBlk, Block);
        if (Rc > 0) {
            FirmOK = 1;
            NandSharesComplete(StartBlk, Block);
            ProgReport(OutputProgress, PROG_DONE_PERCENT, pArg);
        } else {
            ProgReport(OutputProgress, ProgPercent(Offset, RawSize), pArg);
        }
    }

    if (!FirmOK || RetVal < 0)
        return -1;
    return RetVal;
}

}
