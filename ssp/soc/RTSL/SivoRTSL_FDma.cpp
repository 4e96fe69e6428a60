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
 * Both channels carry data in every split transfer, so each must report
 * done and no error bit at all (data, bus, memory or descriptor).
 */
int SivoRTSL_FDmaParseStatus(void)
{
    const SIVO_DMA_CHAN_s * const pChan = &SivoRTSL_DmaCtrl.DmaChan[SIVO_DMA_CHANNEL_FDMA];

    if (pChan->Status & SIVO_DMA_MAIN_STATUS_ERRORS)
        return -1;
    if (pChan->SpareStatus & SIVO_DMA_SPARE_STATUS_ERRORS)
        return -1;
    if ((pChan->Status & SIVO_DMA_STATUS_DONE) == 0U ||
        (pChan->SpareStatus & SIVO_DMA_STATUS_DONE) == 0U)
        return -1;
    return 0;
}

}
