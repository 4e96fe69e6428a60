/*
 * Copies between a caller's buffer of any alignment and an aligned area of
 * the flash bounce buffer. The caller-side address picks the block routine
 * whose accesses on that side are never misaligned; a length that is not a
 * whole number of 32-byte blocks goes to memcpy.
 */
#include <string.h>

#include "SivoFio.h"

extern "C" {

#define FIO_COPY_BLOCK_MASK     0x1fU

void SivoRTSL_FioMemcpyToAlign(void *pDst, void *pSrc, UINT32 Len)
{
    const UINT32 Offset = (UINT32)(uintptr_t)pSrc & 7U;

    if (Len & FIO_COPY_BLOCK_MASK)
        memcpy(pDst, pSrc, Len);
    else if (Offset == 4U)
        SivoMemcpy_32to32((UINT32 *)pDst, (UINT32 *)pSrc, Len);
    else if ((Offset & 3U) == 2U)
        SivoMemcpy_16to32((UINT32 *)pDst, (UINT16 *)pSrc, Len);
    else
        SivoMemcpy_8to32((UINT32 *)pDst, (UINT8 *)pSrc, Len);
}

void SivoRTSL_FioMemcpyFromAlign(void *pDst, void *pSrc, UINT32 Len)
{
    const UINT32 Offset = (UINT32)(uintptr_t)pDst & 7U;

    if (Len & FIO_COPY_BLOCK_MASK)
        memcpy(pDst, pSrc, Len);
    else if (Offset == 4U)
        SivoMemcpy_32to32((UINT32 *)pDst, (UINT32 *)pSrc, Len);
    else if ((Offset & 3U) == 2U)
        SivoMemcpy_32to16((UINT32 *)pSrc, (UINT16 *)pDst, Len);
    else
        SivoMemcpy_32to8((UINT32 *)pSrc, (UINT8 *)pDst, Len);
}

}
