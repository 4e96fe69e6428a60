/*
 * PLLs and clock domains: the PLL index, the clock-domain record through which
 * the rest of the system learns clock frequencies, and the PLL set-up calls.
 */
#ifndef SIVO_PLL_H
#define SIVO_PLL_H

#include "SivoTypes.h"

/* Indexes the per-PLL arrays of the clock-domain record and the PLL register table. */
enum _SIVO_PLL_IDX_e_ : UINT8 {
    SIVO_PLL_VOUT_LCD = 0,
    SIVO_PLL_SD,
    SIVO_PLL_SENSOR,
    SIVO_PLL_IDSP,
    SIVO_PLL_DDRIO,
    SIVO_PLL_CORE,          /* runs at twice the core clock */
    SIVO_PLL_AUDIO,
    SIVO_PLL_HDMI,          /* the TV video-output clock is one tenth of it */
    SIVO_PLL_CORTEX,
    SIVO_PLL_ENET,
    SIVO_NUM_PLL
};

/* External sources a PLL reference may be taken from (VaSrcClkFreq entries). */
enum _SIVO_PLL_VA_EXT_CLK_e_ : UINT8 {
    SIVO_PLL_VA_EXT_XXGPIO125 = 0,
    SIVO_PLL_VA_EXT_CLK_SI,
    SIVO_PLL_VA_EXT_LVDS_SCLK,
    SIVO_PLL_VA_EXT_MIPI_CLK,
    SIVO_PLL_VA_EXT_MIPI_PIP_CLK,
    SIVO_NUM_PLL_VA_EXT_CLK
};

/* Frequencies (Hz) of clocks that come from outside the chip. */
typedef struct _SIVO_PLL_EXT_CLK_CONFIG_s_ {
    UINT32  VoutLcdFreq;
    UINT32  VoutTvFreq;
    UINT32  AudioFreq;
    UINT32  Audio1ChFreq;
    UINT32  SpClkSelection;
    UINT32  VaSrcClkFreq[SIVO_NUM_PLL_VA_EXT_CLK];
} SIVO_PLL_EXT_CLK_CONFIG_s;

SIVO_STATIC_ASSERT(sizeof(SIVO_PLL_EXT_CLK_CONFIG_s) == 40, "ten words");

/* Every frequency in hertz. */
typedef struct _SIVO_CLK_DOMAIN_CTRL_s_ {
    UINT32                      ClkRefFreq;                     /* the board's reference clock */
    UINT32                      PllRefFreq[SIVO_NUM_PLL];       /* the reference each PLL runs from */
    UINT32                      PllOutClkFreq[SIVO_NUM_PLL];    /* output as last read back */
    SIVO_PLL_EXT_CLK_CONFIG_s   ExtClkConfig;
    float                       fPllVcoFreq[SIVO_NUM_PLL];      /* VCO as last read back */
} SIVO_CLK_DOMAIN_CTRL_s;

SIVO_STATIC_ASSERT(offsetof(SIVO_CLK_DOMAIN_CTRL_s, PllRefFreq) == 4, "PllRefFreq");
SIVO_STATIC_ASSERT(offsetof(SIVO_CLK_DOMAIN_CTRL_s, PllOutClkFreq) == 44, "PllOutClkFreq");
SIVO_STATIC_ASSERT(offsetof(SIVO_CLK_DOMAIN_CTRL_s, ExtClkConfig) == 84, "ExtClkConfig");
SIVO_STATIC_ASSERT(offsetof(SIVO_CLK_DOMAIN_CTRL_s, fPllVcoFreq) == 124, "fPllVcoFreq");
SIVO_STATIC_ASSERT(sizeof(SIVO_CLK_DOMAIN_CTRL_s) == 164, "clock-domain record");

SIVO_EXTERN_C_BEGIN

extern SIVO_CLK_DOMAIN_CTRL_s SivoClkDomainCtrl;

/* Cortex clock cycles per millisecond, kept for the RTC and PWC layers. */
extern UINT32 RtcDelayMS;
extern UINT32 PwcDelayMS;

/* Start-up: records the reference and the external clocks, sets each PLL's
 * integer or fractional mode and reads every clock back. Always 0. */
int SivoRTSL_PllInit(UINT32 RefFreq, const SIVO_PLL_EXT_CLK_CONFIG_s *pExtClkConfig);
/* Records a new reference and reads every clock back. Always 0. */
int SivoRTSL_PllSetClkRef(UINT32 RefFreq);

/* Programs PLL PllIdx for Frequency Hz (0 powers it down): 0, or -1 with no
 * register written when the request cannot be programmed. */
int SivoRTSL_PllSetFreq(enum _SIVO_PLL_IDX_e_ PllIdx, UINT32 Frequency);

/* Clamped clock setters; each reads its clock back afterwards. Always 0. */
int SivoRTSL_PllSetIdspClk(UINT32 Frequency);
int SivoRTSL_PllSetCoreClk(UINT32 Frequency);
int SivoRTSL_PllSetCortexClk(UINT32 Frequency);

SIVO_EXTERN_C_END

#endif
