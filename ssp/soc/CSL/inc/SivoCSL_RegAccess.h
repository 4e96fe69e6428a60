/*
 * Read-modify-write helpers for 32-bit registers. Every register access of the
 * system is a whole-word access; fields are changed through these so that the
 * other bits of the word keep their values.
 */
#ifndef SIVO_CSL_REG_ACCESS_H
#define SIVO_CSL_REG_ACCESS_H

#include "SivoTypes.h"

static inline void SivoCSL_RegSetBits(volatile UINT32 *pReg, UINT32 Mask)
{
    *pReg = *pReg | Mask;
}

static inline void SivoCSL_RegClearBits(volatile UINT32 *pReg, UINT32 Mask)
{
    *pReg = *pReg & ~Mask;
}

/* Replaces the bits of Mask with Value (already shifted into place). */
static inline void SivoCSL_RegWriteField(volatile UINT32 *pReg, UINT32 Mask, UINT32 Value)
{
    *pReg = (*pReg & ~Mask) | (Value & Mask);
}

#endif
