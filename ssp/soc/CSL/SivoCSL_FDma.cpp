/* Flash DMA register layer: the split word, and arming the engine with the main and spare descriptors. */
#include "SivoCSL_Fio.h"

extern "C" {

SIVO_FDMA_REG_s * const _pSivoFDMA_Reg = (SIVO_FDMA_REG_s *)SIVO_FDMA_BASE_ADDR;

UINT32 SivoCSL_FDmaGetFiFoBase(void)
{
    return SIVO_FDMA_FIFO_ADDR;
}

/* Holds the same split word as the flash I/O controller's DsmCtrl. */
void SivoCSL_FDmaSetDsmCtrl(UINT32 DsmWord)
{
    _pSivoFDMA_Reg->DsmCtrl.Data = DsmWord;
}

/*
 * Both descriptor addresses are physical. The spare channel's own count and
 * addresses stay untouched: in split mode the engine cuts the one stream
 * between the two descriptors by the jump sizes of its DsmCtrl.
 */
void SivoCSL_FDmaDescReqDsm(SIVO_DMA_DESC_s *pMainDmaReq, SIVO_DMA_DESC_s *pSpareDmaReq)
{
    SIVO_FDMA_REG_s * const pFDmaReg = (SIVO_FDMA_REG_s *)SIVO_FDMA_BASE_ADDR;

    pFDmaReg->Main.Status.Data = 0U;
    pFDmaReg->Spare.Status.Data = 0U;
    pFDmaReg->MainDesc = (UINT32)(uintptr_t)pMainDmaReq;
    pFDmaReg->SpareDesc = (UINT32)(uintptr_t)pSpareDmaReq;
    pFDmaReg->Main.Ctrl.Data = SIVO_DMA_CTRL_ENABLE | SIVO_DMA_CTRL_DESC_MODE;
}

}
