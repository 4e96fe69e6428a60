/* I2S mode register: hands the shared DMA to the flash path. */
#include "SivoCSL_Fio.h"
#include "SivoCSL_RegAccess.h"

extern "C" {

SIVO_I2S_REG_s * const pSivoI2S_Reg[SIVO_NUM_I2S_CHANNEL] = {
    (SIVO_I2S_REG_s *)SIVO_I2S_BASE_ADDR,
};

/* Two separate read-modify-writes; the other bits of the register keep their values. */
void SivoCSL_I2sEnableFdma(SIVO_I2S_REG_s *pI2sReg)
{
    SivoCSL_RegClearBits(&pI2sReg->BitmuxMode24.Data, SIVO_I2S_FDMA_BURST);
    SivoCSL_RegClearBits(&pI2sReg->BitmuxMode24.Data, SIVO_I2S_DMA_BOOT_SEL);
}

}
