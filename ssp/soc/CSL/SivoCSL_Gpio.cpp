/* Pin multiplexer register layer: per-pin and per-group function planes. */
#include "SivoCSL_Gpio.h"
#include "SivoCSL_RegAccess.h"

extern "C" {

SIVO_IOMUX_REG_s *pSivoIOMUX_Reg = (SIVO_IOMUX_REG_s *)SIVO_IOMUX_BASE_ADDR;

SIVO_GPIO_REG_s * const pSivoGPIO_Reg[SIVO_NUM_GPIO_GROUP] = {
    (SIVO_GPIO_REG_s *)SIVO_GPIO0_BASE_ADDR,
    (SIVO_GPIO_REG_s *)SIVO_GPIO1_BASE_ADDR,
    (SIVO_GPIO_REG_s *)SIVO_GPIO2_BASE_ADDR,
    (SIVO_GPIO_REG_s *)SIVO_GPIO3_BASE_ADDR,
};

/* New plane contents take effect on a pulse of RegCtrl.Enable. */
static void IOMUX_CommitPlanes(void)
{
    SivoCSL_RegSetBits(&pSivoIOMUX_Reg->RegCtrl.Data, 1U);
    SivoCSL_RegClearBits(&pSivoIOMUX_Reg->RegCtrl.Data, 1U);
}

// The function number is spread over three planes, one bit per pin: bit 0 goes to Low, bit 1 to
// Mid, bit 2 to Hi. AltFunc 5 at BitPos 3 sets bit 3 in Low and Hi and clears it in Mid. Higher
// bits of AltFunc are dropped, and the group's other pins keep their functions.
int SivoCSL_GpioEnableAltFunc(UINT32 PinGroup, UINT32 BitPos, UINT32 AltFunc)
{
    SIVO_IOMUX_PIN_CONFIG_REG_s *pPlanes = &pSivoIOMUX_Reg->RegSet[PinGroup];
    const UINT32 Bit = 1U << BitPos;

    SivoCSL_RegWriteField(&pPlanes->RegValLow, Bit, ((AltFunc >> 0) & 1U) << BitPos);
    SivoCSL_RegWriteField(&pPlanes->RegValMid, Bit, ((AltFunc >> 1) & 1U) << BitPos);
    SivoCSL_RegWriteField(&pPlanes->RegValHi,  Bit, ((AltFunc >> 2) & 1U) << BitPos);
    IOMUX_CommitPlanes();
    return 0;
}

// Replaces the three planes whole, so pPinFuncs must hold three words, low plane first, with a bit
// for every pin of the group.
int SivoCSL_GpioSetPinGrpFunc(UINT32 PinGroup, const UINT32 *pPinFuncs)
{
    SIVO_IOMUX_PIN_CONFIG_REG_s *pPlanes = &pSivoIOMUX_Reg->RegSet[PinGroup];

    pPlanes->RegValLow = pPinFuncs[0];
    pPlanes->RegValMid = pPinFuncs[1];
    pPlanes->RegValHi  = pPinFuncs[2];
    IOMUX_CommitPlanes();
    return 0;
}

}
