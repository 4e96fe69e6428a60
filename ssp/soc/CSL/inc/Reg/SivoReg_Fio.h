/*
 * Flash I/O controller register block at 0xe0001000. It streams page bytes
 * between the NAND controller and the flash FIFO, runs the BCH engine and
 * reports the ECC and DMA outcome of each transfer.
 */
#ifndef SIVO_REG_FIO_H
#define SIVO_REG_FIO_H

#include "SivoTypes.h"

/* Describes the controller as a C structure laid over its memory-mapped registers, so one pointer
   to the base address reaches each of them by name. Every register is a union: Data is the whole
   32-bit word and Bits names its parts, while the macros give some of the same positions as masks
   for building a word in one go. A transfer takes its address from DmaAddr and its main/spare
   split from DsmCtrl, and starts when DmaCtrl is written with its enable bit, so DmaCtrl has to be
   written last. The outcome is then read from DmaStatus and EccRpt. */
#define SIVO_FIO_BASE_ADDR      0xe0001000U

/* An assignment through Bits reads the volatile word, changes one field and writes the word back.
   Changing three fields that way puts two half-changed settings on the bus, whereas masks combined
   on Data need a single store. */
typedef union _SIVO_FIO_CTRL_REG_u_ {
    UINT32  Data;
    struct {
        UINT32  Reserved0:          1;
        UINT32  RandomReadMode:     1;      /* bit 1 */
        UINT32  EccEnable:          1;      /* bit 2 */
        UINT32  StopOnError:        1;      /* bit 3 */
        UINT32  SpareReadEnable:    1;      /* bit 4 */
        UINT32  Bch8Bits:           1;      /* bit 5 */
        UINT32  BchEnable:          1;      /* bit 6 */
        UINT32  Reserved1:          1;
        UINT32  SDPresent:          1;      /* bit 8 */
        UINT32  Reserved2:          7;
        UINT32  DmaRequest:         1;      /* bit 16 */
        UINT32  DmaAck:             1;      /* bit 17 */
        UINT32  Reserved3:          14;
    } Bits;
} SIVO_FIO_CTRL_REG_u;

/* These match the bit-fields above, so ECC_ENABLE with BCH_ENABLE is 0x04 | 0x40 = 0x44. Bits 8,
   16 and 17 have no mask and are reached through Bits. */
#define SIVO_FIO_CTRL_RANDOM_READ_MODE  (1U << 1)
#define SIVO_FIO_CTRL_ECC_ENABLE        (1U << 2)
#define SIVO_FIO_CTRL_STOP_ON_ERROR     (1U << 3)
#define SIVO_FIO_CTRL_SPARE_READ_ENABLE (1U << 4)
#define SIVO_FIO_CTRL_BCH_8BITS         (1U << 5)
#define SIVO_FIO_CTRL_BCH_ENABLE        (1U << 6)

typedef union _SIVO_FIO_STATUS_REG_u_ {
    UINT32  Data;
    struct {
        UINT32  FlashCmdDoneInt:    1;      /* bit 0 */
        UINT32  Reserved:           31;
    } Bits;
} SIVO_FIO_STATUS_REG_u;

/* The enable bit shares the word with the count, sizes and direction, so all of them must arrive
   in the same store. With the size and target codes at 0, a 2048-byte program is 0x800 | 1 << 30 |
   1 << 31 = 0xc0000800. */
typedef union _SIVO_FIO_DMA_CTRL_REG_u_ {
    UINT32  Data;
    struct {
        UINT32  TxByteCount:        22;     /* bits 0-21 */
        UINT32  BusXfrSize:         2;      /* bits 22-23 */
        UINT32  BurstBlockSize:     4;      /* bits 24-27 */
        UINT32  MemTarget:          2;      /* bits 28-29 */
        UINT32  ReadMem:            1;      /* bit 30: the DMA reads memory (a program) */
        UINT32  DmaEnable:          1;      /* bit 31: the write starts the transfer */
    } Bits;
} SIVO_FIO_DMA_CTRL_REG_u;

/* The largest count is 0x3fffff, or 4194303 bytes. A count of 0x400000 becomes 0 under the mask;
   without the mask it would set bit 22, the low bit of BusXfrSize. */
#define SIVO_FIO_DMA_BYTE_COUNT_MASK    0x003fffffU
#define SIVO_FIO_DMA_BUS_XFR_SHIFT      22
/* The burst code has four bits. A code of 16 would land on bit 28 and alter MemTarget. */
#define SIVO_FIO_DMA_BURST_SHIFT        24
#define SIVO_FIO_DMA_READ_MEM           (1U << 30)
#define SIVO_FIO_DMA_ENABLE             (1U << 31)

typedef union _SIVO_FIO_DMA_STATUS_REG_u_ {
    UINT32  Data;
    struct {
        UINT32  XfrByteCount:       22;     /* bits 0-21 */
        UINT32  Reserved0:          2;
        UINT32  DmaDone:            1;      /* bit 24 */
        UINT32  AddrError:          1;      /* bit 25 */
        UINT32  ReadError:          1;      /* bit 26 */
        UINT32  Reserved1:          5;
    } Bits;
} SIVO_FIO_DMA_STATUS_REG_u;

/* Done is bit 24 here but bit 22 in the FDMA channel status, so the masks of the two blocks cannot
   be exchanged. The errors have bits of their own, which a test of the done bit alone does not
   see. */
#define SIVO_FIO_DMA_STATUS_DONE        (1U << 24)
#define SIVO_FIO_DMA_STATUS_ADDR_ERROR  (1U << 25)
#define SIVO_FIO_DMA_STATUS_READ_ERROR  (1U << 26)

/* Main/spare split of the transfer stream: per-sector byte counts as log2. */
typedef union _SIVO_FIO_DSM_CTRL_REG_u_ {
    UINT32  Data;
    struct {
        /* Only powers of two can be expressed. 512 main bytes and 16 spare bytes per sector give 9
           and 4, which with the enable bit make 0x80000094. */
        UINT32  SpareJumpSize:      4;      /* bits 0-3 */
        UINT32  MainJumpSize:       4;      /* bits 4-7 */
        UINT32  Reserved:           23;
        UINT32  DsmEnable:          1;      /* bit 31 */
    } Bits;
} SIVO_FIO_DSM_CTRL_REG_u;

/* Corrected and uncorrectable are separate flags, so testing the word for non-zero would also
   count a repaired sector as a failure. The flags must be masked off before the low 15 bits are
   used as a number. */
typedef union _SIVO_FIO_ECC_REPORT_REG_u_ {
    UINT32  Data;
    struct {
        UINT32  EccRptBlock:        15;     /* bits 0-14 */
        UINT32  Reserved:           15;
        UINT32  EccFailed:          1;      /* bit 30: uncorrectable */
        UINT32  EccCorrected:       1;      /* bit 31 */
    } Bits;
} SIVO_FIO_ECC_REPORT_REG_u;

#define SIVO_FIO_ECC_RPT_FAILED         (1U << 30)
#define SIVO_FIO_ECC_RPT_CORRECTED      (1U << 31)

typedef struct _SIVO_FIO_REG_s_ {
    volatile SIVO_FIO_CTRL_REG_u        FioCtrl;        /* 0x00 */
    volatile SIVO_FIO_STATUS_REG_u      FioStatus;      /* 0x04 */
    /* Thirty words fill the gap: 0x08 + 30 * 4 = 0x80, where DmaCtrl must fall. */
    volatile UINT32                     Reserved0[30];  /* 0x08-0x7c */
    volatile SIVO_FIO_DMA_CTRL_REG_u    DmaCtrl;        /* 0x80 */
    volatile UINT32                     DmaAddr;        /* 0x84 */
    volatile UINT32                     Reserved1;      /* 0x88 */
    volatile SIVO_FIO_DMA_STATUS_REG_u  DmaStatus;      /* 0x8c */
    volatile UINT32                     Reserved2[4];   /* 0x90-0x9c */
    volatile SIVO_FIO_DSM_CTRL_REG_u    DsmCtrl;        /* 0xa0 */
    volatile SIVO_FIO_ECC_REPORT_REG_u  EccRpt;         /* 0xa4 */
} SIVO_FIO_REG_s;

/* If the widths of a union's fields added up to more than 32, it would grow past one word and push
   later registers off their addresses; these checks stop the build instead. */
SIVO_STATIC_ASSERT(sizeof(SIVO_FIO_CTRL_REG_u) == 4, "FioCtrl is one word");
SIVO_STATIC_ASSERT(sizeof(SIVO_FIO_DMA_CTRL_REG_u) == 4, "DmaCtrl is one word");
SIVO_STATIC_ASSERT(sizeof(SIVO_FIO_DMA_STATUS_REG_u) == 4, "DmaStatus is one word");
SIVO_STATIC_ASSERT(sizeof(SIVO_FIO_ECC_REPORT_REG_u) == 4, "EccRpt is one word");
SIVO_STATIC_ASSERT(offsetof(SIVO_FIO_REG_s, DmaCtrl) == 0x80, "DmaCtrl at 0x80");
SIVO_STATIC_ASSERT(offsetof(SIVO_FIO_REG_s, DmaAddr) == 0x84, "DmaAddr at 0x84");
SIVO_STATIC_ASSERT(offsetof(SIVO_FIO_REG_s, DmaStatus) == 0x8c, "DmaStatus at 0x8c");
SIVO_STATIC_ASSERT(offsetof(SIVO_FIO_REG_s, DsmCtrl) == 0xa0, "DsmCtrl at 0xa0");
SIVO_STATIC_ASSERT(offsetof(SIVO_FIO_REG_s, EccRpt) == 0xa4, "EccRpt at 0xa4");

SIVO_EXTERN_C_BEGIN
extern SIVO_FIO_REG_s * const pSivoFIO_Reg;
SIVO_EXTERN_C_END

#endif
