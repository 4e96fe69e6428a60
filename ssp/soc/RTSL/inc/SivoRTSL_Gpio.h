/* GPIO group driver state: one record per pin group. */
#ifndef SIVO_RTSL_GPIO_H
#define SIVO_RTSL_GPIO_H

#include "SivoGpio.h"
#include "SivoVic.h"

typedef struct _SIVO_RTSL_GPIO_CTRL_s_ {
    UINT32          Function[3];        /* the ten words of the group's set-up record */
    UINT32          Direction;
    UINT32          Mask;
    UINT32          State;
    UINT32          PullEnable;
    UINT32          PullSelect;
    UINT32          DriveStrength[2];
    UINT16          IntID;              /* the group's interrupt at the controller */
    SIVO_VIC_ISR_f  pISR;
    SIVO_GPIO_ISR_f GPIO_IsrTable[32];  /* one per pin bit; null: none */
} SIVO_RTSL_GPIO_CTRL_s;

SIVO_STATIC_ASSERT(offsetof(SIVO_RTSL_GPIO_CTRL_s, IntID) == sizeof(SIVO_GPIO_GROUP_CONFIG_s),
                   "the set-up words open the record in the table's order");

SIVO_EXTERN_C_BEGIN

typedef void (*SIVO_GPIO_GROUP_ISR_CALLBACK_f)(SIVO_GPIO_GROUP_e PinGroup);

extern SIVO_RTSL_GPIO_CTRL_s SivoRTSL_GpioCtrl[SIVO_NUM_GPIO_GROUP];
extern SIVO_GPIO_GROUP_ISR_CALLBACK_f SivoRTSL_GpioIsrCallBack;

void GPIO_IntHandler(UINT32 PinGroup);
void GPIO_Group0Isr(int IntID);
void GPIO_Group1Isr(int IntID);
void GPIO_Group2Isr(int IntID);
void GPIO_Group3Isr(int IntID);

SIVO_EXTERN_C_END

#endif
