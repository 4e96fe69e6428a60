/*
 * GPIO group set-up and the groups' interrupt dispatch.
 *
 * The set-up brings every pin group into the board's state: functions in the
 * pin multiplexer, directions, masks and levels in the GPIO blocks, pulls in
 * the RTC block, drive strengths in the clock block, and one level-high
 * interrupt per group at the interrupt controller. Pins are claimed for single
 * alternate functions only afterwards, since this rewrites every plane and mask.
 */
#include "SivoRTSL_Gpio.h"
#include "SivoCSL_Gpio.h"
#include "SivoCSL_RegAccess.h"
#include "SivoCSL_Rct.h"
#include "Reg/SivoReg_Rtc.h"

#define GPIO_PINS_PER_GROUP         32U
#define GPIO_ENABLE                 1U
#define GPIO_GROUP1_RESERVED_VALUE  0x2000U

extern "C" {

SIVO_RTSL_GPIO_CTRL_s SivoRTSL_GpioCtrl[SIVO_NUM_GPIO_GROUP] = {
    {{0x00000000U, 0x00000000U, 0x07ff0000U}, 0U, 0xffffffffU, 0U, 0U, 0U, {0U, 0U},
     SIVO_VIC_INT_ID10_GPIO0, GPIO_Group0Isr, {}},
    {{0x003fc07cU, 0x60bfc000U, 0x00000000U}, 0U, 0xffffffffU, 0U, 0U, 0U, {0U, 0U},
     SIVO_VIC_INT_ID11_GPIO1, GPIO_Group1Isr, {}},
    {{0x06000000U, 0x00000000U, 0x00000000U}, 0U, 0xffffffffU, 0U, 0U, 0U, {0U, 0U},
     SIVO_VIC_INT_ID30_GPIO2, GPIO_Group2Isr, {}},
    {{0x00000000U, 0x00000000U, 0x00000000U}, 0U, 0xffffffffU, 0U, 0U, 0U, {0U, 0U},
     SIVO_VIC_INT_ID29_GPIO3, GPIO_Group3Isr, {}},
};

SIVO_GPIO_GROUP_ISR_CALLBACK_f SivoRTSL_GpioIsrCallBack = nullptr;

SIVO_RTC_REG_s *_pSivoRTC_Reg = (SIVO_RTC_REG_s *)SIVO_RTC_BASE_ADDR;

/*
 * Serves the lowest-numbered pending pin of a group, and only that one; the
 * others wait for a later call. The status is read afresh for every bit.
 */
void GPIO_IntHandler(UINT32 PinGroup)
{
    SIVO_GPIO_REG_s *pGpio = pSivoGPIO_Reg[PinGroup];
    SIVO_RTSL_GPIO_CTRL_s *pCtrl = &SivoRTSL_GpioCtrl[PinGroup];

    for (UINT32 Bit = 0U; Bit < GPIO_PINS_PER_GROUP; ++Bit) {
        if ((pGpio->IntStatus.Data & (1U << Bit)) == 0U)
            continue;

        if (pCtrl->GPIO_IsrTable[Bit] != nullptr)
            pCtrl->GPIO_IsrTable[Bit]((SIVO_GPIO_PIN_ID_e)(PinGroup * GPIO_PINS_PER_GROUP + Bit));
        SivoCSL_RegSetBits(&pGpio->IntClear.Data, 1U << Bit);
        return;
    }
}

void GPIO_Group0Isr(int IntID)
{
    (void)IntID;
    GPIO_IntHandler(SIVO_GPIO_GROUP0);
}

void GPIO_Group1Isr(int IntID)
{
    (void)IntID;
    GPIO_IntHandler(SIVO_GPIO_GROUP1);
}

void GPIO_Group2Isr(int IntID)
{
    (void)IntID;
    GPIO_IntHandler(SIVO_GPIO_GROUP2);
}

void GPIO_Group3Isr(int IntID)
{
    (void)IntID;
    GPIO_IntHandler(SIVO_GPIO_GROUP3);
}

/*
 * With a null table the driver records keep their words and those are
 * programmed. A second call rewrites every register; its handler
 * registrations are refused (the slots are taken) but the enables are
 * written again.
 */
void SivoRTSL_GpioInit(const SIVO_GPIO_PIN_GROUP_CONFIG_s *pGpioGroupConfig)
{
    SivoRTSL_GpioIsrCallBack = nullptr;

    if (pGpioGroupConfig != nullptr) {
        for (UINT32 Group = 0U; Group < SIVO_NUM_GPIO_GROUP; ++Group) {
            const SIVO_GPIO_GROUP_CONFIG_s *pConfig = &pGpioGroupConfig->PinGroup[Group];
            SIVO_RTSL_GPIO_CTRL_s *pCtrl = &SivoRTSL_GpioCtrl[Group];

            for (UINT32 i = 0U; i < 3U; ++i)
                pCtrl->Function[i] = pConfig->Function[i];
            pCtrl->Direction = pConfig->Direction;
            pCtrl->Mask = pConfig->Mask;
            pCtrl->State = pConfig->State;
            pCtrl->PullEnable = pConfig->PullEnable;
            pCtrl->PullSelect = pConfig->PullSelect;
            pCtrl->DriveStrength[0] = pConfig->DriveStrength[0];
            pCtrl->DriveStrength[1] = pConfig->DriveStrength[1];
        }
    }

    for (UINT32 Group = 0U; Group < SIVO_NUM_GPIO_GROUP; ++Group) {
        SIVO_GPIO_REG_s *pGpio = pSivoGPIO_Reg[Group];
        SIVO_RTSL_GPIO_CTRL_s *pCtrl = &SivoRTSL_GpioCtrl[Group];

        SivoCSL_RegSetBits(&pGpio->Enable.Data, GPIO_ENABLE);
        (void)SivoCSL_GpioSetPinGrpFunc(Group, pCtrl->Function);
        pGpio->PinDirection.Data = pCtrl->Direction;
        pGpio->PinMask.Data = pCtrl->Mask;
        pGpio->PinLevel.Data = pCtrl->State;
        _pSivoRTC_Reg->GpioPullEn[Group].Data = pCtrl->PullEnable;
        _pSivoRTC_Reg->GpioPullDir[Group].Data = pCtrl->PullSelect;
        SivoCSL_RctSetGpioDriveStrength(Group, pCtrl->DriveStrength[0], pCtrl->DriveStrength[1]);
        pGpio->IntClear.Data = 0xffffffffU;

        for (UINT32 Bit = 0U; Bit < GPIO_PINS_PER_GROUP; ++Bit)
            pCtrl->GPIO_IsrTable[Bit] = nullptr;

        (void)SivoRTSL_VicIsrHook((SIVO_VIC_INT_ID_e)pCtrl->IntID, pCtrl->IntID,
                                  SIVO_VIC_INT_HIGH_LEVEL_TRIGGER, pCtrl->pISR);
        (void)SivoRTSL_VicIntEnable((SIVO_VIC_INT_ID_e)pCtrl->IntID);
    }

    pSivoGPIO_Reg[SIVO_GPIO_GROUP1]->Reserved = GPIO_GROUP1_RESERVED_VALUE;
    SivoCSL_RegSetBits(&pSivoGPIO_Reg[SIVO_GPIO_GROUP1]->Enable.Data, GPIO_ENABLE);
}

}
