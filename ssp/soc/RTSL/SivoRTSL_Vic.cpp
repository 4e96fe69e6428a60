/* Interrupt handler registration and enabling at the interrupt controller. */
#include "SivoVic.h"
#include "SivoCSL_Vic.h"
#include "SivoCSL_RegAccess.h"

extern "C" {

SIVO_VIC_ISR_f SivoVIC_IsrTable[SIVO_NUM_VIC_INTERRUPT];

/* A taken slot is never replaced: the first registration stands. */
int SivoRTSL_VicIsrHook(SIVO_VIC_INT_ID_e IntID, UINT32 Priority, SIVO_VIC_INT_CONFIG_e IntConfig,
                        SIVO_VIC_ISR_f IsrEntry)
{
    if (IsrEntry == nullptr || IntID >= SIVO_NUM_VIC_INTERRUPT)
        return -1;
    if (SivoVIC_IsrTable[IntID] != nullptr)
        return -1;

    (void)SivoCSL_VicIntSetPriority(IntID, Priority);
    (void)SivoCSL_VicIntConfig(IntID, IntConfig);
    SivoVIC_IsrTable[IntID] = IsrEntry;
    return 0;
}

int SivoRTSL_VicIntEnable(SIVO_VIC_INT_ID_e IntID)
{
    if (IntID >= SIVO_NUM_VIC_INTERRUPT)
        return -1;

    SIVO_VIC_REG_s *pVic = _pSivoVIC_Reg[IntID / SIVO_VIC_INT_PER_BLOCK];
    SivoCSL_RegWriteField(&pVic->VicIntEnINT.Data, SIVO_VIC_INT_NUM_MASK, IntID % SIVO_VIC_INT_PER_BLOCK);
    return 0;
}

}
