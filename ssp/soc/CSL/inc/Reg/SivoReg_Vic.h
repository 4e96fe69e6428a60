/*
 * Vectored interrupt controller: three blocks of 32 interrupts. Interrupt id
 * n is number n % 32 in block n / 32. The number-addressed registers take an
 * interrupt number 0-31 in bits 0-4 and act on that one interrupt.
 */
#ifndef SIVO_REG_VIC_H
#define SIVO_REG_VIC_H

#include "SivoTypes.h"

/* Describes one interrupt block and the three places where it appears, so that an interrupt id
   selects first a block and then a number inside it. Enable and trigger settings go through
   registers that take that number, while priorities are packed fields that need a
   read-modify-write. Example: id 45 is number 13 of block 1, and its priority is field 13 % 6 = 1
   of word 13 / 6 = 2, that is bits 5-9. */
#define SIVO_VIC0_BASE_ADDR     0xe0003000U     /* ids 0-31 */
#define SIVO_VIC1_BASE_ADDR     0xe0010000U     /* ids 32-63 */
#define SIVO_VIC2_BASE_ADDR     0xe001c000U     /* ids 64-95 */
#define SIVO_NUM_VIC_BLOCK      3
#define SIVO_VIC_INT_PER_BLOCK  32U
/* Gives id % 32, the number within the block. It equals the priority field mask below only because
   both fields are five bits wide. */
#define SIVO_VIC_INT_NUM_MASK   0x1fU

/* Six words of six fields make 36 places for 32 interrupts, so the last word uses only fields 0
   and 1, for numbers 30 and 31. */
#define SIVO_VIC_NUM_PRIORITY_REG       6
#define SIVO_VIC_PRIORITY_PER_REG       6U
#define SIVO_VIC_PRIORITY_FIELD_BITS    5U
#define SIVO_VIC_PRIORITY_FIELD_MASK    0x1fU

/* Makes one union type per register, so that the field name shows which register a value is for.
   The number is written as it is, not as a bit mask: number 5 is 5, not 1 << 5, and writing 0
   addresses interrupt 0. */
#define SIVO_VIC_NUMBER_REG_u(Name, Field) \
    typedef union { UINT32 Data; struct { UINT32 Field: 5; UINT32 Reserved: 27; } Bits; } Name

SIVO_VIC_NUMBER_REG_u(SIVO_VIC_INT_EN_INT_REG_u, IntEnInt);
SIVO_VIC_NUMBER_REG_u(SIVO_VIC_INT_SENSE_INT_REG_u, IntSenseInt);
SIVO_VIC_NUMBER_REG_u(SIVO_VIC_INT_SENSE_CLR_INT_REG_u, IntSenseClrInt);
SIVO_VIC_NUMBER_REG_u(SIVO_VIC_INT_BOTH_EDGE_INT_REG_u, IntBothEdgeInt);
SIVO_VIC_NUMBER_REG_u(SIVO_VIC_INT_BOTH_EDGE_CLR_INT_REG_u, IntBothEdgeClrInt);
SIVO_VIC_NUMBER_REG_u(SIVO_VIC_INT_EVT_INT_REG_u, IntEventInt);
SIVO_VIC_NUMBER_REG_u(SIVO_VIC_INT_EVT_CLR_INT_REG_u, IntEventClearInt);

typedef union _SIVO_VIC_INT_RE_PRIORITIZE_EN_REG_u_ {
    UINT32  Data;
    struct {
        UINT32  IntRePrioitize: 1;
        UINT32  Reserved:       31;
    } Bits;
} SIVO_VIC_INT_RE_PRIORITIZE_EN_REG_u;

/* Six 5-bit priorities per word: interrupt n is field n % 6 of word n / 6. */
typedef union _SIVO_VIC_INT_PRIORITY_REG_u_ {
    UINT32  Data;
    struct {
        UINT32  Priority0:  5;
        UINT32  Priority1:  5;
        UINT32  Priority2:  5;
        UINT32  Priority3:  5;
        UINT32  Priority4:  5;
        UINT32  Priority5:  5;
        /* Six fields of 5 bits take 30 bits, so no priority crosses a word boundary. */
        UINT32  Reserved:   2;
    } Bits;
} SIVO_VIC_INT_PRIORITY_REG_u;

typedef struct _SIVO_VIC_REG_s_ {
    volatile UINT32                                 Reserved0[17];          /* 0x00-0x40 */
    volatile SIVO_VIC_INT_EN_INT_REG_u              VicIntEnINT;            /* 0x44 */
    volatile UINT32                                 Reserved1[3];           /* 0x48-0x50 */
    /* Sense, both-edge and event each have a set and a clear register. Undoing a setting means
       writing the number to the clear register, not writing 0 to the set register. */
    volatile SIVO_VIC_INT_SENSE_INT_REG_u           VicIntSenseInt;         /* 0x54 */
    volatile SIVO_VIC_INT_SENSE_CLR_INT_REG_u       VicIntSenseClrInt;      /* 0x58 */
    volatile SIVO_VIC_INT_BOTH_EDGE_INT_REG_u       VicIntBothEdgeInt;      /* 0x5c */
    volatile SIVO_VIC_INT_BOTH_EDGE_CLR_INT_REG_u   VicIntBothEdgeClrInt;   /* 0x60 */
    volatile SIVO_VIC_INT_EVT_INT_REG_u             VicIntEvtInt;           /* 0x64 */
    volatile SIVO_VIC_INT_EVT_CLR_INT_REG_u         VicIntEvtClrInt;        /* 0x68 */
    volatile UINT32                                 Reserved2;              /* 0x6c */
    volatile SIVO_VIC_INT_RE_PRIORITIZE_EN_REG_u    VicIntRePrioritizeEn;   /* 0x70 */
    volatile SIVO_VIC_INT_PRIORITY_REG_u            VicIntPriority[SIVO_VIC_NUM_PRIORITY_REG]; /* 0x74-0x88 */
} SIVO_VIC_REG_s;

/* The offsets here are decimal, while the member comments are in hex: 68 is 0x44 and 116 is 0x74. */
SIVO_STATIC_ASSERT(offsetof(SIVO_VIC_REG_s, VicIntEnINT) == 68, "VicIntEnINT at 68");
SIVO_STATIC_ASSERT(offsetof(SIVO_VIC_REG_s, VicIntSenseInt) == 84, "VicIntSenseInt at 84");
SIVO_STATIC_ASSERT(offsetof(SIVO_VIC_REG_s, VicIntSenseClrInt) == 88, "VicIntSenseClrInt at 88");
SIVO_STATIC_ASSERT(offsetof(SIVO_VIC_REG_s, VicIntBothEdgeInt) == 92, "VicIntBothEdgeInt at 92");
SIVO_STATIC_ASSERT(offsetof(SIVO_VIC_REG_s, VicIntBothEdgeClrInt) == 96, "VicIntBothEdgeClrInt at 96");
SIVO_STATIC_ASSERT(offsetof(SIVO_VIC_REG_s, VicIntEvtInt) == 100, "VicIntEvtInt at 100");
SIVO_STATIC_ASSERT(offsetof(SIVO_VIC_REG_s, VicIntEvtClrInt) == 104, "VicIntEvtClrInt at 104");
SIVO_STATIC_ASSERT(offsetof(SIVO_VIC_REG_s, VicIntRePrioritizeEn) == 112, "VicIntRePrioritizeEn at 112");
SIVO_STATIC_ASSERT(offsetof(SIVO_VIC_REG_s, VicIntPriority) == 116, "VicIntPriority at 116");

#ifdef __cplusplus
extern "C" {
#endif
/* Indexed by id / 32, so the entries have to follow the order of the base addresses above. */
extern SIVO_VIC_REG_s *_pSivoVIC_Reg[SIVO_NUM_VIC_BLOCK];
#ifdef __cplusplus
}
#endif

#endif
