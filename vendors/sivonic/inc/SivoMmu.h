/*
 * Address look-ups from the compiled-in memory map: the physical address
 * behind a virtual one, and whether an address is cacheable in the outer
 * (L2) cache.
 */
#ifndef SIVO_MMU_H
#define SIVO_MMU_H

#include "SivoTypes.h"

/* Memory-type and access fields of an ARMv7-A short-descriptor entry. */
typedef union _SIVO_MMU_MAP_ATTR_u_ {
    UINT32  Data;
    struct {
        UINT32  DescType:   2;      /* bits 0-1 */
        UINT32  Buffered:   1;      /* bit 2 */
        UINT32  Cached:     1;      /* bit 3 */
        UINT32  ExeNever:   1;      /* bit 4 */
        UINT32  Domain:     4;      /* bits 5-8 */
        UINT32  AP:         3;      /* bits 9-11 */
        UINT32  TEX:        3;      /* bits 12-14 */
        UINT32  Reserved1:  1;      /* bit 15 */
        UINT32  Shared:     1;      /* bit 16 */
        UINT32  NotGlobal:  1;      /* bit 17 */
        UINT32  Reserved2:  1;      /* bit 18 */
        UINT32  NonSecure:  1;      /* bit 19 */
        UINT32  Reserved3:  12;     /* bits 20-31 */
    } Bits;
} SIVO_MMU_MAP_ATTR_u;

/* One row of the map: [VirtAddr, VirtAddr + Size) maps to PhysAddr onwards. */
typedef struct _SIVO_MMU_MAP_INFO_s_ {
    UINT32              VirtAddr;
    UINT32              PhysAddr;
    UINT32              Size;
    SIVO_MMU_MAP_ATTR_u Attr;
} SIVO_MMU_MAP_INFO_s;

SIVO_STATIC_ASSERT(sizeof(SIVO_MMU_MAP_INFO_s) == 16, "map row is four words");

/* Rows a program adds after the fixed ones; none when pMemMapInfo is null
 * or MemMapNumRegion is 0. */
typedef struct _SIVO_MMU_USER_CTRL_s_ {
    void                (*MemMapInit)(void);
    SIVO_MMU_MAP_INFO_s *pMemMapInfo;
    int                 MemMapNumRegion;
    UINT8               HighVectFlag;
} SIVO_MMU_USER_CTRL_s;

SIVO_EXTERN_C_BEGIN

extern SIVO_MMU_USER_CTRL_s SivoMmuUserCtrl;

UINT32 SivoRTSL_MmuVirtToPhys(UINT32 VirtAddr);
/* 0 when the address is L2-cacheable, -1 when it is not. */
int SivoRTSL_MmuIsL2Cacheable(UINT32 VirtAddr);

SIVO_EXTERN_C_END

#endif
