/*
 * The whole run of the utility: platform set-up, console and banner, the
 * result record for the host and the hand-over to address 0.
 */
#include <string.h>

#include "SivoFwProg.h"
#include "SivoNonOS_Uart.h"
#include "SivoPll.h"
#include "SivoCache.h"
#include "SivoGpio.h"
#include "SivoFio.h"

#define MEMFWPROG_RULE  "----------------------------------------------------------------"
#define MEMFWPROG_LOGO                                                  \
    "\r\n"                                                              \
    MEMFWPROG_RULE "\r\n"                                               \
    " NAND Flash Programming Utility" "\r\n"                            \
    " Writes the carried firmware images to NAND with read-back verification" "\r\n" \
    MEMFWPROG_RULE "\r\n"

static_assert(sizeof(MEMFWPROG_RULE) - 1 == 64, "the banner's rules are 64 hyphens");

extern "C" {

extern SIVO_FWPROG_RESULT_s __memfwprog_result;
void stop(void);

/* The host learns that the run is over when the utility leaves through address 0. */
static void __attribute__((noreturn)) FwProgHandOver(void)
{
    __asm__ volatile("mov r0, #0\n\tbx r0" ::: "r0", "memory");
    stop();
    __builtin_unreachable();
}

static void FwProgOpenConsole(void)
{
    SivoNonOS_UartInit();
    SivoNonOS_UartPrintf("\x1b[4l");
    SivoNonOS_UartPrintf("\r\n");
    SivoNonOS_UartPrintf(MEMFWPROG_LOGO);
}

int main(void)
{
    SIVO_FWPROG_RESULT_s Result;

    /* 1. Caches: written back and emptied before anything else runs. */
    SivoRTSL_CacheInvalidateEntireDataCache();

    /* 2. Clocks: from the 24 MHz reference, no clocks supplied from outside. */
    SivoRTSL_PllInit(24000000U, NULL);
    SivoRTSL_PllSetCoreClk(216000000U);
    SivoRTSL_PllSetIdspClk(264000000U);
    SivoRTSL_PllSetCortexClk(504000000U);

    /* 3. Pins: the board's pin groups, before any pin is claimed. */
    SivoRTSL_GpioInit(&GpioPinGrpConfig);

    /* 4. Flash path: the DMA handed to the flash, its blocks reset, random-read mode left. */
    SivoRTSL_I2sEnableFdma();
    SivoRTSL_FioResetAll();
    SivoRTSL_FioExitRandomMode();

    FwProgOpenConsole();

    memset(&Result, 0, sizeof(Result));
    Result.Magic = SIVO_FWPROG_RESULT_MAGIC;

    memcpy(&__memfwprog_result, &Result, sizeof(Result));
    SivoNonOS_UartPrintf("\r\n\t- Re-enter USB Download Mode to Verify (addr 0x0) -\r\n");
    FwProgHandOver();
}

}
