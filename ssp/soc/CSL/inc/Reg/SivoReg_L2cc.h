/*
 * Outer cache controller at 0xf0002000 (the L2C-310 register map). Only the
 * registers this system reaches are named.
 */
#ifndef SIVO_REG_L2CC_H
#define SIVO_REG_L2CC_H

#include "SivoTypes.h"

#define SIVO_L2CC_BASE_ADDR     0xf0002000U
#define SIVO_L2CC_ALL_WAYS      0xffffU     /* one bit per way, 16 ways */

typedef struct _SIVO_L2CC_REG_s_ {
    volatile UINT32 Reserved0[64];      /* 0x000-0x0fc */
    volatile UINT32 Control;            /* 0x100: non-zero while the cache is on */
    volatile UINT32 Reserved1[395];     /* 0x104-0x72c */
    volatile UINT32 CacheSync;          /* 0x730 */
    volatile UINT32 Reserved2[15];      /* 0x734-0x76c */
    volatile UINT32 InvalidateLinePA;   /* 0x770 */
    volatile UINT32 Reserved3[2];       /* 0x774-0x778 */
    volatile UINT32 InvalidateWay;      /* 0x77c */
    volatile UINT32 Reserved4[12];      /* 0x780-0x7ac */
    volatile UINT32 CleanLinePA;        /* 0x7b0 */
    volatile UINT32 Reserved5[15];      /* 0x7b4-0x7ec */
    volatile UINT32 CleanInvLinePA;     /* 0x7f0 */
    volatile UINT32 Reserved6[2];       /* 0x7f4-0x7f8 */
    volatile UINT32 CleanInvWay;        /* 0x7fc */
} SIVO_L2CC_REG_s;

SIVO_STATIC_ASSERT(offsetof(SIVO_L2CC_REG_s, Control) == 0x100, "Control at 0x100");
SIVO_STATIC_ASSERT(offsetof(SIVO_L2CC_REG_s, CacheSync) == 0x730, "Cache Sync at 0x730");
SIVO_STATIC_ASSERT(offsetof(SIVO_L2CC_REG_s, InvalidateLinePA) == 0x770, "Invalidate Line by PA at 0x770");
SIVO_STATIC_ASSERT(offsetof(SIVO_L2CC_REG_s, InvalidateWay) == 0x77c, "Invalidate by Way at 0x77c");
SIVO_STATIC_ASSERT(offsetof(SIVO_L2CC_REG_s, CleanLinePA) == 0x7b0, "Clean Line by PA at 0x7b0");
SIVO_STATIC_ASSERT(offsetof(SIVO_L2CC_REG_s, CleanInvLinePA) == 0x7f0, "Clean and Invalidate Line by PA at 0x7f0");
SIVO_STATIC_ASSERT(offsetof(SIVO_L2CC_REG_s, CleanInvWay) == 0x7fc, "Clean and Invalidate by Way at 0x7fc");

#ifdef __cplusplus
extern "C" {
#endif
extern SIVO_L2CC_REG_s * const _pSivoL2CC_Reg;
#ifdef __cplusplus
}
#endif

#endif
