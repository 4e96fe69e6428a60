/*
 * Clock, reset and PLL block at 0xec170000. Only the registers reached
 * through this structure are named; the PLL registers are reached through a
 * table of register addresses.
 */
#ifndef SIVO_REG_RCT_H
#define SIVO_REG_RCT_H

#include "SivoTypes.h"

#define SIVO_RCT_BASE_ADDR      0xec170000U

typedef union _SIVO_PLL_SOFT_RESET1_REG_u_ {
    UINT32  Data;
    struct {
        UINT32  FlashReset: 1;      /* bit 0 */
        UINT32  CfReset:    1;      /* bit 1 */
        UINT32  Reserved0:  1;
        UINT32  FioReset1:  1;      /* bit 3 */
        UINT32  Reserved1:  28;
    } Bits;
} SIVO_PLL_SOFT_RESET1_REG_u;

typedef union _SIVO_UART_CLK_DIVIDER_REG_u_ {
    UINT32  Data;
    struct {
        UINT32  Divider:    24;
        UINT32  Reserved:   8;
    } Bits;
} SIVO_UART_CLK_DIVIDER_REG_u;

typedef struct _SIVO_RCT_REG_s_ {
    volatile UINT32                         Reserved0[14];  /* 0x00-0x34 */
    volatile SIVO_UART_CLK_DIVIDER_REG_u    UartDivider;    /* 0x38 */
    volatile UINT32                         Reserved1[14];  /* 0x3c-0x70 */
    volatile SIVO_PLL_SOFT_RESET1_REG_u     SoftReset1;     /* 0x74 */
} SIVO_RCT_REG_s;

SIVO_STATIC_ASSERT(offsetof(SIVO_RCT_REG_s, UartDivider) == 0x38, "UartDivider at 0x38");
SIVO_STATIC_ASSERT(offsetof(SIVO_RCT_REG_s, SoftReset1) == 0x74, "SoftReset1 at 0x74");

#ifdef __cplusplus
extern "C" {
#endif
extern SIVO_RCT_REG_s * const pSivoRCT_Reg;
#ifdef __cplusplus
}
#endif

#endif
