/*
 * Clock, reset and PLL block register layer outside the PLLs: the block's
 * register structure, the soft-reset lines, the UART clock divider and the
 * GPIO pads' drive strengths.
 */
#include "SivoCSL_Rct.h"

extern "C" {

SIVO_RCT_REG_s * const pSivoRCT_Reg = (SIVO_RCT_REG_s *)SIVO_RCT_BASE_ADDR;

void SivoCSL_RctSetSoftReset1(UINT32 Lines)
{
    pSivoRCT_Reg->SoftReset1.Data = Lines;
}

void SivoCSL_RctSetUartDivider(UINT32 Divider)
{
    pSivoRCT_Reg->UartDivider.Data = Divider;
}

void SivoCSL_RctSetGpioDriveStrength(UINT32 Group, UINT32 DS0, UINT32 DS1)
{
    pSivoRCT_Reg->IoCtrlGpioDS[Group].DS0 = DS0;
    pSivoRCT_Reg->IoCtrlGpioDS[Group].DS1 = DS1;
}

}
