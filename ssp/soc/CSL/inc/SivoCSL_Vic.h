/* Interrupt-controller register layer. IntID must be 0-95; nothing is checked here. */
#ifndef SIVO_CSL_VIC_H
#define SIVO_CSL_VIC_H

#include "SivoVic.h"
#include "Reg/SivoReg_Vic.h"

SIVO_EXTERN_C_BEGIN

int SivoCSL_VicIntSetPriority(SIVO_VIC_INT_ID_e IntID, UINT32 Priority);
int SivoCSL_VicIntConfig(SIVO_VIC_INT_ID_e IntID, SIVO_VIC_INT_CONFIG_e IntConfig);

SIVO_EXTERN_C_END

#endif
