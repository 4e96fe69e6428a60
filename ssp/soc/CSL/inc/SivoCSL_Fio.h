/* Register layer of the flash I/O controller, the flash DMA engine and the I2S mode register. */
#ifndef SIVO_CSL_FIO_H
#define SIVO_CSL_FIO_H

#include "Reg/SivoReg_Fio.h"
#include "Reg/SivoReg_FDma.h"
#include "Reg/SivoReg_I2s.h"

SIVO_EXTERN_C_BEGIN

void SivoCSL_I2sEnableFdma(SIVO_I2S_REG_s *pI2sReg);

UINT32 SivoCSL_FDmaGetFiFoBase(void);
void SivoCSL_FDmaDescReqDsm(SIVO_DMA_DESC_s *pMainDmaReq, SIVO_DMA_DESC_s *pSpareDmaReq);
void SivoCSL_FioDmaDsmSetup(UINT32 ReadMem, UINT32 Addr, UINT32 MainLen, UINT32 SpareLen);
void SivoCSL_FioDmaSetup(UINT32 ReadMem, UINT32 Addr, UINT32 Len);

/*
 * The only code that touches flash I/O registers: the NAND controller steps
 * and the run-time driver go through these.
 */
UINT32 SivoCSL_FioGetCtrl(void);
void SivoCSL_FioSetCtrl(UINT32 FioCtrl);
void SivoCSL_FioCtrlWriteField(UINT32 Mask, UINT32 Value);
void SivoCSL_FioSetDsmCtrl(UINT32 DsmWord);
void SivoCSL_FioSetDmaAddrHeld(UINT32 Addr);
UINT32 SivoCSL_FioTakeEccRpt(void);
UINT32 SivoCSL_FioTakeDmaStatus(void);

void SivoCSL_FDmaSetDsmCtrl(UINT32 DsmWord);

int SivoCSL_FioDmaParseStatus(SIVO_FIO_DMA_STATUS_REG_u *pFioDmaStatus);
int SivoCSL_FioParseEccRpt(SIVO_FIO_ECC_REPORT_REG_u *pEccRpt);

SIVO_EXTERN_C_END

#endif
