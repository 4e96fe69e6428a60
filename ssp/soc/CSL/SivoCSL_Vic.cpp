/* Interrupt-controller register layer: priorities and trigger kinds. */
#include "SivoCSL_Vic.h"
#include "SivoCSL_RegAccess.h"

extern "C" {

SIVO_VIC_REG_s *_pSivoVIC_Reg[SIVO_NUM_VIC_BLOCK] = {
    (SIVO_VIC_REG_s *)SIVO_VIC0_BASE_ADDR,
    (SIVO_VIC_REG_s *)SIVO_VIC1_BASE_ADDR,
    (SIVO_VIC_REG_s *)SIVO_VIC2_BASE_ADDR,
};

/*
 * The new priority takes effect on the re-prioritise pulse. The value is
 * confined to its own 5-bit field: a priority above 31 would otherwise spill
 * into the neighbouring interrupt's field.
 */
int SivoCSL_VicIntSetPriority(SIVO_VIC_INT_ID_e IntID, UINT32 Priority)
{
    SIVO_VIC_REG_s *pVic = _pSivoVIC_Reg[IntID / SIVO_VIC_INT_PER_BLOCK];
    const UINT32 IntNum = IntID % SIVO_VIC_INT_PER_BLOCK;
    const UINT32 Shift = (IntNum % SIVO_VIC_PRIORITY_PER_REG) * SIVO_VIC_PRIORITY_FIELD_BITS;

    SivoCSL_RegWriteField(&pVic->VicIntPriority[IntNum / SIVO_VIC_PRIORITY_PER_REG].Data,
                          SIVO_VIC_PRIORITY_FIELD_MASK << Shift, Priority << Shift);
    SivoCSL_RegSetBits(&pVic->VicIntRePrioritizeEn.Data, 1U);
    SivoCSL_RegClearBits(&pVic->VicIntRePrioritizeEn.Data, 1U);
    return 0;
}

/*
 * Level kinds set the sense and leave the both-edge setting; edge kinds clear
 * the sense. The event register picks high/rising (set) against low/falling
 * (cleared); the both-edge kind leaves it alone.
 */
int SivoCSL_VicIntConfig(SIVO_VIC_INT_ID_e IntID, SIVO_VIC_INT_CONFIG_e IntConfig)
{
    SIVO_VIC_REG_s *pVic = _pSivoVIC_Reg[IntID / SIVO_VIC_INT_PER_BLOCK];
    const UINT32 IntNum = IntID % SIVO_VIC_INT_PER_BLOCK;

    switch (IntConfig) {
    case SIVO_VIC_INT_HIGH_LEVEL_TRIGGER:
        pVic->VicIntSenseInt.Data = IntNum;
        pVic->VicIntEvtInt.Data = IntNum;
        break;
    case SIVO_VIC_INT_LOW_LEVEL_TRIGGER:
        pVic->VicIntSenseInt.Data = IntNum;
        pVic->VicIntEvtClrInt.Data = IntNum;
        break;
    case SIVO_VIC_INT_RISING_EDGE_TRIGGER:
        pVic->VicIntSenseClrInt.Data = IntNum;
        pVic->VicIntBothEdgeClrInt.Data = IntNum;
        pVic->VicIntEvtInt.Data = IntNum;
        break;
    case SIVO_VIC_INT_FALLING_EDGE_TRIGGER:
        pVic->VicIntSenseClrInt.Data = IntNum;
        pVic->VicIntBothEdgeClrInt.Data = IntNum;
        pVic->VicIntEvtClrInt.Data = IntNum;
        break;
    case SIVO_VIC_INT_BOTH_EDGE_TRIGGER:
        pVic->VicIntSenseClrInt.Data = IntNum;
        pVic->VicIntBothEdgeInt.Data = IntNum;
        break;
    default:
        break;
    }
    return 0;
}

}
