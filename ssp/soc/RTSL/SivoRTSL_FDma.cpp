/* Flash DMA run-time driver: the completion wait and the decode of the latched channel statuses. */
#include "SivoFio.h"
#include "SivoCSL_Fio.h"

extern "C" {

SIVO_RTSL_DMA_CTRL_s SivoRTSL_DmaCtrl;

void SivoRTSL_FDmaWaitInt(void)
{
    SIVO_FDMA_REG_s * const pFDmaReg = _pSivoFDMA_Reg;
    SIVO_DMA_CHAN_s * const pChan = &SivoRTSL_DmaCtrl.DmaChan[SIVO_DMA_CHANNEL_FDMA];

    while ((pFDmaReg->IrqStatus.Data & (1U << SIVO_DMA_CHANNEL_FDMA)) == 0U) {
    }

    pChan->Status = pFDmaReg->Main.Status.Data;
    pFDmaReg->Main.Status.Data = 0U;
    pChan->SpareStatus = pFDmaReg->Spare.Status.Data;
    pFDmaReg->Spare.Status.Data = 0U;
}

/*
 * A transfer failed when either channel reports any error bit (data, bus,
 * memory or descriptor). Done bits are not judged: the spare descriptor asks
 * for no done interrupt, so whether the spare channel posts done is the
 * engine's business, and the completion wait has already seen the transfer
 * end.
 */
int SivoRTSL_FDmaParseStatus(void)
{
    const SIVO_DMA_CHAN_s * const pChan = &SivoRTSL_DmaCtrl.DmaChan[SIVO_DMA_CHANNEL_FDMA];

    if (pChan->Status & SIVO_DMA_MAIN_STATUS_ERRORS)
        return -1;
    if (pChan->SpareStatus & SIVO_DMA_SPARE_STATUS_ERRORS)
        return -1;
    return 0;
}

}
