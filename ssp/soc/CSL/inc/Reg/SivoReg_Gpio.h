/* GPIO group register blocks (four groups of 32 pins). */
#ifndef SIVO_REG_GPIO_H
#define SIVO_REG_GPIO_H

#include "SivoTypes.h"
#include "SivoGpio.h"   /* SIVO_NUM_GPIO_GROUP */

/* Maps the registers of each pin group onto one shared structure, reached through a table of block
   pointers. The bases are unevenly spaced (steps of 0x1000, 0x4000 and 0x2000), so a group's
   address has to come from the table and cannot be calculated from its number. A pin number splits
   into a table index and a bit: pin 70 is group 70 / 32 = 2, bit 70 % 32 = 6. */
#define SIVO_GPIO0_BASE_ADDR    0xe8009000U
#define SIVO_GPIO1_BASE_ADDR    0xe800a000U
#define SIVO_GPIO2_BASE_ADDR    0xe800e000U
#define SIVO_GPIO3_BASE_ADDR    0xe8010000U

/* One bit per pin of the group: bit n belongs to pin group * 32 + n. */
#define SIVO_GPIO_PIN_BITS(Name) \
    UINT32 Name##0:1;  UINT32 Name##1:1;  UINT32 Name##2:1;  UINT32 Name##3:1;  \
    UINT32 Name##4:1;  UINT32 Name##5:1;  UINT32 Name##6:1;  UINT32 Name##7:1;  \
    UINT32 Name##8:1;  UINT32 Name##9:1;  UINT32 Name##10:1; UINT32 Name##11:1; \
    UINT32 Name##12:1; UINT32 Name##13:1; UINT32 Name##14:1; UINT32 Name##15:1; \
    UINT32 Name##16:1; UINT32 Name##17:1; UINT32 Name##18:1; UINT32 Name##19:1; \
    UINT32 Name##20:1; UINT32 Name##21:1; UINT32 Name##22:1; UINT32 Name##23:1; \
    UINT32 Name##24:1; UINT32 Name##25:1; UINT32 Name##26:1; UINT32 Name##27:1; \
    UINT32 Name##28:1; UINT32 Name##29:1; UINT32 Name##30:1; UINT32 Name##31:1

/* The macro pastes the pin's bit number onto the given name, so the fields here are Bits.Data0 to
   Bits.Data31. Such names are fixed when compiling; a pin number known only at run time needs Data
   and 1U << n. */
typedef union { UINT32 Data; struct { SIVO_GPIO_PIN_BITS(Data); } Bits; } SIVO_GPIO_DATA_REG_u;
typedef union { UINT32 Data; struct { SIVO_GPIO_PIN_BITS(Direction); } Bits; } SIVO_GPIO_DIR_REG_u;
typedef union { UINT32 Data; struct { SIVO_GPIO_PIN_BITS(IntTrigType); } Bits; } SIVO_GPIO_IS_REG_u;
typedef union { UINT32 Data; struct { SIVO_GPIO_PIN_BITS(IntBothEdge); } Bits; } SIVO_GPIO_IBE_REG_u;
typedef union { UINT32 Data; struct { SIVO_GPIO_PIN_BITS(IntEdgeType); } Bits; } SIVO_GPIO_IEV_REG_u;
typedef union { UINT32 Data; struct { SIVO_GPIO_PIN_BITS(IntEnable); } Bits; } SIVO_GPIO_IE_REG_u;
typedef union { UINT32 Data; struct { SIVO_GPIO_PIN_BITS(RawIntStatus); } Bits; } SIVO_GPIO_RIS_REG_u;
typedef union { UINT32 Data; struct { SIVO_GPIO_PIN_BITS(MaskedIntStatus); } Bits; } SIVO_GPIO_MIS_REG_u;
/* Assigning one ClearInt field writes back the whole word as it was read, including other pins'
   bits. A plain store of a one-bit mask to Data carries just the chosen pin. */
typedef union { UINT32 Data; struct { SIVO_GPIO_PIN_BITS(ClearInt); } Bits; } SIVO_GPIO_IC_REG_u;
typedef union { UINT32 Data; struct { SIVO_GPIO_PIN_BITS(DataMask); } Bits; } SIVO_GPIO_MASK_REG_u;
/* Unlike the per-pin registers above, this has a single bit for the whole group. */
typedef union { UINT32 Data; struct { UINT32 Enable:1; UINT32 Reserved:31; } Bits; } SIVO_GPIO_ENABLE_REG_u;

typedef struct _SIVO_GPIO_REG_s_ {
    volatile SIVO_GPIO_DATA_REG_u   PinLevel;       /* 0x00 */
    volatile SIVO_GPIO_DIR_REG_u    PinDirection;   /* 0x04 */
    /* A pin's trigger kind is spread over IntType, IntDualEdge and IntPolarity at the same bit
       position. Changing it can take several separate writes, with mixed settings in between. */
    volatile SIVO_GPIO_IS_REG_u     IntType;        /* 0x08 */
    volatile SIVO_GPIO_IBE_REG_u    IntDualEdge;    /* 0x0c */
    volatile SIVO_GPIO_IEV_REG_u    IntPolarity;    /* 0x10 */
    volatile SIVO_GPIO_IE_REG_u     IntEnable;      /* 0x14 */
    /* Holds the place of the word at 0x18; without it the five registers below would each sit 4
       bytes too low. */
    volatile UINT32                 Reserved;       /* 0x18 */
    volatile SIVO_GPIO_RIS_REG_u    IntStatusRaw;   /* 0x1c */
    volatile SIVO_GPIO_MIS_REG_u    IntStatus;      /* 0x20 */
    volatile SIVO_GPIO_IC_REG_u     IntClear;       /* 0x24 */
    volatile SIVO_GPIO_MASK_REG_u   PinMask;        /* 0x28 */
    volatile SIVO_GPIO_ENABLE_REG_u Enable;         /* 0x2c */
} SIVO_GPIO_REG_s;

SIVO_STATIC_ASSERT(sizeof(SIVO_GPIO_REG_s) == 48, "GPIO block is twelve words");
SIVO_STATIC_ASSERT(offsetof(SIVO_GPIO_REG_s, PinMask) == 40, "PinMask at 40");

#ifdef __cplusplus
extern "C" {
#endif
/* Indexed by group, not by pin. With four groups the last valid pin is 127, since 128 / 32 = 4 is
   past the end. */
extern SIVO_GPIO_REG_s * const pSivoGPIO_Reg[SIVO_NUM_GPIO_GROUP];
#ifdef __cplusplus
}
#endif

#endif
