/* Pin functions and GPIO groups. */
#ifndef SIVO_GPIO_H
#define SIVO_GPIO_H

#include "SivoTypes.h"
#include "SivoGpioPinId.h"

typedef enum _SIVO_GPIO_GROUP_e_ : UINT8 {
    SIVO_GPIO_GROUP0 = 0,
    SIVO_GPIO_GROUP1 = 1,
    SIVO_GPIO_GROUP2 = 2,
    SIVO_GPIO_GROUP3 = 3,
    SIVO_NUM_GPIO_GROUP = 4,
} SIVO_GPIO_GROUP_e;

/* One pin group's state: one bit per pin (bit n = pin group * 32 + n). */
typedef struct _SIVO_GPIO_GROUP_CONFIG_s_ {
    UINT32  Function[3];        /* multiplexer planes low, middle, high */
    UINT32  Direction;          /* PinDirection */
    UINT32  Mask;               /* PinMask */
    UINT32  State;              /* PinLevel */
    UINT32  PullEnable;         /* pull enable in the RTC block */
    UINT32  PullSelect;         /* pull direction in the RTC block */
    UINT32  DriveStrength[2];   /* pad drive strength DS0, DS1 */
} SIVO_GPIO_GROUP_CONFIG_s;

SIVO_STATIC_ASSERT(sizeof(SIVO_GPIO_GROUP_CONFIG_s) == 40, "a group record is ten words");

/* The board's pin table, handed to SivoRTSL_GpioInit at start-up. */
typedef struct _SIVO_GPIO_PIN_GROUP_CONFIG_s_ {
    SIVO_GPIO_GROUP_CONFIG_s    PinGroup[SIVO_NUM_GPIO_GROUP];
} SIVO_GPIO_PIN_GROUP_CONFIG_s;

SIVO_EXTERN_C_BEGIN

/* A pin's handler, called with the pin's plain identifier. */
typedef void (*SIVO_GPIO_ISR_f)(SIVO_GPIO_PIN_ID_e GpioPinID);

/* In initialised data, not in the read-only code region; never written. */
extern SIVO_GPIO_PIN_GROUP_CONFIG_s GpioPinGrpConfig;

int SivoRTSL_GpioConfigAltFunc(SIVO_GPIO_PIN_ID_e GpioPinID);
void SivoRTSL_GpioInit(const SIVO_GPIO_PIN_GROUP_CONFIG_s *pGpioGroupConfig);

SIVO_EXTERN_C_END

#endif
