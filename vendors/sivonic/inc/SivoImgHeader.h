/*
 * The 256-byte header that opens every carried firmware image. The same
 * definition is used by the firmware and by the host image tools.
 */
#ifndef SIVO_IMG_HEADER_H
#define SIVO_IMG_HEADER_H

#include "SivoTypes.h"

#define SIVO_IMG_HEADER_MAGIC   0xa324eb90U
#define SIVO_IMG_HEADER_SIZE    256U

typedef struct _SIVO_IMG_HEADER_ {
    UINT32  Crc32;          /* CRC-32 of the ImgLen payload bytes that follow the header */
    UINT32  VerNum;         /* major 31-24, minor 23-16, patch 15-0; 0 is invalid */
    UINT32  VerDate;        /* year 31-16, month 15-8, day 7-0; 0 is invalid */
    UINT32  ImgLen;         /* payload length in bytes */
    UINT32  MemAddr;        /* memory address of the image */
    UINT32  Flag;           /* image flags; bits 0-3 are shown on the console */
    UINT32  Magic;          /* SIVO_IMG_HEADER_MAGIC */
    UINT32  Reserved[57];
} SIVO_IMG_HEADER;

SIVO_STATIC_ASSERT(sizeof(SIVO_IMG_HEADER) == SIVO_IMG_HEADER_SIZE, "image header is 256 bytes");
SIVO_STATIC_ASSERT(offsetof(SIVO_IMG_HEADER, Magic) == 24, "magic at offset 24");

#define SIVO_IMG_VERSION(Major, Minor, Patch) \
    ((((UINT32)(Major) & 0xffU) << 24) | (((UINT32)(Minor) & 0xffU) << 16) | ((UINT32)(Patch) & 0xffffU))
#define SIVO_IMG_DATE(Year, Month, Day) \
    ((((UINT32)(Year) & 0xffffU) << 16) | (((UINT32)(Month) & 0xffU) << 8) | ((UINT32)(Day) & 0xffU))

#endif
