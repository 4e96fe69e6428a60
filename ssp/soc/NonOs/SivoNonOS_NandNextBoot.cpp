/*
 * What a reader at the next start-up finds of the writes of this run.
 *
 * A reader walks a write's range from its first block and skips each block
 * that its own markers, or the bad block table that start-up loads, hold as
 * bad. A write is found whole when that walk meets exactly the blocks that
 * took its shares, in order, up to the one the write ended in; blocks after
 * it are never read as part of it.
 *
 * The image writer records every write: its range, the blocks that took a
 * share and the block it ended in. A later write into the same range (the
 * partition table is rewritten with every image) replaces the record. Once
 * every write of the run is done (a later table write can leave a stale or
 * damaged copy in front of the current one), each record is judged under
 * every table the next start-up may load (NandBbtForetell). A block the
 * walk reaches that the table holds good and that took no share is read
 * for its markers; nothing else is read.
 */
#include <string.h>

#include "SivoNandMgr.h"
#include "SivoNonOS_Uart.h"
#include "SivoUtility.h"
#include "SivoNonOS_NandMgrInt.h"

#define NAND_WRITES_MAX         16U     /* ten partitions, the device tree and the partition table fit */
#define NAND_SHARE_MAX_BLOCKS   (SIVO_NAND_BBT_SIZE * 4U)       /* the most blocks the table holds */

extern "C" {

typedef struct _NAND_WRITE_s_ {
    UINT32  StartBlk;
    UINT32  LastBlk;        /* the block the write ended in */
    UINT8   Used;
    UINT8   Complete;       /* the write ended in LastBlk */
    UINT8   Misplaced;      /* a table the next start-up may load misplaces it */
} NAND_WRITE_s;

static NAND_WRITE_s NandWrites[NAND_WRITES_MAX];

/* One bit a block: it took a share of the last write into its range. */
static UINT32 NandShares[NAND_SHARE_MAX_BLOCKS / 32U];

/* The judgement could not tell what the next start-up loads. */
static UINT8 NandJudgeUnknown;

static void NandShareSet(UINT32 Block, int Taken)
{
    if (Block >= NAND_SHARE_MAX_BLOCKS)
        SivoUtility_FatalStop();
    if (Taken)
        NandShares[Block / 32U] |= 1U << (Block % 32U);
    else
        NandShares[Block / 32U] &= ~(1U << (Block % 32U));
}

static int NandShareOf(UINT32 Block)
{
    return (NandShares[Block / 32U] >> (Block % 32U)) & 1U;
}

static NAND_WRITE_s *NandWriteAt(UINT32 StartBlk)
{
    for (UINT32 i = 0; i < NAND_WRITES_MAX; i++) {
        if (NandWrites[i].Used && NandWrites[i].StartBlk == StartBlk)
            return &NandWrites[i];
    }
    return NULL;
}

void NandSharesBegin(UINT32 StartBlk, UINT32 NumBlks)
{
    NAND_WRITE_s *pWrite = NandWriteAt(StartBlk);

    for (UINT32 i = 0; pWrite == NULL && i < NAND_WRITES_MAX; i++) {
        if (!NandWrites[i].Used)
            pWrite = &NandWrites[i];
    }
    if (pWrite == NULL)
        SivoUtility_FatalStop();

    pWrite->Used = 1U;
    pWrite->StartBlk = StartBlk;
    pWrite->LastBlk = StartBlk;
    pWrite->Complete = 0U;
    pWrite->Misplaced = 0U;
    for (UINT32 Block = StartBlk; Block - StartBlk < NumBlks && Block < NAND_SHARE_MAX_BLOCKS; Block++)
        NandShareSet(Block, 0);
}

void NandShareTaken(UINT32 Block)
{
    NandShareSet(Block, 1);
}

void NandSharesComplete(UINT32 StartBlk, UINT32 LastBlk)
{
    NAND_WRITE_s * const pWrite = NandWriteAt(StartBlk);

    if (pWrite == NULL)
        SivoUtility_FatalStop();
    pWrite->LastBlk = LastBlk;
    pWrite->Complete = 1U;
}

/*
 * Whether a reader misses the write: it skips a block that took a share, or
 * takes one that did not. pTable is the table the start-up loaded, NULL
 * where it goes by the markers alone (a block that took a share was erased
 * and written here, so its markers are clear). A marker read that fails
 * counts as a miss: it cannot be told.
 */
static int NandWriteMissed(const NAND_WRITE_s *pWrite, const UINT8 *pTable)
{
    for (UINT32 Block = pWrite->StartBlk; Block <= pWrite->LastBlk; Block++) {
        const int TableBad = pTable != NULL && NandBbtFieldOf(pTable, Block) != NAND_BBT_FIELD_GOOD;

        if (NandShareOf(Block)) {
            if (TableBad)
                return 1;
        } else if (!TableBad && !NandBbtMarkedOnFlash(Block)) {
            return 1;
        }
    }
    return 0;
}

static void NandJudgeUnder(const UINT8 *pTable, void *pArg)
{
    (void)pArg;
    for (UINT32 i = 0; i < NAND_WRITES_MAX; i++) {
        NAND_WRITE_s * const pWrite = &NandWrites[i];

        if (pWrite->Used && pWrite->Complete && !pWrite->Misplaced && NandWriteMissed(pWrite, pTable))
            pWrite->Misplaced = 1U;
    }
}

int SivoNonOS_NandJudgeWrites(void)
{
    int Complete = 0;

    for (UINT32 i = 0; i < NAND_WRITES_MAX; i++) {
        NandWrites[i].Misplaced = 0U;
        if (NandWrites[i].Used && NandWrites[i].Complete)
            Complete = 1;
    }
    NandJudgeUnknown = 0U;

    /* Nothing written, nothing to look at. */
    if (!Complete)
        return 0;
    if (NandBbtForetell(NandJudgeUnder, NULL) < 0) {
        NandJudgeUnknown = 1U;
        SivoNonOS_UartPrintf("\r\nCan't tell the bad block table the next start-up loads: "
                             "a table block can't be read");
        return -1;
    }
    return 0;
}

int SivoNonOS_NandWriteFound(UINT32 StartBlk)
{
    const NAND_WRITE_s * const pWrite = NandWriteAt(StartBlk);

    if (pWrite == NULL || !pWrite->Complete)
        return SIVO_NAND_WRITE_NONE;
    if (NandJudgeUnknown || pWrite->Misplaced)
        return SIVO_NAND_WRITE_MISPLACED;
    return SIVO_NAND_WRITE_FOUND;
}

}
