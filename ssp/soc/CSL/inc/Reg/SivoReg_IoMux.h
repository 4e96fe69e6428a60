/* Pin multiplexer: three bit-planes per pin group, committed by a pulse on RegCtrl.Enable. */
#ifndef SIVO_REG_IOMUX_H
#define SIVO_REG_IOMUX_H

#include "SivoTypes.h"

#define SIVO_IOMUX_BASE_ADDR    0xe8016000U

typedef struct _SIVO_IOMUX_PIN_CONFIG_REG_s_ {
    volatile UINT32 RegValLow;      /* bit 0 of each pin's function number */
    volatile UINT32 RegValMid;      /* bit 1 */
    volatile UINT32 RegValHi;       /* bit 2 */
} SIVO_IOMUX_PIN_CONFIG_REG_s;

typedef union _SIVO_IOMUX_REG_CTRL_REG_u_ {
    UINT32  Data;
    struct {
        UINT32  Enable:     1;
        UINT32  Reserved:   31;
    } Bits;
} SIVO_IOMUX_REG_CTRL_REG_u;

typedef struct _SIVO_IOMUX_REG_s_ {
    SIVO_IOMUX_PIN_CONFIG_REG_s         RegSet[4];      /* 0x00 */
    volatile UINT32                     Reserved[48];   /* 0x30 */
    volatile SIVO_IOMUX_REG_CTRL_REG_u  RegCtrl;        /* 0xf0 */
} SIVO_IOMUX_REG_s;

SIVO_STATIC_ASSERT(offsetof(SIVO_IOMUX_REG_s, RegCtrl) == 240, "RegCtrl at 240");

#ifdef __cplusplus
extern "C" {
#endif
extern SIVO_IOMUX_REG_s *pSivoIOMUX_Reg;
#ifdef __cplusplus
}
#endif

#endif
