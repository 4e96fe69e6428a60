/* Pin multiplexer register layer. */
#ifndef SIVO_CSL_GPIO_H
#define SIVO_CSL_GPIO_H

#include "Reg/SivoReg_Gpio.h"
#include "Reg/SivoReg_IoMux.h"

/* Sets pin functions, either for one pin or for a whole group from an array of words. */
SIVO_EXTERN_C_BEGIN

int SivoCSL_GpioEnableAltFunc(UINT32 PinGroup, UINT32 BitPos, UINT32 AltFunc);
int SivoCSL_GpioSetPinGrpFunc(UINT32 PinGroup, const UINT32 *pPinFuncs);

SIVO_EXTERN_C_END

#endif
