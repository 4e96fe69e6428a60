/*
 * Kernel-abstraction semaphore and the C library's allocator lock hooks. The
 * utility has one thread of control and no kernel, so they do nothing.
 */
#include "SivoUtility.h"

struct _reent;

extern "C" {

SIVO_KAL_SEM_t _SivoNewlibSemaphore;

int SivoKAL_SemTake(SIVO_KAL_SEM_t *pSem, UINT32 Timeout)
{
    (void)pSem;
    (void)Timeout;
    return 0;
}

int SivoKAL_SemGive(SIVO_KAL_SEM_t *pSem)
{
    (void)pSem;
    return 0;
}

void __malloc_lock(struct _reent *_r)
{
    (void)_r;
    (void)SivoKAL_SemTake(&_SivoNewlibSemaphore, 0xFFFFFFFFU);
}

void __malloc_unlock(struct _reent *_r)
{
    (void)_r;
    (void)SivoKAL_SemGive(&_SivoNewlibSemaphore);
}

}
