/*
 * The bad block table: two bits a block in RAM (`g_Bbt`), and on flash a
 * main and a mirror copy, each in page 0 of a block near the top of the
 * device, found again by a 4-byte pattern in that page's spare.
 *
 * Table writes and page operations call each other: a write erases, programs
 * and reads its block back through the page layer, and a failure there marks
 * the block, which updates the table; a clean erase of a marked block clears
 * its mark, which updates the table too. How a write stays sound under that:
 *
 * - One writer. An update made while the copies are being written (from
 *   inside an erase, program or read of a table block, at any depth) changes
 *   RAM only and bumps the table's generation. The outer update then goes
 *   round again and rewrites every copy that no longer holds the current
 *   generation. After a copy's image is built only a failure on that copy's
 *   block can change the table, and that copy is then given up (below), so a
 *   further round rewrites at most the other copy; the rounds are bounded
 *   anyway. No table write ever runs inside another, so the page image
 *   (PageBuf), the spare image (SpareBuf) and the verification buffer
 *   (CheckBuf) have one user at a time. The physical judgement, which runs
 *   inside a table block's erase, reads into a buffer of its own (MarkerBuf).
 *   The marking that a failure starts is cut short when it nests for the
 *   same block (SivoNonOS_NandMark.cpp), so the whole cycle stays a few
 *   frames deep.
 *
 * - The image after the erase. A copy's page image is built after its block
 *   has been erased, from the table as it stands then, with that copy's own
 *   pattern; the generation it holds is remembered only once it has been
 *   read back and compared.
 *
 * - A copy that fails stays where it is. Once the table is in use the
 *   partitions are laid out over the blocks below the copies, so a copy is
 *   never moved: a copy whose block fails a write is left to the marking and
 *   not written again for the rest of the run, and every update reports that
 *   with a negative result. The other copy is still written. While the table
 *   is being found or built (before any layout), a copy that cannot be
 *   written goes to the next candidate block instead; the block that failed
 *   is not offered again in this run. A copy given up no longer counts as the
 *   table on flash: its block may hold nothing, half a page or an older
 *   table, which the next bring-up may load (NandBbtForetell).
 *
 * - Marks only worsen a block: a mark ORs into its field, and a load merges
 *   RAM and flash the same way, field by field. A late field of value 2,
 *   which only a load brings, marked late again becomes 3, initial: a block
 *   that failed in an earlier run and fails again is retired.
 *
 * - Factory-bad blocks are never used: neither found by the search (their
 *   spare may match a pattern by chance) nor written, nor erased where a
 *   loaded copy misstates one as late-bad (NandBbtMayErase). The search also passes
 *   over blocks marked bad in use: a copy in such a block is one whose last
 *   write failed (a dead copy's block keeps its old page when its erase
 *   fails), so the next bring-up creates that copy afresh instead of loading
 *   stale content. A write that fails after its erase marks the block even
 *   where the page layer does not (a page that reads back as other data, a
 *   DMA error), since the page it leaves carries the copy's pattern.
 *
 * - A copy that cannot be loaded hands over to the other copy, keeping the
 *   marks that the failed load set in RAM, and is rewritten; the device is
 *   scanned only when neither copy loads. A mirror found beside a main copy
 *   that loads is read too, and rewritten unless it holds the same table.
 */
#include <stddef.h>
#include <string.h>

#include "SivoNandMgr.h"
#include "SivoNonOS_Uart.h"
#include "SivoUtility.h"
#include "SivoNonOS_NandMgrInt.h"

#define BBT_MAX_MAIN_SIZE       2048U
#define BBT_MAX_SPARE_SIZE      128U
#define BBT_MARKER_PAGES        4U
#define BBT_COPIES              2U
#define BBT_COPY_MAIN           0U
#define BBT_COPY_MIRROR         1U
#define BBT_WRITE_ROUNDS        4U
#define BBT_CANDIDATE_WINDOW    64U     /* blocks a failed-candidate record covers */

/* Marker reads that tell nothing of the block (below every block state). */
#define BBT_MARKERS_NO_SPARE    (-1)
#define BBT_MARKERS_UNREAD      (-2)

/*
 * How many bits a raw read of a copy's pattern may differ from the cells.
 * The pattern lies in sector 0's spare slot, under the same code as the
 * sector's data, which corrects 6 bits: a raw read of a sector that the
 * chip still delivers whole through the ECC may show up to 6 bit errors,
 * and all of them may fall in the pattern's four bytes. A clean spare never
 * comes this near: erased bytes differ from either pattern in 19 or 20
 * bits, and the two patterns differ from each other in 13, more than twice
 * the limit, so no read is near both.
 */
#define BBT_PATTERN_NEAR_BITS   6U

/* A read leaves open what the next bring-up loads. */
#define BBT_FORETELL_UNKNOWN    (-1)

/* A copy descriptor as it lies in memory (its block word is read in place). */
SIVO_STATIC_ASSERT(offsetof(SIVO_NAND_BBT_DESC_s, Block) == 4, "descriptor block at 4");
SIVO_STATIC_ASSERT(offsetof(SIVO_NAND_BBT_DESC_s, PatternOffset) == 8, "pattern fields at 8");
SIVO_STATIC_ASSERT(offsetof(SIVO_NAND_BBT_DESC_s, pPattern) == 12, "pattern pointer at 12");
SIVO_STATIC_ASSERT(sizeof(SIVO_NAND_BBT_DESC_s) == 16, "descriptor is 16 bytes");

extern "C" {

UINT8 g_Bbt[SIVO_NAND_BBT_SIZE];
int BBT_EXIST = -1;

UINT8 g_MainBbtPattern[4] = {0x42, 0x62, 0x74, 0x32};     /* "Bbt2" */
UINT8 g_MirrBbtPattern[4] = {0x33, 0x74, 0x62, 0x42};     /* "3tbB" */

SIVO_NAND_BBT_DESC_s g_MainBbtDesc = {0U, SIVO_NAND_BBT_NO_BLOCK, 1U, 4U, 64U, g_MainBbtPattern};
SIVO_NAND_BBT_DESC_s g_MirrBbtDesc = {0U, SIVO_NAND_BBT_NO_BLOCK, 1U, 4U, 64U, g_MirrBbtPattern};

alignas(32) static UINT8 PageBuf[BBT_MAX_MAIN_SIZE];
alignas(32) static UINT8 SpareBuf[BBT_MAX_SPARE_SIZE];
alignas(32) static UINT8 CheckBuf[BBT_MAX_MAIN_SIZE];
alignas(32) static UINT8 MarkerBuf[BBT_MARKER_PAGES * BBT_MAX_SPARE_SIZE];

/* Bumped by every change of g_Bbt; a copy remembers the generation it holds (0: unknown). */
static UINT32 BbtGen = 1U;
static UINT32 BbtCopyGen[BBT_COPIES];
/* A copy whose block failed a write while the table was in use. */
static UINT8 BbtCopyLost[BBT_COPIES];
/* The copies are being written: updates touch RAM only. */
static UINT8 BbtWriting;
/* Candidate blocks that failed a write in this run; bit i is block TotalBlocks - 1 - i. */
static UINT64 BbtFailedCands;

static const SIVO_NAND_DEV_LOGIC_INFO_s *BbtGeometry(void)
{
    SIVO_NAND_HOST_s * const pHost = SivoRTSL_NandGetHost();

    if (pHost == NULL)
        SivoUtility_FatalStop();
    return &pHost->Device.DevLogicInfo;
}

/* Bytes of the table on flash; a device the static buffers cannot hold is a fatal error. */
static UINT32 BbtBytes(const SIVO_NAND_DEV_LOGIC_INFO_s *pGeo)
{
    const UINT32 Bytes = ((UINT32)pGeo->TotalBlocks + 3U) / 4U;

    if (pGeo->MainSize > BBT_MAX_MAIN_SIZE || pGeo->SpareSize > BBT_MAX_SPARE_SIZE ||
        Bytes > pGeo->MainSize || Bytes > SIVO_NAND_BBT_SIZE)
        SivoUtility_FatalStop();
    return Bytes;
}

static UINT32 BbtCopyIndex(const SIVO_NAND_BBT_DESC_s *pDesc)
{
    return (pDesc == &g_MirrBbtDesc) ? BBT_COPY_MIRROR : BBT_COPY_MAIN;
}

/* ---- the RAM table ---- */

UINT32 NandBbtFieldOf(const UINT8 *pTable, UINT32 Block)
{
    if (Block / 4U >= SIVO_NAND_BBT_SIZE)
        SivoUtility_FatalStop();
    return (pTable[Block / 4U] >> (2U * (Block % 4U))) & 3U;
}

static UINT32 BbtField(UINT32 Block)
{
    return NandBbtFieldOf(g_Bbt, Block);
}

static void BbtSetField(UINT32 Block, UINT32 Field)
{
    const UINT32 Shift = 2U * (Block % 4U);

    if (BbtField(Block) == Field)
        return;
    g_Bbt[Block / 4U] = (UINT8)((g_Bbt[Block / 4U] & ~(3U << Shift)) | (Field << Shift));
    BbtGen++;
}

static int BbtStateOf(UINT32 Field)
{
    if (Field == NAND_BBT_FIELD_GOOD)
        return SIVO_NAND_BLOCK_GOOD;
    if (Field == NAND_BBT_FIELD_INITIAL)
        return SIVO_NAND_BLOCK_INITIAL_BAD;
    return SIVO_NAND_BLOCK_LATE_BAD;
}

/* A mark ORs into the field, so it only ever worsens a block: good becomes
 * late, initial stays initial. A late field of value 2 (only ever loaded from
 * flash) marked late again becomes 3, initial: a block that failed in an
 * earlier run and fails again is retired for good. */
static void BbtMark(UINT32 Block, UINT32 Field)
{
    BbtSetField(Block, BbtField(Block) | Field);
}

void NandBbtRecordLate(UINT32 Block)
{
    if (Block != 0U)
        BbtMark(Block, NAND_BBT_FIELD_LATE);
}

/* ---- queries ---- */

/*
 * What a block's own markers say, read raw: its state, BBT_MARKERS_NO_SPARE
 * for a spare size without a marker byte, BBT_MARKERS_UNREAD when the spares
 * cannot be read. A raw read marks nothing.
 */
static int BbtReadMarkers(UINT32 Block)
{
    const SIVO_NAND_DEV_LOGIC_INFO_s * const pGeo = BbtGeometry();
    const UINT32 SpareSize = pGeo->SpareSize;
    UINT32 Marker;

    /* The size is known before the read, so the four spares always fit the buffer. */
    if (SpareSize == 64U || SpareSize == 128U)
        Marker = 0U;
    else if (SpareSize == 16U)
        Marker = 5U;
    else
        return BBT_MARKERS_NO_SPARE;

    if (SivoNonOS_NandRead(Block, 0U, BBT_MARKER_PAGES, NULL, MarkerBuf, SIVO_NAND_AREA_SPARE_RAW) < 0)
        return BBT_MARKERS_UNREAD;

    for (UINT32 Page = 0; Page < BBT_MARKER_PAGES; Page++) {
        if (MarkerBuf[Page * SpareSize + Marker] != 0xffU)
            return (Page < 2U) ? SIVO_NAND_BLOCK_INITIAL_BAD : SIVO_NAND_BLOCK_LATE_BAD;
    }
    return SIVO_NAND_BLOCK_GOOD;
}

int NandBbtCheckBlock(UINT32 Block)
{
    const int State = BbtReadMarkers(Block);

    if (State == BBT_MARKERS_NO_SPARE) {
        SivoNonOS_UartPrintf("Unknown spare size, treat this block as bad block");
        return SIVO_NAND_BLOCK_INITIAL_BAD;
    }
    if (State == BBT_MARKERS_UNREAD) {
        SivoNonOS_UartPrintf("SivoNand_Read failed, treat this block as bad block!");
        return SIVO_NAND_BLOCK_INITIAL_BAD;
    }
    return State;
}

/* A spare size without a marker byte makes every block bad, as the scan has it. */
int NandBbtMarkersOf(UINT32 Block)
{
    const int State = BbtReadMarkers(Block);

    if (State == BBT_MARKERS_NO_SPARE)
        return SIVO_NAND_BLOCK_INITIAL_BAD;
    return (State == BBT_MARKERS_UNREAD) ? -1 : State;
}

/*
 * Factory markers are never written, so a block whose table field says
 * good or late-bad while its cells carry them is one that a loaded copy
 * misstates (a copy stored with a bit off, written on by later runs). Only
 * a block held late-bad is read: a good field misstates a factory mark only
 * where a copy is off in both of its bits, and reading every block before
 * its erase would cost two page reads per erase on every run. A block held
 * initial-bad is its callers' to pass over.
 */
int NandBbtMayErase(UINT32 Block)
{
    const UINT32 Field = BbtField(Block);

    if (Field == NAND_BBT_FIELD_GOOD || Field == NAND_BBT_FIELD_INITIAL)
        return NAND_OK;

    const int State = NandBbtMarkersOf(Block);
    if (State == SIVO_NAND_BLOCK_INITIAL_BAD) {
        (void)SivoNonOS_NandBbtUpdate(Block, 0U, SIVO_NAND_BLOCK_INITIAL_BAD);
        return NAND_ERR_FACTORY_BAD;
    }
    if (State < 0) {
        SivoNonOS_UartPrintf("\r\nCan't read the markers of block %d: not erased", Block);
        (void)NandMarkBlock(Block);
        return NAND_ERR_IO;
    }
    return NAND_OK;
}

int SivoNonOS_NandBbtIsBadBlock(UINT32 Block)
{
    if (BBT_EXIST < 0)
        return NandBbtCheckBlock(Block);
    return BbtStateOf(BbtField(Block));
}

int NandBbtIsLateMarked(UINT32 Block)
{
    if (BBT_EXIST < 0 && BbtStateOf(BbtField(Block)) == SIVO_NAND_BLOCK_LATE_BAD)
        return 1;
    return SivoNonOS_NandBbtIsBadBlock(Block) == SIVO_NAND_BLOCK_LATE_BAD;
}

/* Bits in which a spare's pattern bytes differ from the copy's pattern. */
static UINT32 BbtPatternDistance(const UINT8 *pSpare, const SIVO_NAND_BBT_DESC_s *pDesc)
{
    UINT32 Bits = 0U;

    for (UINT32 i = 0; i < pDesc->PatternLen; i++) {
        UINT32 Diff = (UINT32)(pSpare[pDesc->PatternOffset + i] ^ pDesc->pPattern[i]);

        for (; Diff != 0U; Diff &= Diff - 1U)
            Bits++;
    }
    return Bits;
}

int NandBbtCheckPattern(UINT8 *pStr, SIVO_NAND_BBT_DESC_s *pMainDesc)
{
    return BbtPatternDistance(pStr, pMainDesc) == 0U;
}

/* ---- finding a copy ---- */

/*
 * How a search reads the blocks it meets. The bring-up reads them as they
 * read now, with its own judgement; the end of the run foretells the next
 * bring-up, which may read the cells as they are or through this run's
 * faults, so a read that fails or a spare a few bits off the pattern leaves
 * both outcomes open there.
 */
typedef struct _BBT_READING_s_ {
    int     (*Judge)(UINT32 Block); /* a block's state; negative: it may be good or bad */
    UINT32  NearBits;               /* a spare this near the pattern may hold it on the cells */
    UINT8   SpareUnreadOpen;        /* a spare that cannot be read leaves the search open */
} BBT_READING_s;

/* The bring-up: a block its judgement cannot read is bad, a spare that cannot be read is passed over. */
static const BBT_READING_s BbtBringUpReading = {SivoNonOS_NandBbtIsBadBlock, 0U, 0U};
/* The next bring-up as foretold: markers alone, since no table is loaded yet. */
static const BBT_READING_s BbtForetoldReading = {NandBbtMarkersOf, BBT_PATTERN_NEAR_BITS, 1U};

/* A search's possible start; negative: what the search finds cannot be told. */
typedef int (*BBT_START_f)(UINT32 Start, void *pArg);

/*
 * Where a search starts: the highest block that the reading's judgement
 * leaves good (0 when none does). A block it may find either way is a
 * possible start too, and the search goes on below it for the other
 * outcome: Each is called for every possible start, highest first.
 */
static int BbtSearchStarts(const BBT_READING_s *pReading, BBT_START_f Each, void *pArg)
{
    const UINT32 TotalBlocks = BbtGeometry()->TotalBlocks;

    for (UINT32 Block = TotalBlocks - 1U; TotalBlocks >= 2U && Block >= 1U; Block--) {
        const int State = pReading->Judge(Block);

        if (State > SIVO_NAND_BLOCK_GOOD)
            continue;
        if (Each(Block, pArg) < 0)
            return BBT_FORETELL_UNKNOWN;
        if (State == SIVO_NAND_BLOCK_GOOD)
            return 0;
    }
    return Each(0U, pArg);
}

/* A block where a search may stop and load the copy; negative: cannot be told. */
typedef int (*BBT_STOP_f)(UINT32 Block, void *pArg);

/*
 * The search for a copy by its pattern, down the window from Start. Only a
 * block whose spare matches is judged: a bad one holds no copy to adopt.
 * The search stops for sure at the first good block whose spare holds the
 * pattern exactly (*pFound; SIVO_NAND_BBT_NO_BLOCK when it runs off the
 * window). A block where the reading leaves the stop open (a spare near the
 * pattern, a block it may judge either way) gets a Stop, and the search goes
 * on for the other outcome; the sure stop gets one too. Negative where a
 * read leaves the search open.
 */
static int BbtWalkWindow(const SIVO_NAND_BBT_DESC_s *pDesc, UINT32 Start, const BBT_READING_s *pReading,
                         BBT_STOP_f Stop, void *pArg, UINT32 *pFound)
{
    *pFound = SIVO_NAND_BBT_NO_BLOCK;
    for (UINT32 i = 0; i < pDesc->MaxSearchBlks && i <= Start; i++) {
        const UINT32 Block = Start - i;

        /* SpareBuf: no table write runs during a search. */
        if (SivoNonOS_NandRead(Block, 0U, 1U, NULL, SpareBuf, SIVO_NAND_AREA_SPARE_RAW) < 0) {
            if (pReading->SpareUnreadOpen)
                return BBT_FORETELL_UNKNOWN;
            SivoNonOS_UartPrintf("Read spare failed <block %d, page 0>, try next block.", Block);
            continue;
        }
        const UINT32 Distance = BbtPatternDistance(SpareBuf, pDesc);
        if (Distance > pReading->NearBits)
            continue;

        const int State = pReading->Judge(Block);
        if (State > SIVO_NAND_BLOCK_GOOD)
            continue;
        if (Stop != NULL && Stop(Block, pArg) < 0)
            return BBT_FORETELL_UNKNOWN;
        if (Distance == 0U && State == SIVO_NAND_BLOCK_GOOD) {
            *pFound = Block;
            return 0;
        }
    }
    return 0;
}

static int BbtTakeStart(UINT32 Start, void *pArg)
{
    *(UINT32 *)pArg = Start;
    return 0;
}

/* The bring-up's search: its judgement always tells, so it has one start and one stop. */
static UINT32 BbtFindCopy(SIVO_NAND_BBT_DESC_s *pDesc)
{
    UINT32 Start = 0U;
    UINT32 Found;

    if (BbtGeometry()->SpareSize > BBT_MAX_SPARE_SIZE)
        SivoUtility_FatalStop();
    (void)BbtSearchStarts(&BbtBringUpReading, BbtTakeStart, &Start);
    (void)BbtWalkWindow(pDesc, Start, &BbtBringUpReading, NULL, NULL, &Found);
    return Found;
}

int NandBbtSearch(SIVO_NAND_BBT_DESC_s *pMainDesc)
{
    pMainDesc->Block = BbtFindCopy(pMainDesc);
    return (pMainDesc->Block == SIVO_NAND_BBT_NO_BLOCK) ? -1 : 0;
}

/* ---- writing a copy ---- */

static void BbtNoteFailedBlock(UINT32 Block)
{
    const UINT32 Top = (UINT32)BbtGeometry()->TotalBlocks - 1U;

    if (Block <= Top && Top - Block < BBT_CANDIDATE_WINDOW)
        BbtFailedCands |= (UINT64)1U << (Top - Block);
}

/* The first candidate for a copy without a block, or SIVO_NAND_BBT_NO_BLOCK. */
static UINT32 BbtChooseBlock(const SIVO_NAND_BBT_DESC_s *pDesc, const SIVO_NAND_BBT_DESC_s *pOther)
{
    const UINT32 TotalBlocks = BbtGeometry()->TotalBlocks;

    for (UINT32 i = 0; i < pDesc->MaxSearchBlks && i < TotalBlocks; i++) {
        const UINT32 Block = TotalBlocks - 1U - i;

        if (pOther != NULL && pOther->Block == Block)
            continue;
        if (i < BBT_CANDIDATE_WINDOW && (BbtFailedCands & ((UINT64)1U << i)))
            continue;
        if (SivoNonOS_NandBbtIsBadBlock(Block) == SIVO_NAND_BLOCK_INITIAL_BAD)
            continue;
        return Block;
    }
    return SIVO_NAND_BBT_NO_BLOCK;
}

static void BbtBuildImage(const SIVO_NAND_DEV_LOGIC_INFO_s *pGeo, const SIVO_NAND_BBT_DESC_s *pDesc,
                          UINT32 Bytes)
{
    memset(PageBuf, 0xff, pGeo->MainSize);
    for (UINT32 i = 0; i < Bytes; i++)
        PageBuf[i] = (UINT8)~g_Bbt[i];
    memset(SpareBuf, 0xff, pGeo->SpareSize);
    memcpy(&SpareBuf[pDesc->PatternOffset], pDesc->pPattern, pDesc->PatternLen);
}

static int BbtWriteFailed(UINT32 Block, int Rc)
{
    BbtNoteFailedBlock(Block);
    return Rc;
}

/*
 * A copy's block failed after its erase: whatever its page 0 now holds (an
 * unverified table, or one that read back wrong) carries the copy's pattern,
 * and the copy goes elsewhere or is given up, so that page is soon out of
 * date. Its markers make the next bring-up's search pass over it. A program
 * or ECC failure has already marked the block; a wrong read-back or a DMA
 * error has not.
 */
static int BbtProgrammedCopyFailed(UINT32 Block, int Rc)
{
    (void)NandMarkBlock(Block);
    return BbtWriteFailed(Block, Rc);
}

int NandBbtWrite(SIVO_NAND_BBT_DESC_s *pMainDesc, SIVO_NAND_BBT_DESC_s *pMirrDesc)
{
    const SIVO_NAND_DEV_LOGIC_INFO_s * const pGeo = BbtGeometry();
    const UINT32 Bytes = BbtBytes(pGeo);
    UINT32 Block = pMainDesc->Block;
    int Rc;

    if (pMainDesc->PatternOffset + pMainDesc->PatternLen > pGeo->SpareSize)
        SivoUtility_FatalStop();

    if (Block == SIVO_NAND_BBT_NO_BLOCK) {
        Block = BbtChooseBlock(pMainDesc, pMirrDesc);
        if (Block == SIVO_NAND_BBT_NO_BLOCK) {
            SivoNonOS_UartPrintf("No space left to write bad block table.");
            return -1;
        }
    } else if (SivoNonOS_NandBbtIsBadBlock(Block) == SIVO_NAND_BLOCK_INITIAL_BAD) {
        /* A factory-bad block is never erased, whatever made it a copy's block. */
        return BbtWriteFailed(Block, -1);
    }

    Rc = SivoNonOS_NandErase(Block);
    if (Rc == NAND_ERR_FACTORY_BAD) {
        SivoNonOS_NandOutputBadBlock(Block, SIVO_NAND_BLOCK_INITIAL_BAD);
        return BbtWriteFailed(Block, -1);
    }
    if (Rc < 0) {
        SivoNonOS_UartPrintf("Erase failed. <block %d>.", Block);
        return BbtWriteFailed(Block, Rc);
    }

    /* After the erase: a clean erase of a marked table block has just changed the table. */
    const UINT32 Gen = BbtGen;
    BbtBuildImage(pGeo, pMainDesc, Bytes);

    Rc = SivoNonOS_NandProgram(Block, 0U, 1U, PageBuf, SpareBuf, SIVO_NAND_AREA_MAIN_SPARE_ECC);
    if (Rc < 0) {
        SivoNonOS_UartPrintf("Program failed. <block %d, page 0>.", Block);
        return BbtProgrammedCopyFailed(Block, Rc);
    }

    Rc = SivoNonOS_NandRead(Block, 0U, 1U, CheckBuf, NULL, SIVO_NAND_AREA_MAIN_ECC);
    if (Rc < 0) {
        SivoNonOS_UartPrintf("Read failed. <block %d, page 0>.", Block);
        return BbtProgrammedCopyFailed(Block, Rc);
    }
    if (memcmp(CheckBuf, PageBuf, pGeo->MainSize) != 0) {
        SivoNonOS_UartPrintf("Check failed. <block %d, page 0>.", Block);
        return BbtProgrammedCopyFailed(Block, -1);
    }

    Rc = SivoNonOS_NandRead(Block, 0U, 1U, NULL, CheckBuf, SIVO_NAND_AREA_SPARE_ECC);
    if (Rc < 0) {
        SivoNonOS_UartPrintf("Read failed. <block %d, page 0>.", Block);
        return BbtProgrammedCopyFailed(Block, Rc);
    }
    if (!NandBbtCheckPattern(CheckBuf, pMainDesc)) {
        SivoNonOS_UartPrintf("Check spare failed. <block %d, page 0>.", Block);
        return BbtProgrammedCopyFailed(Block, -1);
    }

    pMainDesc->Block = Block;
    BbtCopyGen[BbtCopyIndex(pMainDesc)] = Gen;
    return 0;
}

/*
 * Before any layout: a copy that cannot be written in its block goes to the
 * next candidate, until one takes it or none is left. The result is the
 * first failure, also when a later candidate took the copy.
 */
static int BbtPlaceCopy(SIVO_NAND_BBT_DESC_s *pDesc, SIVO_NAND_BBT_DESC_s *pOther)
{
    int First = 0;

    for (UINT32 Try = 0; Try <= pDesc->MaxSearchBlks; Try++) {
        const int Rc = NandBbtWrite(pDesc, pOther);

        if (Rc >= 0)
            return First;
        if (First == 0)
            First = Rc;
        if (BbtChooseBlock(pDesc, pOther) == SIVO_NAND_BBT_NO_BLOCK)
            break;
        pDesc->Block = SIVO_NAND_BBT_NO_BLOCK;
    }
    BbtCopyLost[BbtCopyIndex(pDesc)] = 1U;
    return First;
}

static SIVO_NAND_BBT_DESC_s *BbtDesc(UINT32 Copy)
{
    return (Copy == BBT_COPY_MIRROR) ? &g_MirrBbtDesc : &g_MainBbtDesc;
}

static int BbtCopyStale(UINT32 Copy)
{
    return !BbtCopyLost[Copy] && BbtCopyGen[Copy] != BbtGen;
}

/*
 * Writes the copies, main first, until each one that is still usable holds
 * the current table. ForceAll rewrites every copy in the first round.
 * MayMove places copies (bring-up only); otherwise a copy without a block,
 * or whose block failed, is not written and the result is negative.
 */
static int BbtWriteCopies(int ForceAll, int MayMove)
{
    int Err = 0;

    BbtWriting = 1U;
    for (UINT32 Round = 0; Round < BBT_WRITE_ROUNDS; Round++) {
        for (UINT32 Copy = 0; Copy < BBT_COPIES; Copy++) {
            SIVO_NAND_BBT_DESC_s * const pDesc = BbtDesc(Copy);
            SIVO_NAND_BBT_DESC_s * const pOther = BbtDesc(Copy ^ 1U);
            int Rc;

            if (BbtCopyLost[Copy])
                continue;
            if (!(ForceAll && Round == 0U) && BbtCopyGen[Copy] == BbtGen)
                continue;
            if (MayMove) {
                Rc = BbtPlaceCopy(pDesc, pOther);
            } else if (pDesc->Block == SIVO_NAND_BBT_NO_BLOCK) {
                BbtCopyLost[Copy] = 1U;
                Rc = -1;
            } else {
                Rc = NandBbtWrite(pDesc, pOther);
                if (Rc < 0)
                    BbtCopyLost[Copy] = 1U;
            }
            if (Rc < 0 && Err == 0)
                Err = Rc;
        }
        if (!BbtCopyStale(BBT_COPY_MAIN) && !BbtCopyStale(BBT_COPY_MIRROR))
            break;
    }
    BbtWriting = 0U;

    if (Err == 0 && (BbtCopyLost[BBT_COPY_MAIN] || BbtCopyLost[BBT_COPY_MIRROR] ||
                     BbtCopyStale(BBT_COPY_MAIN) || BbtCopyStale(BBT_COPY_MIRROR)))
        Err = -1;
    return Err;
}

/* A copy holds the current table only if it is still usable: a copy whose
 * block failed a write may be gone from the flash, or half written. */
static int BbtCopyCurrent(UINT32 Copy)
{
    return !BbtCopyLost[Copy] && BbtDesc(Copy)->Block != SIVO_NAND_BBT_NO_BLOCK &&
           BbtCopyGen[Copy] == BbtGen;
}

/* ---- what the next bring-up loads ---- */

/* The foretelling under way: whom to tell, and the copy being searched for. */
typedef struct _BBT_FORETELL_s_ {
    NAND_BBT_VISIT_f    Visit;
    void                *pArg;
    UINT32              Copy;
    int                 MayHandOver;    /* the search may end without a copy that loads */
} BBT_FORETELL_s;

/*
 * The next bring-up stops its search at Block and loads its page. That
 * page, read here through the ECC, is what it loads. A read that fails
 * leaves two outcomes: a bring-up that reads the cells may decode the page,
 * one that sees this run's faults hands over to the next copy. Without the
 * read only this run's current copy is known.
 */
static int BbtForetellLoad(UINT32 Block, void *pArg)
{
    BBT_FORETELL_s * const pTell = (BBT_FORETELL_s *)pArg;
    const UINT32 Bytes = BbtBytes(BbtGeometry());

    /* CheckBuf: no table write runs once the run's writes are done. */
    if (NandReadUnmarked(Block, 0U, 1U, CheckBuf, NULL, SIVO_NAND_AREA_MAIN_ECC) < 0) {
        if (Block != BbtDesc(pTell->Copy)->Block || !BbtCopyCurrent(pTell->Copy))
            return BBT_FORETELL_UNKNOWN;
        pTell->MayHandOver = 1;
        pTell->Visit(g_Bbt, pTell->pArg);
        return 0;
    }
    for (UINT32 i = 0; i < Bytes; i++)
        CheckBuf[i] = (UINT8)~CheckBuf[i];
    pTell->Visit(CheckBuf, pTell->pArg);
    return 0;
}

/*
 * The next bring-up's searches from one start: the main copy, the mirror
 * where the main copy's search may end without a copy that loads, and the
 * blocks' markers where the mirror's may too.
 */
static int BbtForetellFrom(UINT32 Start, void *pArg)
{
    BBT_FORETELL_s * const pTell = (BBT_FORETELL_s *)pArg;

    for (UINT32 Copy = 0; Copy < BBT_COPIES; Copy++) {
        UINT32 Found;

        pTell->Copy = Copy;
        pTell->MayHandOver = 0;
        if (BbtWalkWindow(BbtDesc(Copy), Start, &BbtForetoldReading, BbtForetellLoad, pTell, &Found) < 0)
            return BBT_FORETELL_UNKNOWN;
        if (Found != SIVO_NAND_BBT_NO_BLOCK && !pTell->MayHandOver)
            return 0;
    }
    pTell->Visit(NULL, pTell->pArg);
    return 0;
}

/*
 * The next bring-up loads the first main copy its search finds, the mirror
 * when it finds none or the main copy does not load, and else builds the
 * table from every block's markers. Every table it may load is visited,
 * under every reading of the flash and every mix of them.
 */
int NandBbtForetell(NAND_BBT_VISIT_f Visit, void *pArg)
{
    BBT_FORETELL_s Tell = {Visit, pArg, BBT_COPY_MAIN, 0};

    if (BBT_EXIST < 0 || BbtWriting)
        return BBT_FORETELL_UNKNOWN;
    /* Both copies' searches start at the same block. */
    return BbtSearchStarts(&BbtForetoldReading, BbtForetellFrom, &Tell);
}

int SivoNonOS_NandBbtUpdate(UINT32 BadBlock, UINT32 GoodBlock, UINT32 Type)
{
    if (BadBlock != 0U)
        BbtMark(BadBlock, (Type & SIVO_NAND_BLOCK_LATE_BAD) ? NAND_BBT_FIELD_LATE : NAND_BBT_FIELD_INITIAL);
    else
        BbtSetField(GoodBlock, NAND_BBT_FIELD_GOOD);

    if (BBT_EXIST < 0 || BbtWriting)
        return 0;
    return BbtWriteCopies(1, 0);
}

/* ---- loading and building ---- */

/*
 * Loads a copy into RAM. Marks that RAM already holds (set by failures during
 * this bring-up) are kept, ORed into the loaded fields; the copy is current
 * only if it held them all.
 */
int NandBbtRead(SIVO_NAND_BBT_DESC_s *pMainDesc)
{
    const SIVO_NAND_DEV_LOGIC_INFO_s * const pGeo = BbtGeometry();
    const UINT32 Bytes = BbtBytes(pGeo);
    const UINT32 Block = pMainDesc->Block;
    int Same = 1;

    const int Rc = SivoNonOS_NandRead(Block, 0U, 1U, PageBuf, NULL, SIVO_NAND_AREA_MAIN_ECC);
    if (Rc < 0) {
        SivoNonOS_UartPrintf("Read failed. <block %d, page 0>.", Block);
        return Rc;
    }

    for (UINT32 i = 0; i < Bytes; i++) {
        const UINT8 Loaded = (UINT8)~PageBuf[i];
        /* Field by field RAM OR loaded, as if each RAM mark were made again on the loaded table. */
        const UINT8 Merged = (UINT8)(g_Bbt[i] | Loaded);

        if (Merged != Loaded)
            Same = 0;
        if (Merged != g_Bbt[i]) {
            g_Bbt[i] = Merged;
            BbtGen++;
        }
    }
    BbtCopyGen[BbtCopyIndex(pMainDesc)] = Same ? BbtGen : 0U;
    return 0;
}

/* Builds the table from the markers of every block. Marks already in RAM stay:
 * they come from the copies that failed to load, whose markers may not have
 * been written. */
void NandBbtCreate(void)
{
    const UINT32 TotalBlocks = BbtGeometry()->TotalBlocks;
    int Found = 0;

    SivoNonOS_UartPrintf("\r\nScanning device to create bad blocks table.");
    for (UINT32 Block = 0; Block < TotalBlocks; Block++) {
        const int State = NandBbtCheckBlock(Block);

        if (State == SIVO_NAND_BLOCK_INITIAL_BAD) {
            SivoNonOS_UartPrintf("\r\nInitial bad block found at %d.", Block);
            BbtMark(Block, NAND_BBT_FIELD_INITIAL);
            Found = 1;
        } else if (State == SIVO_NAND_BLOCK_LATE_BAD) {
            SivoNonOS_UartPrintf("\r\nLate developed bad block found at %d.", Block);
            BbtMark(Block, NAND_BBT_FIELD_LATE);
            Found = 1;
        }
    }
    if (!Found)
        SivoNonOS_UartPrintf("\r\nNo bad block found.");
}

/*
 * Whether the mirror found holds what the main copy just loaded holds
 * (PageBuf). Both are written alike, but a mirror whose write failed can
 * stay in front of the one written after it, with an older table: the
 * search then finds that one, and it is rewritten like a missing copy.
 */
static int BbtMirrorAlike(const SIVO_NAND_BBT_DESC_s *pMirrDesc)
{
    const UINT32 Bytes = BbtBytes(BbtGeometry());

    /* CheckBuf: no table write runs during a load. */
    if (NandReadUnmarked(pMirrDesc->Block, 0U, 1U, CheckBuf, NULL, SIVO_NAND_AREA_MAIN_ECC) < 0)
        return 0;
    return memcmp(CheckBuf, PageBuf, Bytes) == 0;
}

int NandBbtCheckCreate(SIVO_NAND_BBT_DESC_s *pMainDesc, SIVO_NAND_BBT_DESC_s *pMirrDesc)
{
    const int MainFound = pMainDesc->Block != SIVO_NAND_BBT_NO_BLOCK;
    const int MirrFound = pMirrDesc->Block != SIVO_NAND_BBT_NO_BLOCK;
    const UINT32 Main = BbtCopyIndex(pMainDesc);
    const UINT32 Mirr = BbtCopyIndex(pMirrDesc);

    BbtCopyGen[Main] = 0U;
    BbtCopyGen[Mirr] = 0U;
    BbtCopyLost[Main] = 0U;
    BbtCopyLost[Mirr] = 0U;

    if (MainFound && NandBbtRead(pMainDesc) >= 0) {
        if (MirrFound && BbtMirrorAlike(pMirrDesc))
            BbtCopyGen[Mirr] = BbtCopyGen[Main];
    } else if (!(MirrFound && NandBbtRead(pMirrDesc) >= 0)) {
        NandBbtCreate();
    }

    /* Missing copies, copies that did not load and copies without the marks set meanwhile. */
    return BbtWriteCopies(0, 1);
}

int SivoNonOS_NandBbtExist(void)
{
    NandBbtSearch(&g_MainBbtDesc);
    NandBbtSearch(&g_MirrBbtDesc);
    const int Rc = NandBbtCheckCreate(&g_MainBbtDesc, &g_MirrBbtDesc);
    BBT_EXIST = 1;
    return Rc;
}

}
