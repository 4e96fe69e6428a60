/*
 * The bounce buffer of the flash path: main area at offset 0, spare area at
 * 0x20000. It sits in its own section that start-up does not clear.
 */
#include "SivoFio.h"

extern "C" {

__attribute__((section(".bss.noinit"), aligned(512))) UINT8 g_FioBuf[SIVO_FIO_BUF_SIZE];

void *SivoRTSL_FioGetBuf(void)
{
    return g_FioBuf;
}

}
