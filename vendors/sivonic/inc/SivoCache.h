/*
 * Data-cache maintenance around DMA transfers: the L1 data cache through
 * CP15 and the outer (L2) cache controller. Every operation works on whole
 * 32-byte lines; a range of size 0 does nothing.
 */
#ifndef SIVO_CACHE_H
#define SIVO_CACHE_H

#include "SivoTypes.h"

#define SIVO_CACHE_LINE_SIZE    32U

SIVO_EXTERN_C_BEGIN

/* Critical-section hooks bracketing every L2 maintenance step. Enter returns
 * 0 to let the step run; any other value skips it. */
typedef int (*SIVO_CACHE_ENTER_CRITICAL_SECTION_f)(UINT32 *pFlags);
typedef int (*SIVO_CACHE_EXIT_CRITICAL_SECTION_f)(UINT32 Flags);

extern SIVO_CACHE_ENTER_CRITICAL_SECTION_f _SivoRTSL_CacheEnterCriticalSectionCallBack;
extern SIVO_CACHE_EXIT_CRITICAL_SECTION_f  _SivoRTSL_CacheExitCriticalSectionCallBack;

void SivoRTSL_CacheInvalidateEntireDataCache(void);
void SivoRTSL_CacheInvalidateDataCacheRange(void *pAddr, UINT32 Size);
void SivoRTSL_CacheCleanDataCacheRange(void *pAddr, UINT32 Size);
void SivoRTSL_CacheFlushDataCacheRange(void *pAddr, UINT32 Size);

SIVO_EXTERN_C_END

#endif
