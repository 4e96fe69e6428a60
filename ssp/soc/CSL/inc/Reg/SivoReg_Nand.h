/*
 * NAND controller register block at 0xe0001100: addressing, command codes,
 * interface timing, status and ID of the NAND device.
 */
#ifndef SIVO_REG_NAND_H
#define SIVO_REG_NAND_H

#include "SivoTypes.h"

/* Gives typed access to the registers that set up a NAND device, issue a command to it and return
   the result. The block lies 0x100 bytes above the flash I/O controller's base and has its own
   pointer. Ctrl, the timing words and the command-byte registers hold the settings a command
   relies on, so they have to be right before Command is written. Completion shows as the low four
   bits of Command returning to 0, after which Status or the ID registers can be read. */
#define SIVO_NAND_BASE_ADDR     0xe0001100U

/* One word mixes device geometry, ECC, write protection and address settings, so a change for one
   purpose has to preserve the other bits. */
typedef union _SIVO_NAND_CTRL_REG_u_ {
    UINT32  Data;
    struct {
        UINT32  DataBusWidth:       2;      /* bits 0-1 */
        UINT32  ExternalBanks:      2;      /* bits 2-3 */
        UINT32  FlashChipSize:      3;      /* bits 4-6 */
        UINT32  FlashDataBus:       1;      /* bit 7 */
        UINT32  InterruptEnable:    1;      /* bit 8 */
        UINT32  WriteProtect:       1;      /* bit 9 */
        UINT32  WriteStatusUpdate:  1;      /* bit 10 */
        UINT32  Reserved0:          5;      /* bits 11-15 */
        UINT32  EccGenEnable:       2;      /* bits 16-17 */
        UINT32  EccCheckEnable:     2;      /* bits 18-19 */
        UINT32  CopyEnable:         1;      /* bit 20 */
        UINT32  CopyConfirm:        1;      /* bit 21 */
        UINT32  ReadConfirm:        1;      /* bit 22 */
        UINT32  ReadIDFour:         1;      /* bit 23 */
        UINT32  PageAddrThree:      1;      /* bit 24 */
        UINT32  ColumnAddrTwo:      1;      /* bit 25 */
        UINT32  SpareEnable:        1;      /* bit 26 */
        UINT32  SpareAddr:          1;      /* bit 27 */
        UINT32  AddressHi:          2;      /* bits 28-29 */
        UINT32  Reserved1:          2;
    } Bits;
} SIVO_NAND_CTRL_REG_u;

/* A multi-bit field must be cleared with its mask before the new code is ORed in. Going from chip
   size 5 to 2 without clearing gives 5 | 2 = 7, a different size. */
#define SIVO_NAND_CTRL_CHIP_SIZE_SHIFT      4
#define SIVO_NAND_CTRL_CHIP_SIZE_MASK       (7U << 4)
#define SIVO_NAND_CTRL_INTERRUPT_ENABLE     (1U << 8)
#define SIVO_NAND_CTRL_WRITE_PROTECT        (1U << 9)
#define SIVO_NAND_CTRL_WRITE_STATUS_UPDATE  (1U << 10)
/* The generate and check fields touch: a generate code of 4 would land on bit 18 and change the
   check field instead. */
#define SIVO_NAND_CTRL_ECC_GEN_SHIFT        16
#define SIVO_NAND_CTRL_ECC_GEN_MASK         (3U << 16)
#define SIVO_NAND_CTRL_ECC_CHECK_SHIFT      18
#define SIVO_NAND_CTRL_ECC_CHECK_MASK       (3U << 18)
#define SIVO_NAND_CTRL_COPY_CONFIRM         (1U << 21)
#define SIVO_NAND_CTRL_READ_CONFIRM         (1U << 22)
#define SIVO_NAND_CTRL_READ_ID_FOUR         (1U << 23)
#define SIVO_NAND_CTRL_PAGE_ADDR_THREE      (1U << 24)
#define SIVO_NAND_CTRL_COLUMN_ADDR_TWO      (1U << 25)
#define SIVO_NAND_CTRL_SPARE_ENABLE         (1U << 26)
#define SIVO_NAND_CTRL_SPARE_ADDR           (1U << 27)
#define SIVO_NAND_CTRL_ADDRESS_HI_SHIFT     28
#define SIVO_NAND_CTRL_ADDRESS_HI_MASK      (3U << 28)

/* The operation code and address share a word and belong in one store of Data. Filling Command and
   then Address through Bits makes two writes, the first of which already carries an operation code
   with the old address. */
typedef union _SIVO_NAND_CMD_REG_u_ {
    UINT32  Data;
    struct {
        UINT32  Command:    4;      /* bits 0-3; reads 0 once the command has finished */
        UINT32  Address:    28;     /* bits 4-31 */
    } Bits;
} SIVO_NAND_CMD_REG_u;

/* Waiting for completion needs this mask, because the address bits may be non-zero. A word of
   0x12349 masks to 9, an erase still running, while 0x12340 masks to 0, finished. */
#define SIVO_NAND_CMD_MASK          0xfU
#define SIVO_NAND_CMD_RESET         0x2U
#define SIVO_NAND_CMD_ERASE         0x9U
#define SIVO_NAND_CMD_READ_ID       0xaU

/* Interface timing, in controller clock cycles, one byte per field. */
typedef union _SIVO_NAND_TIMING0_REG_u_ {
    /* Each field holds 0 to 255 cycles. A count of 256 stored through Bits becomes 0, and one
       shifted into Data by hand would add 1 to the next field. TDS = 5 and TCS = 3 give 0x0305. */
    UINT32  Data;
    struct { UINT32 TDS: 8; UINT32 TCS: 8; UINT32 TAls: 8; UINT32 TCls: 8; } Bits;
} SIVO_NAND_TIMING0_REG_u;

typedef union _SIVO_NAND_TIMING1_REG_u_ {
    UINT32  Data;
    struct { UINT32 TDH: 8; UINT32 TCH: 8; UINT32 TAlh: 8; UINT32 TClh: 8; } Bits;
} SIVO_NAND_TIMING1_REG_u;

typedef union _SIVO_NAND_TIMING2_REG_u_ {
    UINT32  Data;
    struct { UINT32 TRR: 8; UINT32 TWB: 8; UINT32 TWH: 8; UINT32 TWP: 8; } Bits;
} SIVO_NAND_TIMING2_REG_u;

typedef union _SIVO_NAND_TIMING3_REG_u_ {
    UINT32  Data;
    struct { UINT32 TCeh: 8; UINT32 TRB: 8; UINT32 TReh: 8; UINT32 TRP: 8; } Bits;
} SIVO_NAND_TIMING3_REG_u;

typedef union _SIVO_NAND_TIMING4_REG_u_ {
    UINT32  Data;
    struct { UINT32 TIR: 8; UINT32 TWhr: 8; UINT32 TClr: 8; UINT32 TRDelay: 8; } Bits;
} SIVO_NAND_TIMING4_REG_u;

typedef union _SIVO_NAND_TIMING5_REG_u_ {
    UINT32  Data;
    struct { UINT32 TAR: 8; UINT32 TRhz: 8; UINT32 TWW: 8; UINT32 Reserved: 8; } Bits;
} SIVO_NAND_TIMING5_REG_u;

/* Six words from 0x28 to 0x3c, which puts Status at 0x40. The members are volatile themselves, so
   the Timing member of the register block needs no qualifier. */
typedef struct _SIVO_NAND_TIMING_CTRL_s_ {
    volatile SIVO_NAND_TIMING0_REG_u    Timing0;
    volatile SIVO_NAND_TIMING1_REG_u    Timing1;
    volatile SIVO_NAND_TIMING2_REG_u    Timing2;
    volatile SIVO_NAND_TIMING3_REG_u    Timing3;
    volatile SIVO_NAND_TIMING4_REG_u    Timing4;
    volatile SIVO_NAND_TIMING5_REG_u    Timing5;
} SIVO_NAND_TIMING_CTRL_s;

/* Every read through Bits is a separate bus access. Copying Data once keeps the device's byte and
   the failure flag from the same moment; that flag is 0x80 within Status3. */
typedef union _SIVO_NAND_STATUS_REG_u_ {
    UINT32  Data;
    struct {
        UINT32  Status0:    8;      /* the device's status byte */
        UINT32  Status1:    8;
        UINT32  Status2:    8;
        UINT32  Status3:    8;      /* bit 31: the controller's failed-operation flag */
    } Bits;
} SIVO_NAND_STATUS_REG_u;

/* The maker byte is at the top, so a word of 0x12345678 means maker 0x12, device 0x34, ID3 0x56
   and ID4 0x78. A fifth byte does not fit and has its own register, ID5. */
typedef union _SIVO_NAND_ID_REG_u_ {
    UINT32  Data;
    struct {
        UINT32  ID4:        8;
        UINT32  ID3:        8;
        UINT32  DeviceID:   8;
        UINT32  MakerID:    8;
    } Bits;
} SIVO_NAND_ID_REG_u;

/* Length occupies bits 16-30 and reaches 32767 at most. A length of 2048 appears in Data as
   0x08000000. */
typedef union _SIVO_NAND_LENGTH_REG_u_ {
    UINT32  Data;
    struct {
        UINT32  Command:    4;
        UINT32  Reserved0:  12;
        UINT32  Length:     15;
        UINT32  Reserved1:  1;
    } Bits;
} SIVO_NAND_LENGTH_REG_u;

typedef union _SIVO_NAND_INT_REG_u_ {
    UINT32  Data;
    struct {
        UINT32  CmdDoneInt: 1;      /* bit 0 */
        UINT32  Reserved:   31;
    } Bits;
} SIVO_NAND_INT_REG_u;

#define SIVO_NAND_INT_CMD_DONE      (1U << 0)

/* The device command bytes of a page read and of a page program (first and second cycle). */
typedef union _SIVO_NAND_RD_CMD_WORD_REG_u_ {
    /* The first-cycle byte is in the upper half and the second in the lower, the reverse of what
       the field numbering suggests when read from bit 0. The usual large-page read, 0x00 then
       0x30, is 0x00000030. */
    UINT32  Data;
    struct {
        UINT32  ReadCmdWord2:   8;  /* bits 0-7 */
        UINT32  Reserved0:      8;
        UINT32  ReadCmdWord1:   8;  /* bits 16-23 */
        UINT32  Reserved1:      8;
    } Bits;
} SIVO_NAND_RD_CMD_WORD_REG_u;

typedef union _SIVO_NAND_PG_CMD_WORD_REG_u_ {
    /* Same arrangement as the read word: the usual page program, 0x80 then 0x10, is 0x00800010. */
    UINT32  Data;
    struct {
        UINT32  ProgCmdWord2:   8;  /* bits 0-7 */
        UINT32  Reserved0:      8;
        UINT32  ProgCmdWord1:   8;  /* bits 16-23 */
        UINT32  Reserved1:      8;
    } Bits;
} SIVO_NAND_PG_CMD_WORD_REG_u;

typedef union _SIVO_NAND_EXT_CTRL_REG_u_ {
    UINT32  Data;
    struct {
        UINT32  SpareDouble:    1;  /* bit 0 */
        UINT32  Reserved0:      22;
        UINT32  ReadIDFive:     1;  /* bit 23 */
        UINT32  Reserved1:      8;
    } Bits;
} SIVO_NAND_EXT_CTRL_REG_u;

/* READ_ID_FIVE has the same value as SIVO_NAND_CTRL_READ_ID_FOUR, bit 23, but belongs to ExtCtrl
   rather than Ctrl. The compiler accepts either mask on either register. */
#define SIVO_NAND_EXT_SPARE_DOUBLE  (1U << 0)
#define SIVO_NAND_EXT_READ_ID_FIVE  (1U << 23)

/* Offsets count from the NAND base: eight reserved words take 32 bytes, so Ctrl is at 0xe0001100 +
   0x20 = 0xe0001120. */
typedef struct _SIVO_NAND_REG_s_ {
    volatile UINT32                     Reserved[8];    /* 0x00-0x1c */
    volatile SIVO_NAND_CTRL_REG_u       Ctrl;           /* 0x20 */
    volatile SIVO_NAND_CMD_REG_u        Command;        /* 0x24 */
    SIVO_NAND_TIMING_CTRL_s             Timing;         /* 0x28-0x3c */
    volatile SIVO_NAND_STATUS_REG_u     Status;         /* 0x40 */
    volatile SIVO_NAND_ID_REG_u         ID;             /* 0x44 */
    volatile UINT32                     CopyAddr;       /* 0x48 */
    volatile SIVO_NAND_LENGTH_REG_u     Length;         /* 0x4c */
    volatile SIVO_NAND_INT_REG_u        Interrupt;      /* 0x50 */
    volatile SIVO_NAND_RD_CMD_WORD_REG_u RdCmdWord;     /* 0x54 */
    volatile SIVO_NAND_PG_CMD_WORD_REG_u PgCmdWord;     /* 0x58 */
    volatile SIVO_NAND_EXT_CTRL_REG_u   ExtCtrl;        /* 0x5c */
    volatile UINT32                     ID5;            /* 0x60 */
} SIVO_NAND_REG_s;

/* The checks bracket the members between them: Timing at 40 and Status at 64 leave exactly 24
   bytes, room for the six timing words and nothing else. */
SIVO_STATIC_ASSERT(offsetof(SIVO_NAND_REG_s, Ctrl) == 32, "Ctrl at 32");
SIVO_STATIC_ASSERT(offsetof(SIVO_NAND_REG_s, Timing) == 40, "Timing0 at 40");
SIVO_STATIC_ASSERT(offsetof(SIVO_NAND_REG_s, Status) == 64, "Status at 64");
SIVO_STATIC_ASSERT(offsetof(SIVO_NAND_REG_s, Interrupt) == 80, "Interrupt at 80");
SIVO_STATIC_ASSERT(offsetof(SIVO_NAND_REG_s, ExtCtrl) == 92, "ExtCtrl at 92");
SIVO_STATIC_ASSERT(offsetof(SIVO_NAND_REG_s, ID5) == 96, "ID5 at 96");

/* The const in the declaration below applies to the pointer, so the block's address is fixed while
   its registers stay writable. */
SIVO_EXTERN_C_BEGIN
extern SIVO_NAND_REG_s * const pSivoNAND_Reg;
SIVO_EXTERN_C_END

#endif
