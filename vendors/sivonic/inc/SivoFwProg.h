/*
 * The programmer's result record, left in RAM for the host at the address
 * published at image offset 0x40.
 */
#ifndef SIVO_FWPROG_H
#define SIVO_FWPROG_H

#include "SivoTypes.h"

#define SIVO_FWPROG_RESULT_MAGIC    0xb0329ac3U
#define SIVO_FWPROG_RESULT_ADDR     0x014f0000U
#define SIVO_FWPROG_COMMAND_ADDR    0x01500000U
#define SIVO_FWPROG_NUM_PARTITION   15

typedef struct _SIVO_FWPROG_RESULT_s_ {
    UINT32  Magic;                              /* SIVO_FWPROG_RESULT_MAGIC */
    UINT32  BadBlockInfo;                       /* bit n: partition n ended with -6 */
    UINT32  Flag[SIVO_FWPROG_NUM_PARTITION];    /* length 0-23, |result| 24-31 */
} SIVO_FWPROG_RESULT_s;

SIVO_STATIC_ASSERT(sizeof(SIVO_FWPROG_RESULT_s) == 68, "result record is 68 bytes");

#define SIVO_FWPROG_FLAG_LEN_MASK   0x00ffffffU
#define SIVO_FWPROG_FLAG_CODE_SHIFT 24

#ifndef __ASSEMBLER__
SIVO_EXTERN_C_BEGIN

struct _SIVO_IMG_HEADER_;

/* The programmer's steps (firmware only). */
int SivoFWPROG_ProgPart(int PartID, UINT8 *pImage);
int SivoFWPROG_NandPart(int PartID, UINT8 *pImage);
int SivoFWPROG_EraseNandPart(int PartID);
int NandOutputProgress(int Percentage, void *pArg);
int NandValidateImage(UINT8 *pImage);
void OutputHeader(struct _SIVO_IMG_HEADER_ *pHeader);
void OutputFailure(int ErrCode);
void OutputReport(const char *pName, UINT32 Flag);

/* The device tree that goes with a Linux kernel: its image's header, or 0. */
extern UINT32 DtbImageBegin;

/*
 * Bytes of the carried region (header, payload and fill) of the image being
 * programmed, set by main before each image: a header whose payload runs
 * past it is refused before its CRC is computed.
 */
extern UINT32 FwImageRegionLen;

SIVO_EXTERN_C_END
#endif

#endif
