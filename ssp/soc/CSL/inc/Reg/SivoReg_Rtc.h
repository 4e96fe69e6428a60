/*
 * RTC/PWC block at 0xe8015020. Only the pad pull controls of the GPIO pins
 * are reached: per group, one pull-enable and one pull-direction word.
 */
#ifndef SIVO_REG_RTC_H
#define SIVO_REG_RTC_H

#include "SivoTypes.h"
#include "Reg/SivoReg_Gpio.h"

#define SIVO_RTC_BASE_ADDR      0xe8015020U

typedef union { UINT32 Data; struct { SIVO_GPIO_PIN_BITS(Enable); } Bits; } SIVO_GPIO_PULL_EN_REG_u;
typedef union { UINT32 Data; struct { SIVO_GPIO_PIN_BITS(Direction); } Bits; } SIVO_GPIO_PULL_DIR_REG_u;

typedef struct _SIVO_RTC_REG_s_ {
    volatile UINT32                     Reserved0[24];                      /* 0x00-0x5c */
    volatile SIVO_GPIO_PULL_EN_REG_u    GpioPullEn[SIVO_NUM_GPIO_GROUP];    /* 0x60-0x6c */
    volatile UINT32                     Reserved1;                          /* 0x70 */
    volatile SIVO_GPIO_PULL_DIR_REG_u   GpioPullDir[SIVO_NUM_GPIO_GROUP];   /* 0x74-0x80 */
} SIVO_RTC_REG_s;

SIVO_STATIC_ASSERT(offsetof(SIVO_RTC_REG_s, GpioPullEn) == 96, "GpioPullEn at 96");
SIVO_STATIC_ASSERT(offsetof(SIVO_RTC_REG_s, GpioPullDir) == 116, "GpioPullDir at 116");

#ifdef __cplusplus
extern "C" {
#endif
extern SIVO_RTC_REG_s *_pSivoRTC_Reg;
#ifdef __cplusplus
}
#endif

#endif
