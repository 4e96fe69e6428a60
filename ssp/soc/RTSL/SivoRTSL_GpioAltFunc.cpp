/* Claiming one pin for an alternate function. */
#include "SivoGpio.h"
#include "SivoCSL_Gpio.h"
#include "SivoCSL_RegAccess.h"

extern "C" {

// Clears the pin's mask bit, then selects its function; an out-of-range pin returns -1 before any
// register is touched.
int SivoRTSL_GpioConfigAltFunc(SIVO_GPIO_PIN_ID_e GpioPinID)
{
    const UINT32 PinID = (UINT32)GpioPinID;
    const UINT32 PinNo = PinID & 0xfffU;

    if (PinNo >= SIVO_NUM_GPIO_PIN)
        return -1;

    // Id 0x1025 is pin 37: group 1, bit 5, function 1.
    const UINT32 Group = PinNo / 32U;
    const UINT32 Bit = PinID & 0x1fU;
    const UINT32 Func = PinID >> 12;

    SivoCSL_RegClearBits(&pSivoGPIO_Reg[Group]->PinMask.Data, 1U << Bit);
    SivoCSL_GpioEnableAltFunc(Group, Bit, Func);
    return 0;
}

}
