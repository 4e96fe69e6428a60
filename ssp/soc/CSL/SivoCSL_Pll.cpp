/*
 * PLL register layer. A new PLL setting reaches the hardware through a fixed
 * order of register writes: the VCO is clamped and the J-divider bypassed
 * while the multiplier, fraction and scalers change, each change is latched
 * by a write-enable pulse, and the PLL is released and re-latched before the
 * clamp comes off.
 */
#include "SivoCSL_Pll.h"
#include "SivoCSL_RegAccess.h"

#define PLL_SETTLE_DELAY        4095U
#define PLL_LOCK_DELAY          40000U
#define PLL_CTRL_ABILITY_UPDATE 0x0010U
#define PLL_RELATCH_COUNT       8

extern "C" {

const UINT32 PllCtrlRegsAddrTable[SIVO_NUM_PLL][SIVO_NUM_PLL_REG] = {
    [SIVO_PLL_VOUT_LCD] = {
        SIVO_RCT_REG_ADDR(VoutLcdCtrl), SIVO_RCT_REG_ADDR(VoutLcdCtrl2), SIVO_RCT_REG_ADDR(VoutLcdCtrl3),
        SIVO_RCT_REG_ADDR(VoutLcdFraction), SIVO_RCT_REG_ADDR(VoutLcdPrescaler), SIVO_RCT_REG_ADDR(VoutLcdPostscaler),
    },
    [SIVO_PLL_SD] = {
        SIVO_RCT_REG_ADDR(SdCtrl), SIVO_RCT_REG_ADDR(SdCtrl2), SIVO_RCT_REG_ADDR(SdCtrl3),
        SIVO_RCT_REG_ADDR(SdFraction), 0, 0,
    },
    [SIVO_PLL_SENSOR] = {
        SIVO_RCT_REG_ADDR(SensorCtrl), SIVO_RCT_REG_ADDR(SensorCtrl2), SIVO_RCT_REG_ADDR(SensorCtrl3),
        SIVO_RCT_REG_ADDR(SensorFraction), SIVO_RCT_REG_ADDR(SensorPrescaler), SIVO_RCT_REG_ADDR(SensorPostscaler),
    },
    [SIVO_PLL_IDSP] = {
        SIVO_RCT_REG_ADDR(IdspCtrl), SIVO_RCT_REG_ADDR(IdspCtrl2), SIVO_RCT_REG_ADDR(IdspCtrl3),
        SIVO_RCT_REG_ADDR(IdspFraction), 0, SIVO_RCT_REG_ADDR(IdspPostscaler),
    },
    [SIVO_PLL_DDRIO] = {
        SIVO_RCT_REG_ADDR(DdrCtrl), SIVO_RCT_REG_ADDR(DdrCtrl2), SIVO_RCT_REG_ADDR(DdrCtrl3),
        SIVO_RCT_REG_ADDR(DdrFraction), 0, 0,
    },
    [SIVO_PLL_CORE] = {
        SIVO_RCT_REG_ADDR(CoreCtrl), SIVO_RCT_REG_ADDR(CoreCtrl2), SIVO_RCT_REG_ADDR(CoreCtrl3),
        SIVO_RCT_REG_ADDR(CoreFraction), 0, 0,
    },
    [SIVO_PLL_AUDIO] = {
        SIVO_RCT_REG_ADDR(AudioCtrl), SIVO_RCT_REG_ADDR(AudioCtrl2), SIVO_RCT_REG_ADDR(AudioCtrl3),
        SIVO_RCT_REG_ADDR(AudioFraction), SIVO_RCT_REG_ADDR(AudioPrescaler), SIVO_RCT_REG_ADDR(AudioPostscaler),
    },
    [SIVO_PLL_HDMI] = {
        SIVO_RCT_REG_ADDR(HdmiCtrl), SIVO_RCT_REG_ADDR(HdmiCtrl2), SIVO_RCT_REG_ADDR(HdmiCtrl3),
        SIVO_RCT_REG_ADDR(HdmiFraction), SIVO_RCT_REG_ADDR(HdmiPrescaler), 0,
    },
    [SIVO_PLL_CORTEX] = {
        SIVO_RCT_REG_ADDR(CortexCtrl), SIVO_RCT_REG_ADDR(CortexCtrl2), SIVO_RCT_REG_ADDR(CortexCtrl3),
        SIVO_RCT_REG_ADDR(CortexFraction), 0, 0,
    },
    [SIVO_PLL_ENET] = {
        SIVO_RCT_REG_ADDR(EnetCtrl), SIVO_RCT_REG_ADDR(EnetCtrl2), SIVO_RCT_REG_ADDR(EnetCtrl3),
        SIVO_RCT_REG_ADDR(EnetFraction), 0, SIVO_RCT_REG_ADDR(EnetPostscaler),
    },
};

static inline volatile UINT32 *PLL_Reg(enum _SIVO_PLL_IDX_e_ PllIdx, UINT32 Which)
{
    return (volatile UINT32 *)PllCtrlRegsAddrTable[PllIdx][Which];
}

static inline int PLL_HasReg(enum _SIVO_PLL_IDX_e_ PllIdx, UINT32 Which)
{
    return PllCtrlRegsAddrTable[PllIdx][Which] != 0U;
}

/* Volatile, so that the count-down is neither removed nor folded. */
__attribute__((noinline)) void SivoCSL_PllDelay(UINT32 Count)
{
    volatile UINT32 Counter = Count;
    UINT32 Seen;

    /* Tested before each decrement: Count + 1 passes. */
    do {
        Seen = Counter;
        Counter = Seen - 1U;
    } while (Seen != 0U);
}

void SivoCSL_PllSetFractionalMode(enum _SIVO_PLL_IDX_e_ PllIdx, UINT32 Fractional)
{
    SivoCSL_RegWriteField(PLL_Reg(PllIdx, SIVO_PLL_REG_CTRL), SIVO_PLL_CTRL_FRACTIONAL_MODE,
                          (Fractional != 0U) ? SIVO_PLL_CTRL_FRACTIONAL_MODE : 0U);
}

int SivoCSL_PllGetRegsVal(enum _SIVO_PLL_IDX_e_ PllIdx, SIVO_PLL_REGS_VAL_s *pRegsVal)
{
    pRegsVal->Ctrl.Data  = *PLL_Reg(PllIdx, SIVO_PLL_REG_CTRL);
    pRegsVal->Ctrl2.Data = *PLL_Reg(PllIdx, SIVO_PLL_REG_CTRL2);
    pRegsVal->Ctrl3.Data = *PLL_Reg(PllIdx, SIVO_PLL_REG_CTRL3);
    pRegsVal->Fraction = PLL_HasReg(PllIdx, SIVO_PLL_REG_FRACTION) ?
                         (INT32)*PLL_Reg(PllIdx, SIVO_PLL_REG_FRACTION) : 0;
    /* A missing scaler divides by one. */
    pRegsVal->Prescaler.Data = PLL_HasReg(PllIdx, SIVO_PLL_REG_PRESCALER) ?
                               *PLL_Reg(PllIdx, SIVO_PLL_REG_PRESCALER) : 0U;
    pRegsVal->Postscaler.Data = PLL_HasReg(PllIdx, SIVO_PLL_REG_POSTSCALER) ?
                                *PLL_Reg(PllIdx, SIVO_PLL_REG_POSTSCALER) : 0U;
    pRegsVal->Prescaler.Data &= ~SIVO_JDIV_SCALER_WRITE_ENABLE;
    pRegsVal->Postscaler.Data &= ~SIVO_JDIV_SCALER_WRITE_ENABLE;
    return 0;
}

/* A scaler takes its divider on a write-enable pulse, with settling time around it. */
static void PLL_PulseScaler(enum _SIVO_PLL_IDX_e_ PllIdx, UINT32 Which, SIVO_JDIV_SCALER_REG_u *pScaler)
{
    volatile UINT32 *pReg = PLL_Reg(PllIdx, Which);

    pScaler->Data &= ~SIVO_JDIV_SCALER_WRITE_ENABLE;
    *pReg = pScaler->Data;
    SivoCSL_PllDelay(PLL_SETTLE_DELAY);
    pScaler->Data |= SIVO_JDIV_SCALER_WRITE_ENABLE;
    *pReg = pScaler->Data;
    SivoCSL_PllDelay(PLL_SETTLE_DELAY);
    pScaler->Data &= ~SIVO_JDIV_SCALER_WRITE_ENABLE;
    *pReg = pScaler->Data;
}

int SivoCSL_PllSetRegsVal(enum _SIVO_PLL_IDX_e_ PllIdx, const SIVO_PLL_REGS_VAL_s *pCurRegsVal,
                          SIVO_PLL_REGS_VAL_s *pNewRegsVal)
{
    volatile UINT32 *pCtrl  = PLL_Reg(PllIdx, SIVO_PLL_REG_CTRL);
    volatile UINT32 *pCtrl2 = PLL_Reg(PllIdx, SIVO_PLL_REG_CTRL2);
    volatile UINT32 *pCtrl3 = PLL_Reg(PllIdx, SIVO_PLL_REG_CTRL3);
    UINT32 *pNewCtrl  = &pNewRegsVal->Ctrl.Data;
    UINT32 *pNewCtrl2 = &pNewRegsVal->Ctrl2.Data;
    UINT32 *pNewCtrl3 = &pNewRegsVal->Ctrl3.Data;
    const int WasOff = (pCurRegsVal->Ctrl.Data & SIVO_PLL_CTRL_POWER_DOWN) != 0U;
    int i;

    /* Clamp the VCO and bypass the J-divider while the setting changes. */
    *pNewCtrl3 = (*pNewCtrl3 & ~SIVO_PLL_CTRL3_VCO_CLAMP_MASK) | SIVO_PLL_CTRL3_VCO_CLAMP_ON |
                 SIVO_PLL_CTRL3_BYPASS_JDIV;
    *pCtrl3 = *pNewCtrl3;
    *pNewCtrl2 = (*pNewCtrl2 & ~SIVO_PLL_CTRL2_CTRL_ABILITY_MASK) | PLL_CTRL_ABILITY_UPDATE;
    *pCtrl2 = *pNewCtrl2;

    /* A powered-down PLL is powered up and reset before it takes a setting. */
    if (WasOff) {
        *pNewCtrl &= ~(SIVO_PLL_CTRL_POWER_DOWN | SIVO_PLL_CTRL_FORCE_RESET);
        *pCtrl = *pNewCtrl;
        SivoCSL_PllDelay(PLL_SETTLE_DELAY);
        *pNewCtrl |= SIVO_PLL_CTRL_FORCE_RESET;
        *pCtrl = *pNewCtrl;
        SivoCSL_PllDelay(PLL_SETTLE_DELAY);
        *pNewCtrl &= ~SIVO_PLL_CTRL_FORCE_RESET;
        *pCtrl = *pNewCtrl;
    }

    /*
     * A zero fraction is written as it is and the fractional mode stays: the
     * mode is the PLL's configuration, and a later fractional request must
     * still find it set.
     */
    if (PLL_HasReg(PllIdx, SIVO_PLL_REG_FRACTION)) {
        *PLL_Reg(PllIdx, SIVO_PLL_REG_FRACTION) = (UINT32)pNewRegsVal->Fraction;
    }

    if (PLL_HasReg(PllIdx, SIVO_PLL_REG_PRESCALER)) {
        PLL_PulseScaler(PllIdx, SIVO_PLL_REG_PRESCALER, &pNewRegsVal->Prescaler);
    }
    if (PLL_HasReg(PllIdx, SIVO_PLL_REG_POSTSCALER)) {
        PLL_PulseScaler(PllIdx, SIVO_PLL_REG_POSTSCALER, &pNewRegsVal->Postscaler);
    }

    /* Latch the multiplier, dividers and fraction. */
    *pNewCtrl &= ~SIVO_PLL_CTRL_WRITE_ENABLE;
    *pCtrl = *pNewCtrl;
    if (WasOff) {
        SivoCSL_PllDelay(PLL_SETTLE_DELAY);
    }
    *pNewCtrl |= SIVO_PLL_CTRL_WRITE_ENABLE;
    *pCtrl = *pNewCtrl;
    if (WasOff) {
        SivoCSL_PllDelay(PLL_SETTLE_DELAY);
    }
    *pNewCtrl &= ~SIVO_PLL_CTRL_WRITE_ENABLE;
    *pCtrl = *pNewCtrl;

    *pNewCtrl3 &= ~SIVO_PLL_CTRL3_BYPASS_JDIV;
    *pCtrl3 = *pNewCtrl3;
    *pNewCtrl2 &= ~SIVO_PLL_CTRL2_CTRL_ABILITY_MASK;
    *pCtrl2 = *pNewCtrl2;

    /* The Cortex PLL clocks this code: it is never reset while running. */
    if (PllIdx != SIVO_PLL_CORTEX) {
        *pNewCtrl &= ~SIVO_PLL_CTRL_FORCE_RESET;
        *pCtrl = *pNewCtrl;
        *pNewCtrl |= SIVO_PLL_CTRL_FORCE_RESET;
        *pCtrl = *pNewCtrl;
        *pNewCtrl &= ~SIVO_PLL_CTRL_FORCE_RESET;
        *pCtrl = *pNewCtrl;
    }

    *pNewCtrl3 &= ~SIVO_PLL_CTRL3_VCO_CLAMP_MASK;
    *pCtrl3 = *pNewCtrl3;

    for (i = 0; i < PLL_RELATCH_COUNT; i++) {
        *pNewCtrl &= ~SIVO_PLL_CTRL_WRITE_ENABLE;
        *pCtrl = *pNewCtrl;
        *pNewCtrl |= SIVO_PLL_CTRL_WRITE_ENABLE;
        *pCtrl = *pNewCtrl;
        *pNewCtrl &= ~SIVO_PLL_CTRL_WRITE_ENABLE;
        *pCtrl = *pNewCtrl;
    }

    *pCtrl2 = *pNewCtrl2;
    *pCtrl3 = *pNewCtrl3;

    if (PllIdx != SIVO_PLL_HDMI) {
        SivoCSL_PllDelay(PLL_LOCK_DELAY);
    }
    return 0;
}

int SivoCSL_PllPowerDown(enum _SIVO_PLL_IDX_e_ PllIdx)
{
    SivoCSL_RegSetBits(PLL_Reg(PllIdx, SIVO_PLL_REG_CTRL), SIVO_PLL_CTRL_POWER_DOWN);
    return 0;
}

}
