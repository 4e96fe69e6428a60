/*
 * I2S block at 0xe001a000. Only its 24-bit multiplexer mode register matters
 * here: two of its bits steer the shared DMA away from the flash path.
 */
#ifndef SIVO_REG_I2S_H
#define SIVO_REG_I2S_H

#include "SivoTypes.h"

#define SIVO_I2S_BASE_ADDR      0xe001a000U

typedef union _SIVO_I2S_24BITMUX_MODE_REG_u_ {
    UINT32  Data;
    struct {
        UINT32  Multi24En:  1;      /* bit 0 */
        UINT32  FdmaBurst:  1;      /* bit 1 */
        UINT32  Reset_0:    1;      /* bit 2 */
        UINT32  DmaBootSel: 1;      /* bit 3 */
        UINT32  Reserved:   28;
    } Bits;
} SIVO_I2S_24BITMUX_MODE_REG_u;

#define SIVO_I2S_FDMA_BURST     (1U << 1)
#define SIVO_I2S_DMA_BOOT_SEL   (1U << 3)

typedef struct _SIVO_I2S_REG_s_ {
    volatile UINT32                         Reserved0[20];  /* 0x00-0x4c */
    volatile SIVO_I2S_24BITMUX_MODE_REG_u   BitmuxMode24;   /* 0x50 */
} SIVO_I2S_REG_s;

SIVO_STATIC_ASSERT(offsetof(SIVO_I2S_REG_s, BitmuxMode24) == 80, "BitmuxMode24 at 80");

#define SIVO_NUM_I2S_CHANNEL    1

SIVO_EXTERN_C_BEGIN
extern SIVO_I2S_REG_s * const pSivoI2S_Reg[SIVO_NUM_I2S_CHANNEL];
SIVO_EXTERN_C_END

#endif
