/* The clock, reset and PLL block's register structure. */
#include "Reg/SivoReg_Rct.h"

extern "C" {

SIVO_RCT_REG_s * const pSivoRCT_Reg = (SIVO_RCT_REG_s *)SIVO_RCT_BASE_ADDR;

}
