/*
 * Flash I/O controller register layer: the DMA control word, the control and
 * split words that the NAND steps set, the report latches, and the decodes of
 * latched words. No other file writes a flash I/O register.
 */
#include "SivoCSL_RegAccess.h"
#include "SivoCSL_Fio.h"

extern "C" {

SIVO_FIO_REG_s * const pSivoFIO_Reg = (SIVO_FIO_REG_s *)SIVO_FIO_BASE_ADDR;

/* Burst code 6 moves 512-byte blocks; short transfers use code 1. */
static UINT32 FioDmaBurstCode(UINT32 ByteCount)
{
    return (ByteCount > 16U) ? 6U : 1U;
}

void SivoCSL_FioDmaDsmSetup(UINT32 ReadMem, UINT32 Addr, UINT32 MainLen, UINT32 SpareLen)
{
    const UINT32 Count = (MainLen + SpareLen) & SIVO_FIO_DMA_BYTE_COUNT_MASK;
    const UINT32 Program = (ReadMem != 0U) ? 1U : 0U;
    const UINT32 BusXfrSize = Program ? 3U : 2U;

    pSivoFIO_Reg->DmaAddr = Addr;
    /* Written last and whole: this write starts the transfer. */
    pSivoFIO_Reg->DmaCtrl.Data = Count
                               | (BusXfrSize << SIVO_FIO_DMA_BUS_XFR_SHIFT)
                               | (FioDmaBurstCode(Count) << SIVO_FIO_DMA_BURST_SHIFT)
                               | (Program ? SIVO_FIO_DMA_READ_MEM : 0U)
                               | SIVO_FIO_DMA_ENABLE;
}

void SivoCSL_FioDmaSetup(UINT32 ReadMem, UINT32 Addr, UINT32 Len)
{
    const UINT32 Count = Len & SIVO_FIO_DMA_BYTE_COUNT_MASK;

    pSivoFIO_Reg->DmaAddr = Addr;
    pSivoFIO_Reg->DmaCtrl.Data = Count
                               | (2U << SIVO_FIO_DMA_BUS_XFR_SHIFT)
                               | (FioDmaBurstCode(Count) << SIVO_FIO_DMA_BURST_SHIFT)
                               | ((ReadMem != 0U) ? SIVO_FIO_DMA_READ_MEM : 0U)
                               | SIVO_FIO_DMA_ENABLE;
}

UINT32 SivoCSL_FioGetCtrl(void)
{
    return pSivoFIO_Reg->FioCtrl.Data;
}

void SivoCSL_FioSetCtrl(UINT32 FioCtrl)
{
    pSivoFIO_Reg->FioCtrl.Data = FioCtrl;
}

/* One read-modify-write of FioCtrl: the bits of Mask become those of Value. */
void SivoCSL_FioCtrlWriteField(UINT32 Mask, UINT32 Value)
{
    SivoCSL_RegWriteField(&pSivoFIO_Reg->FioCtrl.Data, Mask, Value);
}

void SivoCSL_FioSetDsmCtrl(UINT32 DsmWord)
{
    pSivoFIO_Reg->DsmCtrl.Data = DsmWord;
}

/* Repeated until the register reads back the address (the erase relies on it). */
void SivoCSL_FioSetDmaAddrHeld(UINT32 Addr)
{
    do {
        pSivoFIO_Reg->DmaAddr = Addr;
    } while (pSivoFIO_Reg->DmaAddr != Addr);
}

/* The report words are read once and cleared, so the next latch sees only its own transfer. */
UINT32 SivoCSL_FioTakeEccRpt(void)
{
    const UINT32 Rpt = pSivoFIO_Reg->EccRpt.Data;

    pSivoFIO_Reg->EccRpt.Data = 0U;
    return Rpt;
}

UINT32 SivoCSL_FioTakeDmaStatus(void)
{
    const UINT32 Status = pSivoFIO_Reg->DmaStatus.Data;

    pSivoFIO_Reg->DmaStatus.Data = 0U;
    return Status;
}

/*
 * A read error outranks an address error. The done bit is not judged: the
 * latch is taken only after the completion wait, and a word with no error
 * bit is a transfer that went through.
 */
int SivoCSL_FioDmaParseStatus(SIVO_FIO_DMA_STATUS_REG_u *pFioDmaStatus)
{
    const UINT32 Status = pFioDmaStatus->Data;

    if (Status & SIVO_FIO_DMA_STATUS_READ_ERROR)
        return -1;
    if (Status & SIVO_FIO_DMA_STATUS_ADDR_ERROR)
        return -2;
    return 0;
}

int SivoCSL_FioParseEccRpt(SIVO_FIO_ECC_REPORT_REG_u *pEccRpt)
{
    const UINT32 Rpt = pEccRpt->Data;

    if (Rpt & SIVO_FIO_ECC_RPT_FAILED)
        return -2;
    if (Rpt & SIVO_FIO_ECC_RPT_CORRECTED)
        return -1;
    return 0;
}

}
