/*
 * Data-cache maintenance: the L1 data cache through the CP15 operations by
 * set/way and by address, and the outer cache through the L2C-310 registers.
 *
 * The flash DMA bypasses both caches, so buffers are cleaned before a device
 * reads them and invalidated after a device has written them. L1 geometry is
 * fixed here (32-byte lines, 4 ways, 256 sets); nothing reads it from the core.
 */
#include "SivoCache.h"
#include "SivoMmu.h"
#include "Reg/SivoReg_L2cc.h"

#define L1_NUM_WAYS         4U
#define L1_NUM_SETS         256U
#define L1_WAY_SHIFT        30U
#define L1_SET_SHIFT        5U
#define CACHE_LINE_MASK     (SIVO_CACHE_LINE_SIZE - 1U)
#define CACHE_PAGE_MASK     0xfffU      /* L2 work is split at 4 KiB pages */
#define L2_CHUNK_BYTES      512U        /* lines issued between two hook calls */

extern "C" {

int CacheEnterCriticalSectionNonOS(UINT32 *pFlags);
int CacheExitCriticalSectionNonOs(UINT32 Flags);
void CACHE_InvalidateLevel2DataCacheAll(void);

SIVO_L2CC_REG_s * const _pSivoL2CC_Reg = (SIVO_L2CC_REG_s *)SIVO_L2CC_BASE_ADDR;

SIVO_CACHE_ENTER_CRITICAL_SECTION_f _SivoRTSL_CacheEnterCriticalSectionCallBack = CacheEnterCriticalSectionNonOS;
SIVO_CACHE_EXIT_CRITICAL_SECTION_f  _SivoRTSL_CacheExitCriticalSectionCallBack = CacheExitCriticalSectionNonOs;

/* Without an operating system there is nothing to lock against. */
int CacheEnterCriticalSectionNonOS(UINT32 *pFlags)
{
    (void)pFlags;
    return 0;
}

int CacheExitCriticalSectionNonOs(UINT32 Flags)
{
    (void)Flags;
    return 0;
}

} /* extern "C" */

namespace {

enum CacheRangeOp {
    CACHE_OP_INVALIDATE,
    CACHE_OP_CLEAN,
    CACHE_OP_FLUSH,
};

/* The CP15 barrier form, so that every maintenance step is one MCR. */
inline void CACHE_DataSyncBarrier(void)
{
    __asm__ volatile("mcr p15, 0, %0, c7, c10, 4" :: "r"(0U) : "memory");
}

inline void CACHE_L1CleanInvalidateSetWay(UINT32 SetWay)
{
    __asm__ volatile("mcr p15, 0, %0, c7, c14, 2" :: "r"(SetWay) : "memory");  /* DCCISW */
}

inline void CACHE_L1InvalidateLine(UINT32 Addr)
{
    __asm__ volatile("mcr p15, 0, %0, c7, c6, 1" :: "r"(Addr) : "memory");    /* DCIMVAC */
}

inline void CACHE_L1CleanLine(UINT32 Addr)
{
    __asm__ volatile("mcr p15, 0, %0, c7, c10, 1" :: "r"(Addr) : "memory");   /* DCCMVAC */
}

inline void CACHE_L1CleanInvalidateLine(UINT32 Addr)
{
    __asm__ volatile("mcr p15, 0, %0, c7, c14, 1" :: "r"(Addr) : "memory");   /* DCCIMVAC */
}

inline bool CACHE_L2IsOn(void)
{
    return _pSivoL2CC_Reg->Control != 0U;
}

/*
 * One range operation. [First, Last] are the bytes the caller named; an
 * invalidate must not discard the other bytes of the lines it shares with
 * them, so those partial lines are cleaned and invalidated instead (on a clean
 * line this is the same as an invalidate).
 */
struct CacheRange {
    CacheRangeOp Op;
    UINT32 First;
    UINT32 Last;

    bool IsPartialLine(UINT32 Line) const
    {
        return Op == CACHE_OP_INVALIDATE && (Line < First || Line + CACHE_LINE_MASK > Last);
    }
};

/* Every line from Line up to the one holding End, in steps of 32 bytes.
 * Counted by distance so a range ending at the top of the address space
 * cannot wrap around. */
void CACHE_L1Loop(const CacheRange &Range, CacheRangeOp Op, UINT32 Line, UINT32 End)
{
    if (Line > End)
        return;
    for (;;) {
        switch (Op) {
        case CACHE_OP_INVALIDATE:
            if (Range.IsPartialLine(Line))
                CACHE_L1CleanInvalidateLine(Line);
            else
                CACHE_L1InvalidateLine(Line);
            break;
        case CACHE_OP_CLEAN:
            CACHE_L1CleanLine(Line);
            break;
        case CACHE_OP_FLUSH:
            CACHE_L1CleanInvalidateLine(Line);
            break;
        }
        if (End - Line < SIVO_CACHE_LINE_SIZE)
            break;
        Line += SIVO_CACHE_LINE_SIZE;
    }
}

/*
 * The L2 lines of one page span [Start, End] (virtual addresses, Start on a line
 * boundary) written to one by-PA register, in chunks of at most 16 lines
 * between releases of the critical section, then one Cache Sync. For an
 * invalidate, a partial line of the caller's range goes to the clean and
 * invalidate register instead.
 */
void CACHE_L2LineStep(const CacheRange &Range, volatile UINT32 *pLineReg, UINT32 Start, UINT32 End)
{
    const UINT32 PhysFirst = SivoRTSL_MmuVirtToPhys(Start);
    const UINT32 PhysEnd = SivoRTSL_MmuVirtToPhys(End);
    UINT32 Flags = 0U;

    if (_SivoRTSL_CacheEnterCriticalSectionCallBack(&Flags) != 0)
        return;

    if (PhysFirst <= PhysEnd) {
        UINT32 Line = PhysFirst;
        for (;;) {
            const UINT32 ChunkEnd = (PhysEnd - Line > L2_CHUNK_BYTES - 1U) ? Line + (L2_CHUNK_BYTES - 1U) : PhysEnd;
            for (;;) {
                const UINT32 VirtLine = Start + (Line - PhysFirst);
                if (Range.IsPartialLine(VirtLine))
                    _pSivoL2CC_Reg->CleanInvLinePA = Line;
                else
                    *pLineReg = Line;
                if (ChunkEnd - Line < SIVO_CACHE_LINE_SIZE)
                    break;
                Line += SIVO_CACHE_LINE_SIZE;
            }
            _SivoRTSL_CacheExitCriticalSectionCallBack(Flags);
            (void)_SivoRTSL_CacheEnterCriticalSectionCallBack(&Flags);
            if (PhysEnd - Line < SIVO_CACHE_LINE_SIZE)
                break;
            Line += SIVO_CACHE_LINE_SIZE;
        }
    }

    _pSivoL2CC_Reg->CacheSync = 1U;
    _SivoRTSL_CacheExitCriticalSectionCallBack(Flags);
}

/* The part of a range within one 4 KiB page, tested once for L2 cacheability. */
void CACHE_RangePageSpan(const CacheRange &Range, UINT32 Start, UINT32 End)
{
    const bool L2Cacheable = SivoRTSL_MmuIsL2Cacheable(Start) == 0;

    switch (Range.Op) {
    case CACHE_OP_INVALIDATE:
        if (L2Cacheable)
            CACHE_L2LineStep(Range, &_pSivoL2CC_Reg->InvalidateLinePA, Start, End);
        CACHE_L1Loop(Range, CACHE_OP_INVALIDATE, Start, End);
        CACHE_DataSyncBarrier();
        break;
    case CACHE_OP_CLEAN:
        CACHE_L1Loop(Range, CACHE_OP_CLEAN, Start, End);
        CACHE_DataSyncBarrier();
        if (L2Cacheable)
            CACHE_L2LineStep(Range, &_pSivoL2CC_Reg->CleanLinePA, Start, End);
        break;
    case CACHE_OP_FLUSH:
        if (L2Cacheable) {
            /* Dirty L1 lines reach L2 before L2 writes them back. */
            CACHE_L1Loop(Range, CACHE_OP_CLEAN, Start, End);
            CACHE_DataSyncBarrier();
            CACHE_L2LineStep(Range, &_pSivoL2CC_Reg->CleanInvLinePA, Start, End);
        }
        CACHE_L1Loop(Range, CACHE_OP_FLUSH, Start, End);
        CACHE_DataSyncBarrier();
        break;
    }
}

void CACHE_RangeOperation(CacheRangeOp Op, const void *pAddr, UINT32 Size)
{
    if (Size == 0U)
        return;

    const UINT32 Addr = (UINT32)(uintptr_t)pAddr;
    const CacheRange Range = {Op, Addr, Addr + Size - 1U};
    UINT32 Start = Addr & ~CACHE_LINE_MASK;

    if (!CACHE_L2IsOn()) {
        CACHE_L1Loop(Range, Op, Start, Range.Last);
        CACHE_DataSyncBarrier();
        return;
    }

    /* The address map is consulted once per 4 KiB page, not per line. */
    UINT32 SpanEnd = Addr | CACHE_PAGE_MASK;
    while (Range.Last > SpanEnd) {
        CACHE_RangePageSpan(Range, Start, SpanEnd);
        Start = SpanEnd + 1U;
        SpanEnd += CACHE_PAGE_MASK + 1U;
    }
    CACHE_RangePageSpan(Range, Start, Range.Last);
}

} /* namespace */

extern "C" {

/*
 * Writes back and discards every way of the outer cache. The section is held
 * for the whole operation.
 */
void CACHE_InvalidateLevel2DataCacheAll(void)
{
    UINT32 Flags = 0U;

    if (_SivoRTSL_CacheEnterCriticalSectionCallBack(&Flags) != 0)
        return;

    _pSivoL2CC_Reg->CleanInvWay = SIVO_L2CC_ALL_WAYS;
    while (_pSivoL2CC_Reg->CleanInvWay != 0U)
        ;
    _pSivoL2CC_Reg->CacheSync = 1U;
    _SivoRTSL_CacheExitCriticalSectionCallBack(Flags);
}

/*
 * Empties both caches at the start of the run. The loader may have left the
 * caches on with dirty lines (the stacked return addresses, the zeroed data):
 * those are written back, not discarded. L1 goes first: the lines its set/way
 * loop writes back land in L2, so L2 is emptied after them, once the barrier
 * has seen them out of L1. On a clean cache this is the same as an
 * invalidate.
 */
void SivoRTSL_CacheInvalidateEntireDataCache(void)
{
    for (UINT32 Way = 0U; Way < L1_NUM_WAYS; ++Way) {
        for (UINT32 Set = 0U; Set < L1_NUM_SETS; ++Set)
            CACHE_L1CleanInvalidateSetWay((Way << L1_WAY_SHIFT) | (Set << L1_SET_SHIFT));
    }
    CACHE_DataSyncBarrier();

    if (CACHE_L2IsOn())
        CACHE_InvalidateLevel2DataCacheAll();
}

void SivoRTSL_CacheInvalidateDataCacheRange(void *pAddr, UINT32 Size)
{
    CACHE_RangeOperation(CACHE_OP_INVALIDATE, pAddr, Size);
}

void SivoRTSL_CacheCleanDataCacheRange(void *pAddr, UINT32 Size)
{
    CACHE_RangeOperation(CACHE_OP_CLEAN, pAddr, Size);
}

void SivoRTSL_CacheFlushDataCacheRange(void *pAddr, UINT32 Size)
{
    CACHE_RangeOperation(CACHE_OP_FLUSH, pAddr, Size);
}

} /* extern "C" */
