/* Pin functions and GPIO groups. */
#ifndef SIVO_GPIO_H
#define SIVO_GPIO_H

#include "SivoTypes.h"
#include "SivoGpioPinId.h"

SIVO_EXTERN_C_BEGIN

int SivoRTSL_GpioConfigAltFunc(SIVO_GPIO_PIN_ID_e GpioPinID);

SIVO_EXTERN_C_END

#endif
