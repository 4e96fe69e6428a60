/* Start-up step of the flash path: take the shared DMA away from the I2S block. */
#include "SivoFio.h"
#include "SivoCSL_Fio.h"

extern "C" {

void SivoRTSL_I2sEnableFdma(void)
{
    SivoCSL_I2sEnableFdma(pSivoI2S_Reg[0]);
}

}
