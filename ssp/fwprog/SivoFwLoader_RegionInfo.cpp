/*
 * Where the system software image of this build expects its memory regions,
 * recorded in the meta record for the loader that boots it. Region 5 has a
 * base but no length in this build.
 */
#include "SivoNandPtb.h"

extern "C" {

UINT32 Region0RoBase = 0xa0001000U;
UINT32 Region5RoBase = 0xa0594960U;
UINT32 Region0RwBase = 0xa05ba000U;
UINT32 Region5RwBase = 0xa06b97a0U;
UINT32 Region0RoLength = 0x59395aU;
UINT32 Region5RoLength;
UINT32 Region0RwLength = 0xff798U;
UINT32 Region5RwLength;
UINT32 LinkerStubBase = 0xa03fb010U;
UINT32 LinkerStubLength = 0x80U;
UINT32 DspBufBase = 0xa0595000U;
UINT32 DspBufLength = 0x24a78U;

}
