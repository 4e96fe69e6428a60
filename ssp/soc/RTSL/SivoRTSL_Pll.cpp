/*
 * PLLs and clock domains: each PLL's output is computed from its registers
 * and recorded in SivoClkDomainCtrl, the one place where the rest of the
 * system learns clock frequencies.
 *
 * The arithmetic is double precision, rounding to nearest (the mode the
 * start-up code leaves the floating-point unit in); conversions to integers
 * truncate.
 */
#include "SivoRTSL_Pll.h"
#include "SivoCSL_Pll.h"

#define PLL_DEFAULT_REF_FREQ    24000000U

extern "C" {

SIVO_CLK_DOMAIN_CTRL_s SivoClkDomainCtrl = {
    .ClkRefFreq = PLL_DEFAULT_REF_FREQ,
    .PllRefFreq = {
        PLL_DEFAULT_REF_FREQ, PLL_DEFAULT_REF_FREQ, PLL_DEFAULT_REF_FREQ, PLL_DEFAULT_REF_FREQ,
        PLL_DEFAULT_REF_FREQ, PLL_DEFAULT_REF_FREQ, PLL_DEFAULT_REF_FREQ, PLL_DEFAULT_REF_FREQ,
        PLL_DEFAULT_REF_FREQ, PLL_DEFAULT_REF_FREQ,
    },
    .PllOutClkFreq = {0},
    .ExtClkConfig = {0, 0, 0, 0, 0, {0, 0, 0, 0, 0}},
    .fPllVcoFreq = {0.0f},
};

UINT32 PLL_GetPllFreq(enum _SIVO_PLL_IDX_e_ PllIdx)
{
    SIVO_PLL_REGS_VAL_s Regs;
    const UINT32 RefFreq = SivoClkDomainCtrl.PllRefFreq[PllIdx];
    double Multiplier, Vco, Out;
    UINT32 OutDivider;

    SivoCSL_PllGetRegsVal(PllIdx, &Regs);

    if ((Regs.Ctrl.Data & (SIVO_PLL_CTRL_FORCE_RESET | SIVO_PLL_CTRL_POWER_DOWN)) != 0U) {
        return 0;
    }
    if ((Regs.Ctrl.Data & SIVO_PLL_CTRL_BYPASS) != 0U) {
        return RefFreq;
    }

    Multiplier = (double)(Regs.Ctrl.Bits.IntProg + 1U);
    if (Regs.Ctrl.Bits.FractionalMode != 0U && Regs.Fraction != 0) {
        Multiplier = Multiplier + (double)Regs.Fraction / 4294967296.0;
    }
    Vco = Multiplier * (double)(UINT32)(RefFreq * (Regs.Ctrl.Bits.Sdiv + 1U)) /
          (double)(Regs.Prescaler.Bits.IntDivValue + 1U);
    OutDivider = (Regs.Ctrl.Bits.Sout + 1U) * (Regs.Postscaler.Bits.IntDivValue + 1U);
    Out = Vco / (double)OutDivider;

    SivoClkDomainCtrl.fPllVcoFreq[PllIdx] = (float)Vco;
    return (UINT32)(Out + 0.5);
}

/* The external source that a selection register pair picks, else the board's reference. */
static UINT32 PLL_SelectedRefFreq(const volatile SIVO_CLK_REF_EXTERNAL_REG_u *pRefSel,
                                  const volatile SIVO_USE_EXTERNAL_VIN_CLK_REG_u *pVinSrc)
{
    if ((pRefSel->Data & 1U) != 0U) {
        return SivoClkDomainCtrl.ExtClkConfig.VaSrcClkFreq[pVinSrc->Data & 3U];
    }
    return SivoClkDomainCtrl.ClkRefFreq;
}

static UINT32 PLL_Record(enum _SIVO_PLL_IDX_e_ PllIdx, UINT32 Freq)
{
    SivoClkDomainCtrl.PllOutClkFreq[PllIdx] = Freq;
    return Freq;
}

/* The TV clock, one tenth of the HDMI PLL; kept in the HDMI entry until the HDMI getter runs. */
UINT32 PLL_GetVoutTvClkFreq(void)
{
    SivoClkDomainCtrl.PllRefFreq[SIVO_PLL_HDMI] =
        PLL_SelectedRefFreq(&pSivoRCT_Reg->HdmiRefClkCtrl, &pSivoRCT_Reg->VoutTvRefClkCtrl1);
    return PLL_Record(SIVO_PLL_HDMI, PLL_GetPllFreq(SIVO_PLL_HDMI) / 10U);
}

UINT32 PLL_GetVoutLcdClkFreq(void)
{
    if ((pSivoRCT_Reg->VoutLcdUseVoutTvClk.Data & 1U) != 0U) {
        return PLL_Record(SIVO_PLL_VOUT_LCD, SivoClkDomainCtrl.PllOutClkFreq[SIVO_PLL_HDMI]);
    }
    SivoClkDomainCtrl.PllRefFreq[SIVO_PLL_VOUT_LCD] =
        PLL_SelectedRefFreq(&pSivoRCT_Reg->VoutLcdRefClkCtrl0, &pSivoRCT_Reg->VoutLcdRefClkCtrl1);
    return PLL_Record(SIVO_PLL_VOUT_LCD, PLL_GetPllFreq(SIVO_PLL_VOUT_LCD));
}

UINT32 PLL_GetSdClkFreq(void)
{
    return PLL_Record(SIVO_PLL_SD, PLL_GetPllFreq(SIVO_PLL_SD));
}

UINT32 PLL_GetHdmiClkFreq(void)
{
    SivoClkDomainCtrl.PllRefFreq[SIVO_PLL_HDMI] = SivoClkDomainCtrl.ClkRefFreq;
    return PLL_Record(SIVO_PLL_HDMI, PLL_GetPllFreq(SIVO_PLL_HDMI));
}

UINT32 PLL_GetAudioClkFreq(void)
{
    UINT32 Freq;

    SivoClkDomainCtrl.PllRefFreq[SIVO_PLL_AUDIO] =
        PLL_SelectedRefFreq(&pSivoRCT_Reg->AudioRefClkCtrl0, &pSivoRCT_Reg->AudioRefClkCtrl1);
    Freq = PLL_GetPllFreq(SIVO_PLL_AUDIO);
    if ((pSivoRCT_Reg->AudioExtClkCtrl.Data & 1U) != 0U) {
        Freq = SivoClkDomainCtrl.ExtClkConfig.AudioFreq;
    }
    return PLL_Record(SIVO_PLL_AUDIO, Freq);
}

UINT32 PLL_GetSensorClkFreq(void)
{
    return PLL_Record(SIVO_PLL_SENSOR, PLL_GetPllFreq(SIVO_PLL_SENSOR));
}

UINT32 PLL_GetIdspClkFreq(void)
{
    return PLL_Record(SIVO_PLL_IDSP, PLL_GetPllFreq(SIVO_PLL_IDSP));
}

UINT32 PLL_GetDdrioClkFreq(void)
{
    return PLL_Record(SIVO_PLL_DDRIO, PLL_GetPllFreq(SIVO_PLL_DDRIO));
}

/* Twice the core clock. */
UINT32 PLL_GetCoreClkFreq(void)
{
    return PLL_Record(SIVO_PLL_CORE, PLL_GetPllFreq(SIVO_PLL_CORE));
}

/* The RTC and PWC delay values follow the Cortex clock. */
UINT32 PLL_GetCortexClkFreq(void)
{
    const UINT32 Freq = PLL_Record(SIVO_PLL_CORTEX, PLL_GetPllFreq(SIVO_PLL_CORTEX));

    SivoCSL_PwcSetDelayTime(Freq);
    SivoCSL_RtcSetDelayTime(Freq);
    return Freq;
}

UINT32 PLL_GetEnetClkFreq(void)
{
    return PLL_Record(SIVO_PLL_ENET, PLL_GetPllFreq(SIVO_PLL_ENET));
}

/* The TV getter runs before the LCD getter, which may take the TV clock, and the HDMI getter after both. */
const SIVO_PLL_GET_CLK_FREQ_f PLL_GetPllOutClkFreqTable[SIVO_NUM_PLL_CLK_GETTER] = {
    PLL_GetVoutTvClkFreq,
    PLL_GetVoutLcdClkFreq,
    PLL_GetSdClkFreq,
    PLL_GetHdmiClkFreq,
    PLL_GetAudioClkFreq,
    PLL_GetSensorClkFreq,
    PLL_GetIdspClkFreq,
    PLL_GetDdrioClkFreq,
    PLL_GetCoreClkFreq,
    PLL_GetCortexClkFreq,
    PLL_GetEnetClkFreq,
};

int SivoRTSL_PllSetClkRef(UINT32 RefFreq)
{
    UINT32 i;

    if (RefFreq != SivoClkDomainCtrl.ClkRefFreq) {
        SivoClkDomainCtrl.ClkRefFreq = RefFreq;
        for (i = 0; i < SIVO_NUM_PLL; i++) {
            SivoClkDomainCtrl.PllRefFreq[i] = RefFreq;
        }
    }
    for (i = 0; i < SIVO_NUM_PLL_CLK_GETTER; i++) {
        (void)PLL_GetPllOutClkFreqTable[i]();
    }
    return 0;
}

int SivoRTSL_PllInit(UINT32 RefFreq, const SIVO_PLL_EXT_CLK_CONFIG_s *pExtClkConfig)
{
    if (pExtClkConfig != NULL) {
        SivoClkDomainCtrl.ExtClkConfig = *pExtClkConfig;
    }

    /* The PLL setter picks its control 3 word and its rounding by this mode. */
    SivoCSL_PllSetFractionalMode(SIVO_PLL_CORTEX, 0U);
    SivoCSL_PllSetFractionalMode(SIVO_PLL_CORE, 0U);
    SivoCSL_PllSetFractionalMode(SIVO_PLL_DDRIO, 0U);
    SivoCSL_PllSetFractionalMode(SIVO_PLL_IDSP, 0U);
    SivoCSL_PllSetFractionalMode(SIVO_PLL_SD, 0U);
    SivoCSL_PllSetFractionalMode(SIVO_PLL_AUDIO, 1U);
    SivoCSL_PllSetFractionalMode(SIVO_PLL_ENET, 1U);
    SivoCSL_PllSetFractionalMode(SIVO_PLL_SENSOR, 1U);
    SivoCSL_PllSetFractionalMode(SIVO_PLL_HDMI, 1U);
    SivoCSL_PllSetFractionalMode(SIVO_PLL_VOUT_LCD, 1U);

    return SivoRTSL_PllSetClkRef(RefFreq);
}

}
