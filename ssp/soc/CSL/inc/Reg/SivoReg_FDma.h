/*
 * Flash DMA engine at 0xe0012000 and the descriptors it reads from RAM. In
 * the main/spare split mode one flash transfer is delivered through two
 * descriptors, one for the main-area bytes and one for the spare-area bytes.
 */
#ifndef SIVO_REG_FDMA_H
#define SIVO_REG_FDMA_H

#include "SivoTypes.h"

#define SIVO_FDMA_BASE_ADDR     0xe0012000U
#define SIVO_FDMA_FIFO_ADDR     0xe0000000U     /* device side of every flash transfer */

/* Channel status; the spare channel leaves bit 24 reserved. */
typedef union _SIVO_DMA_SPARE_STATUS_REG_u_ {
    UINT32  Data;
    struct {
        UINT32  Count:              22;     /* bits 0-21 */
        UINT32  DmaDone:            1;      /* bit 22 */
        UINT32  AddrError:          1;      /* bit 23 */
        UINT32  Reserved:           1;
        UINT32  BusError:           1;      /* bit 25 */
        UINT32  MemError:           1;      /* bit 26 */
        UINT32  DescDmaDone:        1;      /* bit 27 */
        UINT32  DescChainDone:      1;      /* bit 28 */
        UINT32  DescAddrError:      1;      /* bit 29 */
        UINT32  DescDmaError:       1;      /* bit 30 */
        UINT32  DescMemError:       1;      /* bit 31 */
    } Bits;
} SIVO_DMA_SPARE_STATUS_REG_u;

typedef union _SIVO_DMA_MAIN_STATUS_REG_u_ {
    UINT32  Data;
    struct {
        UINT32  Count:              22;     /* bits 0-21 */
        UINT32  DmaDone:            1;      /* bit 22 */
        UINT32  AddrError:          1;      /* bit 23 */
        UINT32  BusReadWriteError:  1;      /* bit 24 */
        UINT32  BusError:           1;      /* bit 25 */
        UINT32  MemError:           1;      /* bit 26 */
        UINT32  DescDmaDone:        1;      /* bit 27 */
        UINT32  DescChainDone:      1;      /* bit 28 */
        UINT32  DescAddrError:      1;      /* bit 29 */
        UINT32  DescDmaError:       1;      /* bit 30 */
        UINT32  DescMemError:       1;      /* bit 31 */
    } Bits;
} SIVO_DMA_MAIN_STATUS_REG_u;

#define SIVO_DMA_STATUS_DONE            (1U << 22)
/* Every error bit of a channel status word. */
#define SIVO_DMA_MAIN_STATUS_ERRORS     0xe7800000U     /* bits 23-26, 29-31 */
#define SIVO_DMA_SPARE_STATUS_ERRORS    0xe6800000U     /* bits 23, 25, 26, 29-31 */

typedef union _SIVO_DMA_CTRL_REG_u_ {
    UINT32  Data;
    struct {
        UINT32  Count:              22;     /* bits 0-21 */
        UINT32  BusDataSize:        2;      /* bits 22-23 */
        UINT32  BusBlockSize:       3;      /* bits 24-26 */
        UINT32  NoBusAddrInc:       1;      /* bit 27 */
        UINT32  ReadMem:            1;      /* bit 28 */
        UINT32  WriteMem:           1;      /* bit 29 */
        UINT32  DescMode:           1;      /* bit 30 */
        UINT32  Enable:             1;      /* bit 31 */
    } Bits;
} SIVO_DMA_CTRL_REG_u;

#define SIVO_DMA_CTRL_DESC_MODE         (1U << 30)
#define SIVO_DMA_CTRL_ENABLE            (1U << 31)

typedef union _SIVO_DMA_DSM_CTRL_REG_u_ {
    UINT32  Data;
    struct {
        UINT32  SpareJumpSize:      4;      /* bits 0-3 */
        UINT32  MainJumpSize:       4;      /* bits 4-7 */
        UINT32  Reserved:           23;
        UINT32  DsmEnable:          1;      /* bit 31 */
    } Bits;
} SIVO_DMA_DSM_CTRL_REG_u;

typedef union _SIVO_DMA_IRQ_STATUS_REG_u_ {
    UINT32  Data;
    struct {
        UINT32  Chan0:  1;
        UINT32  Chan1:  1;
        UINT32  Chan2:  1;
        UINT32  Chan3:  1;
        UINT32  Chan4:  1;
        UINT32  Chan5:  1;
        UINT32  Chan6:  1;
        UINT32  Chan7:  1;
        UINT32  Reserved: 24;
    } Bits;
} SIVO_DMA_IRQ_STATUS_REG_u;

typedef struct _SIVO_DMA_SPARE_REG_s_ {
    volatile UINT32                         Count;
    volatile UINT32                         Src;
    volatile UINT32                         Dest;
    volatile SIVO_DMA_SPARE_STATUS_REG_u    Status;
} SIVO_DMA_SPARE_REG_s;

typedef struct _SIVO_DMA_MAIN_REG_s_ {
    volatile SIVO_DMA_CTRL_REG_u            Ctrl;
    volatile UINT32                         Src;
    volatile UINT32                         Dest;
    volatile SIVO_DMA_MAIN_STATUS_REG_u     Status;
} SIVO_DMA_MAIN_REG_s;

typedef struct _SIVO_FDMA_REG_s_ {
    volatile UINT32                     Reserved0[128];     /* 0x000-0x1fc */
    SIVO_DMA_SPARE_REG_s                Spare;              /* 0x200 */
    volatile UINT32                     Reserved1[28];      /* 0x210-0x27c */
    volatile UINT32                     SpareDesc;          /* 0x280 */
    volatile UINT32                     Reserved2[31];      /* 0x284-0x2fc */
    SIVO_DMA_MAIN_REG_s                 Main;               /* 0x300 */
    volatile UINT32                     Reserved3[28];      /* 0x310-0x37c */
    volatile UINT32                     MainDesc;           /* 0x380 */
    volatile UINT32                     Reserved4[7];       /* 0x384-0x39c */
    volatile SIVO_DMA_DSM_CTRL_REG_u    DsmCtrl;            /* 0x3a0 */
    volatile UINT32                     Reserved5[19];      /* 0x3a4-0x3ec */
    volatile SIVO_DMA_IRQ_STATUS_REG_u  IrqStatus;          /* 0x3f0 */
} SIVO_FDMA_REG_s;

SIVO_STATIC_ASSERT(offsetof(SIVO_FDMA_REG_s, Spare.Status) == 524, "spare Status at 524");
SIVO_STATIC_ASSERT(offsetof(SIVO_FDMA_REG_s, SpareDesc) == 640, "SpareDesc at 640");
SIVO_STATIC_ASSERT(offsetof(SIVO_FDMA_REG_s, Main.Ctrl) == 768, "main Ctrl at 768");
SIVO_STATIC_ASSERT(offsetof(SIVO_FDMA_REG_s, Main.Status) == 780, "main Status at 780");
SIVO_STATIC_ASSERT(offsetof(SIVO_FDMA_REG_s, MainDesc) == 896, "MainDesc at 896");
SIVO_STATIC_ASSERT(offsetof(SIVO_FDMA_REG_s, DsmCtrl) == 928, "DsmCtrl at 928");
SIVO_STATIC_ASSERT(offsetof(SIVO_FDMA_REG_s, IrqStatus) == 1008, "IrqStatus at 1008");

/* Descriptor control word. */
typedef struct _SIVO_DMA_DESC_CTRL_s_ {
    UINT32  StopOnError:    1;      /* bit 0 */
    UINT32  IrqOnError:     1;      /* bit 1 */
    UINT32  IrqOnDone:      1;      /* bit 2 */
    UINT32  Reserved0:      13;     /* bits 3-15 */
    UINT32  BusBlockSize:   3;      /* bits 16-18 */
    UINT32  BusDataSize:    2;      /* bits 19-20 */
    UINT32  NoBusAddrInc:   1;      /* bit 21 */
    UINT32  ReadMem:        1;      /* bit 22 */
    UINT32  WriteMem:       1;      /* bit 23 */
    UINT32  EndOfChain:     1;      /* bit 24 */
    UINT32  Reserved1:      7;      /* bits 25-31 */
} SIVO_DMA_DESC_CTRL_s;

#define SIVO_DMA_BUS_DATA_1BYTE         0U
#define SIVO_DMA_BUS_DATA_2BYTE         1U
#define SIVO_DMA_BUS_DATA_4BYTE         2U
#define SIVO_DMA_BUS_DATA_8BYTE         3U
#define SIVO_DMA_BUS_BLOCK_8BYTE        0U      /* each next code doubles */
#define SIVO_DMA_BUS_BLOCK_512BYTE      6U
#define SIVO_DMA_BUS_BLOCK_1024BYTE     7U

#define SIVO_DMA_DESC_STOP_ON_ERROR     (1U << 0)
#define SIVO_DMA_DESC_IRQ_ON_ERROR      (1U << 1)
#define SIVO_DMA_DESC_IRQ_ON_DONE       (1U << 2)
#define SIVO_DMA_DESC_BUS_BLOCK_SHIFT   16
#define SIVO_DMA_DESC_BUS_DATA_SHIFT    19
#define SIVO_DMA_DESC_NO_BUS_ADDR_INC   (1U << 21)
#define SIVO_DMA_DESC_READ_MEM          (1U << 22)
#define SIVO_DMA_DESC_WRITE_MEM         (1U << 23)
#define SIVO_DMA_DESC_END_OF_CHAIN      (1U << 24)

/*
 * A descriptor as the engine reads it: 24 bytes. Its type is aligned to a
 * 32-byte cache line, so every descriptor owns a whole line: the clean before
 * a transfer never writes back a neighbour, and no neighbour's line holds a
 * stale copy of a descriptor.
 */
#define SIVO_DMA_DESC_SIZE              24U

typedef struct __attribute__((aligned(32))) _SIVO_DMA_DESC_s_ {
    UINT32  pSrcAddr;       /* physical source address */
    UINT32  pDestAddr;      /* physical destination address */
    UINT32  pNextDesc;      /* physical address of the next descriptor; 0 ends the chain */
    UINT32  pStatus;        /* physical address of the report word */
    UINT32  DataSize;       /* bytes to move */
    union {
        UINT32                  Data;
        SIVO_DMA_DESC_CTRL_s    Bits;
    } Ctrl;
} SIVO_DMA_DESC_s;

SIVO_STATIC_ASSERT(offsetof(SIVO_DMA_DESC_s, Ctrl) == 20, "descriptor Ctrl at 20");
SIVO_STATIC_ASSERT(offsetof(SIVO_DMA_DESC_s, Ctrl) + 4 == SIVO_DMA_DESC_SIZE, "engine reads 24 bytes");
SIVO_STATIC_ASSERT(sizeof(SIVO_DMA_DESC_s) == 32 && alignof(SIVO_DMA_DESC_s) == 32,
                   "a descriptor fills one cache line");

SIVO_EXTERN_C_BEGIN
extern SIVO_FDMA_REG_s * const _pSivoFDMA_Reg;
SIVO_EXTERN_C_END

#endif
