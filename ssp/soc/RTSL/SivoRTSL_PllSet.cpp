/*
 * PLL programming: chooses the post-divider, output divider, multiplier and
 * fraction for a requested frequency and hands the new register values to
 * the register layer, which writes them in the PLL's update order.
 *
 * The arithmetic is double precision, rounding to nearest; conversions to
 * integers truncate. Each expression is evaluated in the order written.
 */
#include "SivoRTSL_Pll.h"
#include "SivoCSL_Pll.h"

#define PLL_VCO_CEILING         800000000U  /* for the choice of the output divider */
#define PLL_MIN_PRE_POST_FREQ   125000000U  /* lowest frequency ahead of the post-divider */
#define PLL_MAX_POST_DIVIDER    16U
#define PLL_MAX_OUT_DIVIDER     16U
#define PLL_MAX_MULTIPLIER      128U
#define PLL_FREQ_TOLERANCE      2.0
#define PLL_CTRL2_VIDEO         0x3F710000U     /* VOUT_LCD and HDMI */
#define PLL_CTRL2_DEFAULT       0x3F770000U
#define PLL_CTRL3_FRACTIONAL    0x00069300U
#define PLL_CTRL3_INTEGER       0x00068300U
#define PLL_IDSP_CLK_MAX        504000000U
#define PLL_CORE_CLK_MAX        396000000U
#define PLL_CORTEX_CLK_MAX      800000000U

extern "C" {

/*
 * Sout: the largest output divider (1 to 16) whose multiple of the target
 * stays at or below the VCO ceiling; with HdmiRule, targets at or above the
 * ceiling run undivided. n: the multiplier nearest to that VCO, 1 to 128.
 * A target the dividers and the multiplier cannot reach is refused rather
 * than folded into the register fields' widths.
 */
static int PLL_CalculateCoeff(UINT32 RefIn, UINT32 Target, int HdmiRule, SIVO_PLL_COEFF_s *pCoeff)
{
    UINT32 OutDivider, Multiplier;

    if (RefIn == 0U || Target == 0U) {
        return -1;
    }
    OutDivider = (HdmiRule && Target >= PLL_VCO_CEILING) ? 1U : PLL_VCO_CEILING / Target;
    if (OutDivider == 0U || OutDivider > PLL_MAX_OUT_DIVIDER) {
        return -1;
    }
    Multiplier = (UINT32)((double)Target * (double)OutDivider / (double)RefIn + 0.5);
    if (Multiplier == 0U || Multiplier > PLL_MAX_MULTIPLIER) {
        return -1;
    }

    pCoeff->Sdiv = 0U;
    pCoeff->Sout = OutDivider - 1U;
    pCoeff->IntProg = Multiplier - 1U;
    pCoeff->Ratio = (double)(pCoeff->IntProg + 1U) / (double)(pCoeff->Sout + 1U);
    return 0;
}

int SivoRTSL_CalculatePllCoeff(UINT32 RefIn, UINT32 Target, SIVO_PLL_COEFF_s *pCoeff)
{
    return PLL_CalculateCoeff(RefIn, Target, 0, pCoeff);
}

int SivoRTSL_CalculateHdmiPllCoeff(UINT32 RefIn, UINT32 Target, SIVO_PLL_COEFF_s *pCoeff)
{
    return PLL_CalculateCoeff(RefIn, Target, 1, pCoeff);
}

int SivoRTSL_PllSetFreq(enum _SIVO_PLL_IDX_e_ PllIdx, UINT32 Frequency)
{
    SIVO_PLL_COEFF_s Coeff;
    SIVO_PLL_REGS_VAL_s CurRegsVal, NewRegsVal;
    UINT32 RefIn, PostDivider, OutDivider, IntFreq;
    INT32 FreqDiff, Fraction;
    double Distance;
    int Rval;

    if (Frequency == 0U) {
        SivoCSL_PllPowerDown(PllIdx);
        SivoClkDomainCtrl.fPllVcoFreq[PllIdx] = 0.0f;
        SivoClkDomainCtrl.PllOutClkFreq[PllIdx] = 0U;
        return 0;
    }

    Distance = (double)Frequency - (double)SivoClkDomainCtrl.PllOutClkFreq[PllIdx];
    if (Distance < PLL_FREQ_TOLERANCE && Distance > -PLL_FREQ_TOLERANCE) {
        return 0;
    }

    SivoCSL_PllGetRegsVal(PllIdx, &CurRegsVal);
    NewRegsVal = CurRegsVal;
    RefIn = SivoClkDomainCtrl.PllRefFreq[PllIdx] / (CurRegsVal.Prescaler.Bits.IntDivValue + 1U);

    if (PllIdx == SIVO_PLL_SD || PllIdx == SIVO_PLL_HDMI) {
        PostDivider = 1U;
        Rval = SivoRTSL_CalculateHdmiPllCoeff(RefIn, Frequency, &Coeff);
    } else {
        /* The rounding addition must not wrap: that request is beyond every PLL. */
        if (Frequency > 0xFFFFFFFFU - (PLL_MIN_PRE_POST_FREQ - 1U)) {
            return -1;
        }
        /* The smallest post-divider that lifts the request to the lowest frequency ahead of it. */
        PostDivider = (Frequency + (PLL_MIN_PRE_POST_FREQ - 1U)) / Frequency;
        if (PostDivider > PLL_MAX_POST_DIVIDER) {
            PostDivider = PLL_MAX_POST_DIVIDER;
        }
        /* Without a post-scaler the PLL would run at a multiple of the request. */
        if (PostDivider > 1U && PllCtrlRegsAddrTable[PllIdx][SIVO_PLL_REG_POSTSCALER] == 0U) {
            return -1;
        }
        Rval = SivoRTSL_CalculatePllCoeff(RefIn, Frequency * PostDivider, &Coeff);
    }
    if (Rval != 0) {
        return -1;
    }

    NewRegsVal.Ctrl.Bits.IntProg = Coeff.IntProg;
    NewRegsVal.Ctrl.Bits.Sdiv = Coeff.Sdiv;
    NewRegsVal.Ctrl.Bits.Sout = Coeff.Sout;
    NewRegsVal.Postscaler.Bits.IntDivValue = PostDivider - 1U;
    NewRegsVal.Ctrl.Bits.PowerDown = 0U;

    /*
     * The frequency of the integer multiplier, and the rest as a fraction of
     * one multiplier step scaled by 2^32 (negative when the multiplier was
     * rounded up). The difference is taken modulo 2^32: it is small even
     * where the frequencies themselves exceed the signed range.
     */
    OutDivider = (Coeff.Sout + 1U) * PostDivider;
    IntFreq = (UINT32)((double)RefIn * (double)(Coeff.IntProg + 1U) * (double)(Coeff.Sdiv + 1U) /
                       (double)OutDivider + 0.5);
    FreqDiff = (INT32)(Frequency - IntFreq);
    Fraction = 0;
    if (FreqDiff != 0) {
        Fraction = (INT32)((double)OutDivider * (double)FreqDiff /
                           (double)((Coeff.Sdiv + 1U) * RefIn) * 4294967296.0);
    }
    NewRegsVal.Fraction = Fraction;

    NewRegsVal.Ctrl.Bits.ForcePllLock = 1U;
    NewRegsVal.Ctrl2.Data = (PllIdx == SIVO_PLL_VOUT_LCD || PllIdx == SIVO_PLL_HDMI) ?
                            PLL_CTRL2_VIDEO : PLL_CTRL2_DEFAULT;

    if (NewRegsVal.Ctrl.Bits.FractionalMode != 0U) {
        NewRegsVal.Ctrl3.Data = PLL_CTRL3_FRACTIONAL;
    } else {
        NewRegsVal.Ctrl3.Data = PLL_CTRL3_INTEGER;
        /*
         * In integer mode the fraction is ignored; the IDSP and core clocks
         * take one multiplier step up rather than run below the request.
         */
        if ((PllIdx == SIVO_PLL_IDSP || PllIdx == SIVO_PLL_CORE) && Fraction > 0) {
            if (Coeff.IntProg + 1U >= PLL_MAX_MULTIPLIER) {
                return -1;  /* the step would wrap the multiplier field to 1 */
            }
            NewRegsVal.Ctrl.Bits.IntProg = Coeff.IntProg + 1U;
        }
    }

    return SivoCSL_PllSetRegsVal(PllIdx, &CurRegsVal, &NewRegsVal);
}

int SivoRTSL_PllSetIdspClk(UINT32 Frequency)
{
    (void)SivoRTSL_PllSetFreq(SIVO_PLL_IDSP, Frequency < PLL_IDSP_CLK_MAX ? Frequency : PLL_IDSP_CLK_MAX);
    (void)PLL_GetIdspClkFreq();
    return 0;
}

/* The core PLL runs at twice the core clock. */
int SivoRTSL_PllSetCoreClk(UINT32 Frequency)
{
    const UINT32 CoreClk = Frequency < PLL_CORE_CLK_MAX ? Frequency : PLL_CORE_CLK_MAX;

    (void)SivoRTSL_PllSetFreq(SIVO_PLL_CORE, 2U * CoreClk);
    (void)PLL_GetCoreClkFreq();
    return 0;
}

int SivoRTSL_PllSetCortexClk(UINT32 Frequency)
{
    (void)SivoRTSL_PllSetFreq(SIVO_PLL_CORTEX, Frequency < PLL_CORTEX_CLK_MAX ? Frequency : PLL_CORTEX_CLK_MAX);
    (void)PLL_GetCortexClkFreq();
    return 0;
}

}
