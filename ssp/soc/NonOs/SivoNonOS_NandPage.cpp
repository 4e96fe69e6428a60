/*
 * Page access of the NAND flash manager: runs of one to four pages read and
 * programmed, blocks erased, reset and read ID, each through the flash
 * controller driver with its waits, latches and decodes, turned into the small
 * result codes its callers test. A failed program, an uncorrectable read and
 * an erase that the device reports as failed mark the block.
 *
 * The waits run in the same order on every path, failures included: the
 * controller refuses the next transfer while a completion flag of the last one
 * is still set, and the result words are only valid once their done flag has
 * been seen.
 *
 * A transfer is judged by its DMA status first: after a failed transfer the
 * ECC report describes nothing that reached memory, and marking a block on it
 * would condemn a good block.
 */
#include "SivoNandMgr.h"
#include "SivoFio.h"
#include "SivoCache.h"
#include "SivoNonOS_Uart.h"
#include "SivoUtility.h"
#include "SivoNonOS_NandMgrInt.h"

/* Status word of a program or erase. */
#define NAND_STATUS_FAIL            0x01U           /* the operation failed */
#define NAND_STATUS_CACHE_FAIL      0x02U           /* the previous cached operation failed */
#define NAND_STATUS_READY_MASK      0x60U           /* ready / array ready */
#define NAND_STATUS_NOT_PROTECTED   0x80U
#define NAND_STATUS_CTRL_FAILED     0x80000000U     /* the controller's failed-operation flag */

/* The controller takes buffers on 8-byte boundaries. A read is also kept off
 * cache lines it shares with other data: the invalidate after the transfer
 * would write such a line's stale copy back over what the DMA delivered. */
#define NAND_PROGRAM_ALIGN          8U
#define NAND_READ_ALIGN             SIVO_CACHE_LINE_SIZE

#define NAND_NAME_PROGRAM           "SivoNonOS_NandProgram"
#define NAND_NAME_READ              "SivoNonOS_NandRead"
#define NAND_NAME_ERASE             "SivoNonOS_NandErase"

extern "C" {

typedef struct _NAND_XFER_s_ {
    UINT32  AddrHi;
    UINT32  Addr;
    UINT32  MainLen;
    UINT32  SpareLen;
} NAND_XFER_s;

static SIVO_NAND_HOST_s *NandHost(void)
{
    SIVO_NAND_HOST_s * const pHost = SivoRTSL_NandGetHost();

    if (pHost == NULL)
        SivoUtility_FatalStop();
    return pHost;
}

static void NandPageAddr(const SIVO_NAND_DEV_s *pDev, UINT32 Block, UINT32 Page, NAND_XFER_s *pXfer)
{
    const SIVO_NAND_DEV_LOGIC_INFO_s * const pGeo = &pDev->DevLogicInfo;
    const UINT32 PageIndex = Block * pGeo->PagesPerBlock + Page;
    const UINT64 ByteAddr = (UINT64)PageIndex * pGeo->MainSize;

    pXfer->AddrHi = (UINT32)(ByteAddr >> 32);
    pXfer->Addr = (UINT32)ByteAddr;
}

/* Address and lengths of a page run; an unknown area is a fatal parameter error. */
static void NandXferSetup(const SIVO_NAND_DEV_s *pDev, UINT32 Block, UINT32 StartPage, UINT32 Pages,
                          UINT32 Area, NAND_XFER_s *pXfer)
{
    const SIVO_NAND_DEV_LOGIC_INFO_s * const pGeo = &pDev->DevLogicInfo;

    if (Area > SIVO_NAND_AREA_LAST)
        SivoUtility_FatalStop();

    NandPageAddr(pDev, Block, StartPage, pXfer);
    pXfer->MainLen = 0U;
    pXfer->SpareLen = 0U;
    if (Area == SIVO_NAND_AREA_MAIN_RAW || Area == SIVO_NAND_AREA_MAIN_ECC ||
        Area == SIVO_NAND_AREA_MAIN_SPARE_ECC)
        pXfer->MainLen = Pages * pGeo->MainSize;
    if (Area == SIVO_NAND_AREA_SPARE_RAW || Area == SIVO_NAND_AREA_SPARE_ECC ||
        Area == SIVO_NAND_AREA_MAIN_SPARE_ECC)
        pXfer->SpareLen = Pages * pGeo->SpareSize;
}

static int NandMisaligned(const void *p, UINT32 Len, UINT32 Align)
{
    return (((UINT32)(uintptr_t)p | Len) & (Align - 1U)) != 0U;
}

/* The bounce region of one part; a part that does not fit is a fatal parameter error. */
static UINT8 *NandBounce(UINT32 Offset, UINT32 Room, UINT32 Len)
{
    if (Len > Room)
        SivoUtility_FatalStop();
    return &g_FioBuf[Offset];
}

/* The caller's buffer of a part the area moves (none there is a fatal
 * parameter error); NULL for a part the area leaves out. */
static UINT8 *NandPartBuf(UINT8 *p, UINT32 Len)
{
    if (Len == 0U)
        return NULL;
    if (p == NULL)
        SivoUtility_FatalStop();
    return p;
}

/* The buffer a program sends one part from: the caller's, or a copy of it in
 * the part's bounce region when the caller's is off the controller's boundary. */
static UINT8 *NandProgramBuf(UINT8 *p, UINT32 Len, UINT32 BounceOffset, UINT32 BounceRoom)
{
    UINT8 *pBuf = NandPartBuf(p, Len);

    if (pBuf != NULL && NandMisaligned(p, 0U, NAND_PROGRAM_ALIGN)) {
        pBuf = NandBounce(BounceOffset, BounceRoom, Len);
        SivoRTSL_FioMemcpyToAlign(pBuf, p, Len);
    }
    return pBuf;
}

/* The buffer a read delivers one part into: the caller's, or the part's bounce
 * region when the caller's is off the boundary or shares a cache line. */
static UINT8 *NandReadBuf(UINT8 *p, UINT32 Len, UINT32 BounceOffset, UINT32 BounceRoom)
{
    UINT8 *pBuf = NandPartBuf(p, Len);

    if (pBuf != NULL && NandMisaligned(p, Len, NAND_READ_ALIGN))
        pBuf = NandBounce(BounceOffset, BounceRoom, Len);
    return pBuf;
}

static int NandDmaFailed(void)
{
    return SivoRTSL_FioDmaParseStatus() < 0 || SivoRTSL_FDmaParseStatus() < 0;
}

/*
 * A status word is good only when the controller did not flag the operation,
 * the device reports no failure, is ready and is not write-protected. A word
 * whose only complaint is the controller's flag is a failed program too.
 */
int NandStatusParse(UINT32 Status)
{
    if (Status & (NAND_STATUS_FAIL | NAND_STATUS_CACHE_FAIL))
        return NAND_ERR_PROGRAM;
    if ((Status & NAND_STATUS_READY_MASK) == 0U)
        return NAND_ERR_NOT_READY;
    if ((Status & NAND_STATUS_NOT_PROTECTED) == 0U)
        return NAND_ERR_NOT_READY;
    if (Status & NAND_STATUS_CTRL_FAILED)
        return NAND_ERR_PROGRAM;
    return NAND_OK;
}

int SivoNonOS_NandProgram(UINT32 Block, UINT32 StartPage, UINT32 Pages, UINT8 *pMain, UINT8 *pSpare,
                          UINT32 Area)
{
    SIVO_NAND_HOST_s * const pHost = NandHost();
    SIVO_NAND_DEV_s * const pDev = &pHost->Device;
    NAND_XFER_s Xfer;

    NandXferSetup(pDev, Block, StartPage, Pages, Area, &Xfer);
    UINT8 * const pMainBuf = NandProgramBuf(pMain, Xfer.MainLen, SIVO_FIO_BUF_MAIN_OFFSET,
                                            SIVO_FIO_BUF_MAIN_SIZE);
    UINT8 * const pSpareBuf = NandProgramBuf(pSpare, Xfer.SpareLen, SIVO_FIO_BUF_SPARE_OFFSET,
                                             SIVO_FIO_BUF_SPARE_SIZE);

    SivoRTSL_NandProgram(pHost, Xfer.AddrHi, Xfer.Addr, pMainBuf, pSpareBuf, Xfer.MainLen,
                         Xfer.SpareLen, Area);
    SivoRTSL_NandWaitInt();
    SivoRTSL_FioWaitCmdInt();
    SivoRTSL_FioWaitDmaInt();
    SivoRTSL_FDmaWaitInt();

    if (NandDmaFailed()) {
        SivoNonOS_UartPrintf("\r\n%s DMA error", NAND_NAME_PROGRAM);
        return NAND_ERR_IO;
    }

    /* Without a caller's spare the controller sent the erased scratch spare. */
    UINT8 * const pEccSpare = (Xfer.SpareLen != 0U) ? pSpareBuf : &g_FioBuf[SIVO_FIO_BUF_SPARE_OFFSET];
    if (SivoRTSL_FioParseEccRpt(pDev, pEccSpare, Pages) < 0) {
        SivoNonOS_UartPrintf("\r\n%s ECC error", NAND_NAME_PROGRAM);
        NandMarkBlock(Block);
        return NAND_ERR_IO;
    }

    const UINT32 Status = SivoRTSL_NandReadStatusResult();
    const int Rc = NandStatusParse(Status);
    if (Rc == NAND_OK)
        return (int)Status;

    SivoNonOS_UartPrintf("\r\n%s failed (block %d)!", NAND_NAME_PROGRAM, Block);
    NandMarkBlock(Block);
    return Rc;
}

/* A read that went through the bounce region is copied out before anything is judged. */
static void NandReadCopyOut(UINT8 *pDst, UINT8 *pBuf, UINT32 Len)
{
    if (pDst == pBuf)
        return;
    SivoRTSL_FioMemcpyFromAlign(pDst, pBuf, Len);
    SivoRTSL_CacheCleanDataCacheRange(pDst, Len);
}

/* A run of pages read; an uncorrectable read marks the block when MarkOnEcc says so. */
static int NandReadPages(UINT32 Block, UINT32 StartPage, UINT32 Pages, UINT8 *pMain, UINT8 *pSpare,
                         UINT32 Area, int MarkOnEcc)
{
    SIVO_NAND_HOST_s * const pHost = NandHost();
    SIVO_NAND_DEV_s * const pDev = &pHost->Device;
    NAND_XFER_s Xfer;

    NandXferSetup(pDev, Block, StartPage, Pages, Area, &Xfer);
    UINT8 * const pMainBuf = NandReadBuf(pMain, Xfer.MainLen, SIVO_FIO_BUF_MAIN_OFFSET,
                                         SIVO_FIO_BUF_MAIN_SIZE);
    UINT8 * const pSpareBuf = NandReadBuf(pSpare, Xfer.SpareLen, SIVO_FIO_BUF_SPARE_OFFSET,
                                          SIVO_FIO_BUF_SPARE_SIZE);

    SivoRTSL_NandRead(pHost, Xfer.AddrHi, Xfer.Addr, pMainBuf, pSpareBuf, Xfer.MainLen,
                      Xfer.SpareLen, Area);
    SivoRTSL_FDmaWaitInt();
    SivoRTSL_FioWaitCmdInt();
    SivoRTSL_FioWaitDmaInt();
    SivoRTSL_NandWaitInt();

    SivoRTSL_CacheInvalidateDataCacheRange(pMainBuf, Xfer.MainLen);
    NandReadCopyOut(pMain, pMainBuf, Xfer.MainLen);

    /* A main-only read leaves its spare, which the ECC decode looks at, in the scratch region. */
    UINT8 *pEccSpare = pSpareBuf;
    UINT32 EccSpareLen = Xfer.SpareLen;
    if (Xfer.SpareLen == 0U) {
        pEccSpare = &g_FioBuf[SIVO_FIO_BUF_SPARE_OFFSET];
        EccSpareLen = Pages * pDev->DevLogicInfo.SpareSize;
    }
    SivoRTSL_CacheInvalidateDataCacheRange(pEccSpare, EccSpareLen);
    if (Xfer.SpareLen != 0U)
        NandReadCopyOut(pSpare, pSpareBuf, Xfer.SpareLen);

    if (NandDmaFailed()) {
        SivoNonOS_UartPrintf("\r\n%s DMA error", NAND_NAME_READ);
        return NAND_ERR_IO;
    }

    if (Area != SIVO_NAND_AREA_MAIN_RAW && Area != SIVO_NAND_AREA_SPARE_RAW &&
        SivoRTSL_FioParseEccRpt(pDev, pEccSpare, Pages) < 0) {
        SivoNonOS_UartPrintf("\r\n%s ECC error", NAND_NAME_READ);
        if (MarkOnEcc)
            NandMarkBlock(Block);
        return NAND_ERR_IO;
    }
    return NAND_OK;
}

int SivoNonOS_NandRead(UINT32 Block, UINT32 StartPage, UINT32 Pages, UINT8 *pMain, UINT8 *pSpare,
                       UINT32 Area)
{
    return NandReadPages(Block, StartPage, Pages, pMain, pSpare, Area, 1);
}

int NandReadUnmarked(UINT32 Block, UINT32 StartPage, UINT32 Pages, UINT8 *pMain, UINT8 *pSpare, UINT32 Area)
{
    return NandReadPages(Block, StartPage, Pages, pMain, pSpare, Area, 0);
}

/*
 * A failed erase gives a negative result even when the controller did not
 * flag it, and leaves the block's mark alone. A clean erase removes a
 * late-developed mark, never a factory one, and lets the marking program the
 * block's markers again.
 *
 * A block that carries factory markers is never erased, whatever made a
 * caller take it for usable (NandBbtMayErase): the erase is refused with
 * SIVO_NAND_ERASE_FACTORY_BAD, or fails as a failed erase where the
 * markers cannot be read.
 */
int SivoNonOS_NandErase(UINT32 Block)
{
    SIVO_NAND_HOST_s * const pHost = NandHost();
    SIVO_NAND_DEV_s * const pDev = &pHost->Device;
    NAND_XFER_s Xfer;

    const int MayErase = NandBbtMayErase(Block);
    if (MayErase != NAND_OK)
        return MayErase;

    NandPageAddr(pDev, Block, 0U, &Xfer);
    SivoRTSL_NandErase(pDev, Xfer.AddrHi, Xfer.Addr);
    SivoRTSL_NandWaitInt();
    SivoRTSL_FioWaitCmdInt();

    const UINT32 Status = SivoRTSL_NandReadStatusResult();
    if (Status & NAND_STATUS_FAIL) {
        SivoNonOS_UartPrintf("\r\n%s failed (block %d)!", NAND_NAME_ERASE, Block);
        NandMarkBlock(Block);
    }
    if (NandStatusParse(Status) != NAND_OK) {
        SivoNonOS_NandReset();
        return (int)(Status | NAND_STATUS_CTRL_FAILED);
    }

    NandMarkForgetFailed(Block);
    if (NandBbtIsLateMarked(Block))
        SivoNonOS_NandBbtUpdate(0U, Block, 0U);
    return (int)Status;
}

void SivoNonOS_NandReset(void)
{
    SivoRTSL_NandReset();
    SivoRTSL_NandWaitInt();
    SivoRTSL_FioWaitCmdInt();
}

void SivoNonOS_NandReadID(SIVO_NAND_DEV_s *pDev)
{
    SivoRTSL_NandReadIDCmd(pDev);
    SivoRTSL_NandWaitInt();
    SivoRTSL_FioWaitCmdInt();
    SivoRTSL_NandReadIDResult(pDev);
}

void SivoNonOS_NandOutputBadBlock(UINT32 Block, int Type)
{
    if (Type & SIVO_NAND_BLOCK_INITIAL_BAD)
        SivoNonOS_UartPrintf("\r\ninitial bad block found. <block %d>", Block);
    else if (Type & SIVO_NAND_BLOCK_LATE_BAD)
        SivoNonOS_UartPrintf("\r\nlate developed bad block found. <block %d>", Block);
    else
        SivoNonOS_UartPrintf("\r\nother bad block found. <block %d>", Block);
}

}
