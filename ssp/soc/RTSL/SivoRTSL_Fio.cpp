/*
 * Flash I/O run-time driver: the split main/spare DMA set-ups of a page
 * transfer, the latches of the flash I/O reports, their decodes, and the
 * start-up steps of the flash path.
 */
#include <string.h>

#include "SivoFio.h"
#include "SivoUtility.h"
#include "SivoCSL_Fio.h"
#include "SivoCache.h"
#include "SivoMmu.h"
#include "SivoCSL_Rct.h"

extern "C" {

SIVO_RTSL_FIO_CTRL_s g_SivoRTSL_FioCtrl;

/* Each descriptor owns one cache line (the type is line-aligned and line-sized). */
SIVO_DMA_DESC_s g_MainDmaReq;
SIVO_DMA_DESC_s g_SpareDmaReq;
/* Written by the engine; never read back. */
UINT32 g_MainDmaRpt;
UINT32 g_SpareDmaRpt;

/* Descriptor control words of the main descriptor; the spare's is 0. */
#define FIO_MAIN_DESC_CTRL_READ     (SIVO_DMA_DESC_STOP_ON_ERROR | SIVO_DMA_DESC_IRQ_ON_ERROR |        \
                                     SIVO_DMA_DESC_IRQ_ON_DONE |                                       \
                                     (SIVO_DMA_BUS_BLOCK_512BYTE << SIVO_DMA_DESC_BUS_BLOCK_SHIFT) |   \
                                     (SIVO_DMA_BUS_DATA_4BYTE << SIVO_DMA_DESC_BUS_DATA_SHIFT) |       \
                                     SIVO_DMA_DESC_NO_BUS_ADDR_INC | SIVO_DMA_DESC_WRITE_MEM |         \
                                     SIVO_DMA_DESC_END_OF_CHAIN)
#define FIO_MAIN_DESC_CTRL_PROGRAM  (SIVO_DMA_DESC_STOP_ON_ERROR | SIVO_DMA_DESC_IRQ_ON_ERROR |        \
                                     SIVO_DMA_DESC_IRQ_ON_DONE |                                       \
                                     (SIVO_DMA_BUS_BLOCK_512BYTE << SIVO_DMA_DESC_BUS_BLOCK_SHIFT) |   \
                                     (SIVO_DMA_BUS_DATA_8BYTE << SIVO_DMA_DESC_BUS_DATA_SHIFT) |       \
                                     SIVO_DMA_DESC_NO_BUS_ADDR_INC | SIVO_DMA_DESC_READ_MEM |          \
                                     SIVO_DMA_DESC_END_OF_CHAIN)
static_assert(FIO_MAIN_DESC_CTRL_READ == 0x01B60007U, "main descriptor of a read");
static_assert(FIO_MAIN_DESC_CTRL_PROGRAM == 0x017E0007U, "main descriptor of a program");

#define FIO_RESET_BITS              0xbU        /* FlashReset, CfReset, FioReset1 */
#define FIO_RESET_SETTLE_COUNT      0x1ffffU

static UINT32 FioPhys(const void *pAddr)
{
    return SivoRTSL_MmuVirtToPhys((UINT32)(uintptr_t)pAddr);
}

static void FioBuildDesc(SIVO_DMA_DESC_s *pDesc, UINT32 Src, UINT32 Dest, UINT32 *pRpt,
                         UINT32 Size, UINT32 Ctrl)
{
    pDesc->pSrcAddr = Src;
    pDesc->pDestAddr = Dest;
    pDesc->pNextDesc = 0U;
    pDesc->pStatus = FioPhys(pRpt);
    pDesc->DataSize = Size;
    pDesc->Ctrl.Data = Ctrl;
}

/*
 * The split set-up of both directions. A part the caller did not ask for is
 * derived from the other and travels through its scratch area of the bounce
 * buffer: a read drops it there, a program sends erased (0xFF) bytes from it.
 */
static void FioDmaSetupDsm(SIVO_FLASH_TX_s *pFlashTx, UINT32 Program)
{
    const SIVO_FLASH_TX_ARG_s * const pArg = &pFlashTx->Arg;
    const SIVO_NAND_DEV_LOGIC_INFO_s * const pGeo = &pArg->pNandDev->DevLogicInfo;
    UINT32 MainLen = pArg->MainLen;
    UINT32 SpareLen = pArg->SpareLen;
    UINT8 *pMain = pArg->pMain;
    UINT8 *pSpare = pArg->pSpare;

    if (MainLen == 0U && SpareLen == 0U)
        SivoUtility_FatalStop();

    if (SpareLen == 0U) {
        SpareLen = (MainLen / pGeo->MainSize) * pGeo->SpareSize;
        if (SpareLen > SIVO_FIO_BUF_SPARE_SIZE)
            SivoUtility_FatalStop();
        pSpare = &g_FioBuf[SIVO_FIO_BUF_SPARE_OFFSET];
        if (Program)
            memset(pSpare, 0xff, SpareLen);
    } else if (MainLen == 0U) {
        MainLen = (SpareLen / pGeo->SpareSize) * pGeo->MainSize;
        if (MainLen > SIVO_FIO_BUF_MAIN_SIZE)
            SivoUtility_FatalStop();
        pMain = &g_FioBuf[SIVO_FIO_BUF_MAIN_OFFSET];
        if (Program)
            memset(pMain, 0xff, MainLen);
    }

    const UINT32 Fifo = SivoRTSL_MmuVirtToPhys(SivoCSL_FDmaGetFiFoBase());

    if (Program) {
        SivoRTSL_CacheCleanDataCacheRange(pMain, MainLen);
        SivoRTSL_CacheCleanDataCacheRange(pSpare, SpareLen);
        FioBuildDesc(&g_MainDmaReq, FioPhys(pMain), Fifo, &g_MainDmaRpt, MainLen,
                     FIO_MAIN_DESC_CTRL_PROGRAM);
        FioBuildDesc(&g_SpareDmaReq, FioPhys(pSpare), Fifo, &g_SpareDmaRpt, SpareLen, 0U);
    } else {
        SivoRTSL_CacheFlushDataCacheRange(pMain, MainLen);
        SivoRTSL_CacheFlushDataCacheRange(pSpare, SpareLen);
        FioBuildDesc(&g_MainDmaReq, Fifo, FioPhys(pMain), &g_MainDmaRpt, MainLen,
                     FIO_MAIN_DESC_CTRL_READ);
        FioBuildDesc(&g_SpareDmaReq, Fifo, FioPhys(pSpare), &g_SpareDmaRpt, SpareLen, 0U);
    }

    SivoRTSL_CacheCleanDataCacheRange(&g_MainDmaReq, SIVO_DMA_DESC_SIZE);
    SivoRTSL_CacheCleanDataCacheRange(&g_SpareDmaReq, SIVO_DMA_DESC_SIZE);

    SivoCSL_FDmaDescReqDsm((SIVO_DMA_DESC_s *)(uintptr_t)FioPhys(&g_MainDmaReq),
                           (SIVO_DMA_DESC_s *)(uintptr_t)FioPhys(&g_SpareDmaReq));
    SivoCSL_FioDmaDsmSetup(Program, pArg->Addr, MainLen, SpareLen);
}

void SivoRTSL_FioDmaSetupDev2MemDsm(SIVO_FLASH_TX_s *pFlashTx)
{
    FioDmaSetupDsm(pFlashTx, 0U);
}

void SivoRTSL_FioDmaSetupMem2DevDsm(SIVO_FLASH_TX_s *pFlashTx)
{
    FioDmaSetupDsm(pFlashTx, 1U);
}

/* One buffer, no descriptors: the main buffer, or the spare one when no main bytes travel. */
static void FioDmaSetupPlain(SIVO_FLASH_TX_s *pFlashTx, UINT32 Program)
{
    const SIVO_FLASH_TX_ARG_s * const pArg = &pFlashTx->Arg;
    UINT32 Len = pArg->MainLen;
    UINT8 *pBuf = pArg->pMain;

    if (Len == 0U) {
        Len = pArg->SpareLen;
        pBuf = pArg->pSpare;
    }
    if (Len == 0U)
        SivoUtility_FatalStop();

    if (Program)
        SivoRTSL_CacheCleanDataCacheRange(pBuf, Len);
    else
        SivoRTSL_CacheFlushDataCacheRange(pBuf, Len);
    SivoCSL_FioDmaSetup(Program, pArg->Addr, Len);
}

void SivoRTSL_FioDmaSetupDev2Mem(SIVO_FLASH_TX_s *pFlashTx)
{
    FioDmaSetupPlain(pFlashTx, 0U);
}

void SivoRTSL_FioDmaSetupMem2Dev(SIVO_FLASH_TX_s *pFlashTx)
{
    FioDmaSetupPlain(pFlashTx, 1U);
}

/* The latches do not wait: they are called after the completion waits. */
void SivoRTSL_FioWaitCmdInt(void)
{
    g_SivoRTSL_FioCtrl.FlashTx.EccRpt = SivoCSL_FioTakeEccRpt();
}

void SivoRTSL_FioWaitDmaInt(void)
{
    g_SivoRTSL_FioCtrl.FlashTx.FioDmaStatus = SivoCSL_FioTakeDmaStatus();
}

int SivoRTSL_FioDmaParseStatus(void)
{
    SIVO_FIO_DMA_STATUS_REG_u Status;

    Status.Data = g_SivoRTSL_FioCtrl.FlashTx.FioDmaStatus;
    return SivoCSL_FioDmaParseStatus(&Status);
}

int FioEccRptErParse(void)
{
    SIVO_FIO_ECC_REPORT_REG_u Rpt;

    Rpt.Data = g_SivoRTSL_FioCtrl.FlashTx.EccRpt;
    return SivoCSL_FioParseEccRpt(&Rpt);
}

/*
 * An erased sector is no BCH codeword, so reading an erased page reports it
 * uncorrectable. The report is forgiven only when every sector of the
 * transfer looks erased (first parity byte 0xFF): one erased-looking slot
 * says nothing about the data of the other sectors or pages.
 */
int FioBchSpareCmp(SIVO_NAND_DEV_s *pDev, UINT8 *pSpare, UINT32 Pages)
{
    const UINT32 Slots = Pages * pDev->DevLogicInfo.SectorsPerPage;
    const NAND_SPARE_LAYOUT_LARGE_s *pSlot = (const NAND_SPARE_LAYOUT_LARGE_s *)pSpare;

    if (Slots == 0U)
        return 0;
    if (pSpare == NULL)
        return -2;
    for (UINT32 i = 0; i < Slots; i++) {
        if (pSlot[i].Rsv2[0] != 0xffU)
            return -2;
    }
    return 0;
}

int SivoRTSL_FioParseEccRpt(SIVO_NAND_DEV_s *pDev, UINT8 *pSpare, UINT32 Pages)
{
    if (FioEccRptErParse() != -2)
        return 0;
    return FioBchSpareCmp(pDev, pSpare, Pages);
}

static void FioSettle(void)
{
    volatile UINT32 Count = FIO_RESET_SETTLE_COUNT;

    while (Count != 0U)
        Count = Count - 1U;
}

void SivoRTSL_FioResetAll(void)
{
    SivoCSL_RctSetSoftReset1(FIO_RESET_BITS);
    FioSettle();
    SivoCSL_RctSetSoftReset1(0U);
    FioSettle();
}

void SivoRTSL_FioExitRandomMode(void)
{
    SivoCSL_FioCtrlWriteField(SIVO_FIO_CTRL_RANDOM_READ_MODE, 0U);
}

}
