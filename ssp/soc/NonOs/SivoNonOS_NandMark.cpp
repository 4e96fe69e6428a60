/*
 * Marking a block that failed in use: 0x00 in the marker byte of the spares
 * of pages 2 and 3 (pages 0 and 1 carry the factory markers, which this
 * system never writes), and the block recorded as late-developed bad in the
 * bad block table.
 *
 * The block goes into the RAM table before anything is written, so a marker
 * program or a table write that fails cannot leave it unrecorded in RAM; the
 * first error is the result.
 *
 * Every program of the same page without an erase between counts against the
 * chip's limit of partial programs, and a block whose erase keeps failing is
 * marked at every attempt. So the markers are read raw first and programmed
 * only when they are not in place (this also holds the limit across runs),
 * and a block whose marker program failed is not programmed again until it
 * erases clean: one bit a block, for every block the table can hold, set by
 * the failure and cleared by the clean erase (SivoNonOS_NandErase), after
 * which the chip's limit starts afresh and the markers are tried again.
 * Without its markers the marking fails, as it did the first time. A raw
 * read that finds the markers clears the bit too (a program that failed on
 * its second page has written the first).
 *
 * So the bit also tells that a failed block carries no markers, and only a
 * table copy on flash can keep a reader off it.
 *
 * The marker program can itself fail and ask for the same block to be marked
 * again: such a nested marking only records the block, and the outer one
 * finishes the work, so a block that keeps failing ends in a negative result
 * instead of endless nesting.
 */
#include <string.h>

#include "SivoNandMgr.h"
#include "SivoNonOS_Uart.h"
#include "SivoUtility.h"
#include "SivoNonOS_NandMgrInt.h"

#define NAND_MARK_FIRST_PAGE    2U
#define NAND_MARK_PAGES         2U
#define NAND_MARK_BUF_SIZE      256U
#define NAND_MARK_MAX_NESTING   4U      /* a marking inside a table write inside a marking */
#define NAND_MARK_MAX_BLOCKS    (SIVO_NAND_BBT_SIZE * 4U)       /* the most blocks the table holds */

extern "C" {

/* Blocks whose marking is running, outermost first. */
static UINT32 NandMarkActive[NAND_MARK_MAX_NESTING];
static UINT32 NandMarkDepth;

/* One bit a block: its marker program failed and it has not erased clean since. */
static UINT32 NandMarkFailed[NAND_MARK_MAX_BLOCKS / 32U];

/* Offset of the marker byte in the first page's spare; 0 for a spare size without one. */
static UINT32 NandMarkerOffset(UINT32 SpareSize, UINT32 *pOffset)
{
    switch (SpareSize) {
    case 64U:
    case 128U:
        *pOffset = 0U;
        return 1U;
    case 16U:
        *pOffset = 5U;
        return 1U;
    default:
        return 0U;
    }
}

static int NandMarkRunning(UINT32 Block)
{
    for (UINT32 i = 0; i < NandMarkDepth; i++) {
        if (NandMarkActive[i] == Block)
            return 1;
    }
    return NandMarkDepth >= NAND_MARK_MAX_NESTING;
}

/*
 * Whether the markers are in place, read raw (a raw read marks nothing): 1
 * when either already judges the block late-developed bad, 0 when neither
 * does, -1 when the spares cannot be read.
 */
static int NandMarkersInPlace(UINT32 Block, UINT32 SpareSize, UINT32 Marker, UINT8 *pBuf)
{
    if (SivoNonOS_NandRead(Block, NAND_MARK_FIRST_PAGE, NAND_MARK_PAGES, NULL, pBuf,
                           SIVO_NAND_AREA_SPARE_RAW) < 0)
        return -1;
    return pBuf[Marker] != 0xffU || pBuf[SpareSize + Marker] != 0xffU;
}

static UINT32 NandMarkFailedBit(UINT32 Block)
{
    if (Block >= NAND_MARK_MAX_BLOCKS)
        SivoUtility_FatalStop();
    return 1U << (Block % 32U);
}

int NandMarkersMissing(UINT32 Block)
{
    return (NandMarkFailed[Block / 32U] & NandMarkFailedBit(Block)) != 0U;
}

static void NandMarkNoteFailed(UINT32 Block)
{
    NandMarkFailed[Block / 32U] |= NandMarkFailedBit(Block);
}

void NandMarkForgetFailed(UINT32 Block)
{
    NandMarkFailed[Block / 32U] &= ~NandMarkFailedBit(Block);
}

static int NandMarkResult(UINT32 Block)
{
    return (SivoNonOS_NandBbtIsBadBlock(Block) == SIVO_NAND_BLOCK_LATE_BAD) ? 0 : -1;
}

int NandMarkBlock(UINT32 Block)
{
    SIVO_NAND_HOST_s * const pHost = SivoRTSL_NandGetHost();
    UINT32 Marker;

    if (pHost == NULL)
        SivoUtility_FatalStop();

    const UINT32 SpareSize = pHost->Device.DevLogicInfo.SpareSize;
    if (!NandMarkerOffset(SpareSize, &Marker)) {
        SivoNonOS_UartPrintf("Unknown spare size, treat this block as bad block");
        return -1;
    }

    NandBbtRecordLate(Block);
    if (NandMarkRunning(Block))
        return NandMarkResult(Block);

    alignas(32) UINT8 MarkBuf[NAND_MARK_BUF_SIZE];
    int Err = 0;

    NandMarkActive[NandMarkDepth++] = Block;

    if (NandMarkersInPlace(Block, SpareSize, Marker, MarkBuf) > 0) {
        /* Also after a failed program: the transfer can fail past the first marker page. */
        NandMarkForgetFailed(Block);
    } else if (NandMarkersMissing(Block)) {
        /* Their program failed since the block last erased clean. */
        Err = -1;
    } else {
        memset(MarkBuf, 0xff, sizeof(MarkBuf));
        MarkBuf[Marker] = 0x00U;
        MarkBuf[SpareSize + Marker] = 0x00U;
        const int PgmRc = SivoNonOS_NandProgram(Block, NAND_MARK_FIRST_PAGE, NAND_MARK_PAGES, NULL,
                                                MarkBuf, SIVO_NAND_AREA_SPARE_RAW);
        if (PgmRc < 0) {
            SivoNonOS_UartPrintf("Program failed. <block %d, page %d, pages %d>.", Block,
                                 NAND_MARK_FIRST_PAGE, NAND_MARK_PAGES);
            NandMarkNoteFailed(Block);
            Err = PgmRc;
        }
    }

    const int BbtRc = SivoNonOS_NandBbtUpdate(Block, 0U, SIVO_NAND_BLOCK_LATE_BAD);
    if (BbtRc < 0) {
        SivoNonOS_UartPrintf("Update BBT failed!");
        if (Err == 0)
            Err = BbtRc;
    }

    NandMarkDepth--;
    if (Err != 0)
        return Err;
    return NandMarkResult(Block);
}

}
