/*
 * PLL register layer: the table of each PLL's register addresses, the
 * snapshot of one PLL's registers, the ordered write of a new setting, and
 * the RTC and PWC delay values that follow the Cortex clock.
 */
#ifndef SIVO_CSL_PLL_H
#define SIVO_CSL_PLL_H

#include "SivoPll.h"
#include "Reg/SivoReg_Rct.h"

/* Columns of PllCtrlRegsAddrTable; an address of 0 marks a register the PLL lacks. */
#define SIVO_PLL_REG_CTRL           0
#define SIVO_PLL_REG_CTRL2          1
#define SIVO_PLL_REG_CTRL3          2
#define SIVO_PLL_REG_FRACTION       3
#define SIVO_PLL_REG_PRESCALER      4
#define SIVO_PLL_REG_POSTSCALER     5
#define SIVO_NUM_PLL_REG            6

/* The six register words of one PLL, in table order. */
typedef struct _SIVO_PLL_REGS_VAL_s_ {
    SIVO_PLL_CTRL_REG_u     Ctrl;
    SIVO_PLL_CTRL2_REG_u    Ctrl2;
    SIVO_PLL_CTRL3_REG_u    Ctrl3;
    INT32                   Fraction;
    SIVO_JDIV_SCALER_REG_u  Prescaler;
    SIVO_JDIV_SCALER_REG_u  Postscaler;
} SIVO_PLL_REGS_VAL_s;

SIVO_STATIC_ASSERT(sizeof(SIVO_PLL_REGS_VAL_s) == 24, "six register words");

SIVO_EXTERN_C_BEGIN

extern const UINT32 PllCtrlRegsAddrTable[SIVO_NUM_PLL][SIVO_NUM_PLL_REG];

int SivoCSL_PllGetRegsVal(enum _SIVO_PLL_IDX_e_ PllIdx, SIVO_PLL_REGS_VAL_s *pRegsVal);
int SivoCSL_PllSetRegsVal(enum _SIVO_PLL_IDX_e_ PllIdx, const SIVO_PLL_REGS_VAL_s *pCurRegsVal,
                          SIVO_PLL_REGS_VAL_s *pNewRegsVal);
int SivoCSL_PllPowerDown(enum _SIVO_PLL_IDX_e_ PllIdx);

/* One read-modify-write of FractionalMode in the PLL's control word, no write-enable pulse. */
void SivoCSL_PllSetFractionalMode(enum _SIVO_PLL_IDX_e_ PllIdx, UINT32 Fractional);

/* Settling delay: a count-down of Count + 1 passes, the only timing source. */
void SivoCSL_PllDelay(UINT32 Count);

void SivoCSL_RtcSetDelayTime(UINT32 Frequency);
void SivoCSL_PwcSetDelayTime(UINT32 Frequency);

SIVO_EXTERN_C_END

#endif
