/*
 * Delay values of the RTC and PWC layers: Cortex clock cycles per
 * millisecond, refreshed whenever the Cortex clock is read back.
 */
#include "SivoCSL_Pll.h"

extern "C" {

UINT32 RtcDelayMS;
UINT32 PwcDelayMS;

void SivoCSL_RtcSetDelayTime(UINT32 Frequency)
{
    RtcDelayMS = Frequency / 1000U;
}

void SivoCSL_PwcSetDelayTime(UINT32 Frequency)
{
    PwcDelayMS = Frequency / 1000U;
}

}
