/*
 * PLL run-time layer: the read-back of each PLL's output from its registers,
 * the clock getters that refresh SivoClkDomainCtrl, and the coefficient rules
 * of the PLL setter.
 */
#ifndef SIVO_RTSL_PLL_H
#define SIVO_RTSL_PLL_H

#include "SivoPll.h"

/* Coefficients of one PLL setting. */
typedef struct _SIVO_PLL_COEFF_s_ {
    double  Ratio;          /* (IntProg + 1) / (Sout + 1): output ahead of the post-divider per reference */
    UINT32  IntProg:    7;  /* integer multiplier - 1 */
    UINT32  Sdiv:       4;  /* reference multiplier - 1; always 0 */
    UINT32  Sout:       4;  /* output divider - 1 */
    UINT32  Reserved:   17;
} SIVO_PLL_COEFF_s;

SIVO_STATIC_ASSERT(sizeof(SIVO_PLL_COEFF_s) == 16, "Ratio and one packed word");

#define SIVO_NUM_PLL_CLK_GETTER     11

SIVO_EXTERN_C_BEGIN

typedef UINT32 (*SIVO_PLL_GET_CLK_FREQ_f)(void);
extern const SIVO_PLL_GET_CLK_FREQ_f PLL_GetPllOutClkFreqTable[SIVO_NUM_PLL_CLK_GETTER];

UINT32 PLL_GetPllFreq(enum _SIVO_PLL_IDX_e_ PllIdx);

UINT32 PLL_GetVoutTvClkFreq(void);
UINT32 PLL_GetVoutLcdClkFreq(void);
UINT32 PLL_GetSdClkFreq(void);
UINT32 PLL_GetHdmiClkFreq(void);
UINT32 PLL_GetAudioClkFreq(void);
UINT32 PLL_GetSensorClkFreq(void);
UINT32 PLL_GetIdspClkFreq(void);
UINT32 PLL_GetDdrioClkFreq(void);
UINT32 PLL_GetCoreClkFreq(void);
UINT32 PLL_GetCortexClkFreq(void);
UINT32 PLL_GetEnetClkFreq(void);

/* RefIn: the PLL's reference after its pre-scaler; Target: the frequency
 * ahead of the post-divider. 0, or -1 when no divider and multiplier of the
 * PLL reach the target (nothing is then filled in). */
int SivoRTSL_CalculatePllCoeff(UINT32 RefIn, UINT32 Target, SIVO_PLL_COEFF_s *pCoeff);
int SivoRTSL_CalculateHdmiPllCoeff(UINT32 RefIn, UINT32 Target, SIVO_PLL_COEFF_s *pCoeff);

SIVO_EXTERN_C_END

#endif
