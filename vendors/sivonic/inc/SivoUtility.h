/* Common services: CRC-32 and the kernel-abstraction stubs. */
#ifndef SIVO_UTILITY_H
#define SIVO_UTILITY_H

#include "SivoTypes.h"

SIVO_EXTERN_C_BEGIN

extern const UINT32 _SivoCrc32Table[256];
UINT32 SivoUtility_Crc32(const void *pBuf, UINT32 Size);

/* A fatal parameter error (a missing host or device, an impossible transfer):
 * stops the run in an endless loop, without a message. */
void SivoUtility_FatalStop(void) __attribute__((noreturn));

/* The utility runs without a kernel: the semaphore is never used. */
typedef struct _SIVO_KAL_SEM_t_ {
    UINT32 Reserved[8];
} SIVO_KAL_SEM_t;

SIVO_STATIC_ASSERT(sizeof(SIVO_KAL_SEM_t) == 32, "semaphore record is 32 bytes");

extern SIVO_KAL_SEM_t _SivoNewlibSemaphore;
int SivoKAL_SemTake(SIVO_KAL_SEM_t *pSem, UINT32 Timeout);
int SivoKAL_SemGive(SIVO_KAL_SEM_t *pSem);

SIVO_EXTERN_C_END

#endif
