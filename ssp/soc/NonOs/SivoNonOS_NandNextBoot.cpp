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
 * damaged copy in front of the current one), the writes asked about are
 * judged in one go under every table the next start-up may load
 * (NandBbtForetell). A block the walk reaches that the table holds good and
 * that took no share is read for its markers; nothing else is read.
 */
#include <string.h>

#include "SivoNandMgr.h"
#include "SivoNonOS_Uart.h"
#include "SivoUtility.h"
#include "SivoNonOS_NandMgrInt.h"

#define NAND_WRITES_MAX         16U     /* ten partitions, the device tree and the partition table fit */
#define NAND_WRITE_MAX_BLOCKS   (SIVO_NAND_BBT_SIZE * 4U)       /* the most blocks the table holds */

extern "C" {

typedef struct _NAND_WRITE_s_ {
    UINT32  StartBlk;
    UINT32  LastBlk;        /* the block the write ended in */
    UINT8   Used;
    UINT8   Complete;       /* the write ended in LastBlk */
    /* One bit a block from StartBlk: it took a share of the write. */
    UINT32  Shares[NAND_WRITE_MAX_BLOCKS / 32U];
} NAND_WRITE_s;

static NAND_WRITE_s NandWrites[NAND_WRITES_MAX];

/* The judgement under way: the writes asked about and their verdicts so far. */
typedef struct _NAND_JUDGE_s_ {
    const UINT32    *pStartBlk;
    int             *pVerdict;
    UINT32          Count;
} NAND_JUDGE_s;

static NAND_WRITE_s *NandWriteAt(UINT32 StartBlk)
{
    for (UINT32 i = 0; i < NAND_WRITES_MAX; i++) {
        if (NandWrites[i].Used && NandWrites[i].StartBlk == StartBlk)
            return &NandWrites[i];
    }
    return NULL;
}

static NAND_WRITE_s *NandWriteOf(UINT32 StartBlk)
{
    NAND_WRITE_s * const pWrite = NandWriteAt(StartBlk);

    if (pWrite == NULL)
        SivoUtility_FatalStop();
    return pWrite;
}

static int NandShareOf(const NAND_WRITE_s *pWrite, UINT32 Block)
{
    const UINT32 Bit = Block - pWrite->StartBlk;

    return (pWrite->Shares[Bit / 32U] >> (Bit % 32U)) & 1U;
}

void NandSharesBegin(UINT32 StartBlk)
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
    memset(pWrite->Shares, 0, sizeof(pWrite->Shares));
}

void NandShareTaken(UINT32 StartBlk, UINT32 Block)
{
    NAND_WRITE_s * const pWrite = NandWriteOf(StartBlk);
    const UINT32 Bit = Block - StartBlk;

    if (Block < StartBlk || Bit >= NAND_WRITE_MAX_BLOCKS)
        SivoUtility_FatalStop();
    pWrite->Shares[Bit / 32U] |= 1U << (Bit % 32U);
}

void NandSharesComplete(UINT32 StartBlk, UINT32 LastBlk)
{
    NAND_WRITE_s * const pWrite = NandWriteOf(StartBlk);

    pWrite->LastBlk = LastBlk;
    pWrite->Complete = 1U;
}

/*
 * What a reader makes of the write: SIVO_NAND_WRITE_MISPLACED where it
 * skips a block that took a share or takes one that did not. pTable is the
 * table the start-up loaded, NULL where it goes by the markers alone (a
 * block that took a share was erased and written here, so its markers are
 * clear). A block whose markers cannot be read leaves it untold.
 */
static int NandReaderFinds(const NAND_WRITE_s *pWrite, const UINT8 *pTable)
{
    for (UINT32 Block = pWrite->StartBlk; Block <= pWrite->LastBlk; Block++) {
        const int TableBad = pTable != NULL && NandBbtFieldOf(pTable, Block) != NAND_BBT_FIELD_GOOD;

        if (NandShareOf(pWrite, Block)) {
            if (TableBad)
                return SIVO_NAND_WRITE_MISPLACED;
            continue;
        }
        if (TableBad)
            continue;
        const int Markers = NandBbtMarkersOf(Block);
        if (Markers < 0)
            return SIVO_NAND_WRITE_UNTOLD;
        if (Markers == SIVO_NAND_BLOCK_GOOD)
            return SIVO_NAND_WRITE_MISPLACED;
    }
    return SIVO_NAND_WRITE_FOUND;
}

/* One table the next start-up may load: a verdict only ever worsens, found to untold to misplaced. */
static void NandJudgeUnder(const UINT8 *pTable, void *pArg)
{
    const NAND_JUDGE_s * const pJudge = (const NAND_JUDGE_s *)pArg;

    for (UINT32 i = 0; i < pJudge->Count; i++) {
        int * const pVerdict = &pJudge->pVerdict[i];

        if (*pVerdict == SIVO_NAND_WRITE_FOUND || *pVerdict == SIVO_NAND_WRITE_UNTOLD) {
            const int Now = NandReaderFinds(NandWriteAt(pJudge->pStartBlk[i]), pTable);

            if (Now != SIVO_NAND_WRITE_FOUND)
                *pVerdict = Now;
        }
    }
}

void SivoNonOS_NandJudgeWrites(const UINT32 *pStartBlk, int *pVerdict, UINT32 Count)
{
    NAND_JUDGE_s Judge = {pStartBlk, pVerdict, Count};
    int Written = 0;

    for (UINT32 i = 0; i < Count; i++) {
        const NAND_WRITE_s * const pWrite = NandWriteAt(pStartBlk[i]);

        pVerdict[i] = (pWrite != NULL && pWrite->Complete) ? SIVO_NAND_WRITE_FOUND : SIVO_NAND_WRITE_NONE;
        if (pVerdict[i] == SIVO_NAND_WRITE_FOUND)
            Written = 1;
    }
    /* Nothing written, nothing to look at. */
    if (!Written || NandBbtForetell(NandJudgeUnder, &Judge) >= 0)
        return;

    SivoNonOS_UartPrintf("\r\nCan't tell the bad block table the next start-up loads: "
                         "a table block can't be read");
    for (UINT32 i = 0; i < Count; i++) {
        if (pVerdict[i] != SIVO_NAND_WRITE_NONE)
            pVerdict[i] = SIVO_NAND_WRITE_UNTOLD;
    }
}

}
