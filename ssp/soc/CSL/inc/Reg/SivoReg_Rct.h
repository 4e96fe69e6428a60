/*
 * Clock, reset and PLL block at 0xec170000: the ten PLLs with their control,
 * fraction and scaler registers, the reference-clock selections, the UART
 * clock divider, the pad drive strengths and the soft-reset lines.
 *
 * The PLL registers of one PLL are scattered over the block; the PLL code
 * reaches them through a table of register addresses (SivoCSL_Pll.h), built
 * from the offsets of this structure.
 */
#ifndef SIVO_REG_RCT_H
#define SIVO_REG_RCT_H

#include "SivoTypes.h"

/* Maps the clock block onto C types so that it can be reached in two ways: through pSivoRCT_Reg
   and its named members, or through plain bus addresses that SIVO_RCT_REG_ADDR computes from the
   same structure. Each register union gives one word both as Data and as bit fields, and the mask
   and shift macros describe the same bits for code that works on Data. The compile-time offset
   checks hold both ways together: if a member moves, the build stops instead of a clock being
   programmed through the wrong word. */
#define SIVO_RCT_BASE_ADDR      0xec170000U

/* ---- PLL registers ---- */

typedef union _SIVO_PLL_CTRL_REG_u_ {
    /* Registers are accessed as whole words, so a setting is composed in a plain copy through Bits
       and then stored through Data. Assigning to Bits on the device itself would cost a separate
       read and write for each field. */
    UINT32  Data;
    struct {
        UINT32  WriteEnable:        1;      /* bit 0: pulsed 0, 1, 0 to latch a setting */
        UINT32  EnableFastlock:     1;
        UINT32  Bypass:             1;      /* output = reference */
        /* With this bit 0 the multiplier is the plain integer IntProg + 1 and the fraction
           register does not count. */
        UINT32  FractionalMode:     1;      /* multiplier + Fraction / 2^32 */
        UINT32  ForcePllReset:      1;
        UINT32  PowerDown:          1;
        UINT32  HaltVCO:            1;
        UINT32  TristateLoopFilter: 1;
        UINT32  PllToutAsync:       4;      /* bits 8-11 */
        /* Sdiv, Sout and IntProg are each stored minus one, so a raw 0 means a factor of 1.
           Example: IntProg = 35, Sdiv = 0 and Sout = 1 give reference * 36 * 1 / 2, that is 18
           times the reference before any scaler. */
        UINT32  Sdiv:               4;      /* bits 12-15: reference multiplier - 1 */
        UINT32  Sout:               4;      /* bits 16-19: output divider - 1 */
        UINT32  ForcePllLock:       1;      /* bit 20 */
        UINT32  ForcePllBypass:     1;
        UINT32  DsmReset:           1;
        UINT32  Reserved2:          1;
        /* Seven bits, so the integer multiplier runs from 1 to 128. A larger value that is shifted
           without the mask would spill into bit 31. */
        UINT32  IntProg:            7;      /* bits 24-30: integer multiplier - 1 */
        UINT32  Reserved3:          1;
    } Bits;
} SIVO_PLL_CTRL_REG_u;

/* These name the same bits as the fields above, for read-modify-write of Data. A macro without a
   SHIFT partner is a single bit already in place. */
#define SIVO_PLL_CTRL_WRITE_ENABLE      0x00000001U
#define SIVO_PLL_CTRL_BYPASS            0x00000004U
#define SIVO_PLL_CTRL_FRACTIONAL_MODE   0x00000008U
#define SIVO_PLL_CTRL_FORCE_RESET       0x00000010U
#define SIVO_PLL_CTRL_POWER_DOWN        0x00000020U
#define SIVO_PLL_CTRL_SDIV_SHIFT        12
#define SIVO_PLL_CTRL_SDIV_MASK         0x0000f000U
/* Shift first, then mask: an output divider of 4 is (4 - 1) << 16 = 0x00030000, which lies inside
   the mask below. */
#define SIVO_PLL_CTRL_SOUT_SHIFT        16
#define SIVO_PLL_CTRL_SOUT_MASK         0x000f0000U
#define SIVO_PLL_CTRL_FORCE_LOCK        0x00100000U
/* A multiplier of 36 is stored as 35 << 24 = 0x23000000. */
#define SIVO_PLL_CTRL_INTPROG_SHIFT     24
#define SIVO_PLL_CTRL_INTPROG_MASK      0x7f000000U

typedef union _SIVO_PLL_CTRL2_REG_u_ {
    UINT32  Data;
    struct {
        UINT32  CtrlAbility:        16;
        UINT32  ChargePumpCurrent:  8;
        UINT32  Reserved:           8;
    } Bits;
} SIVO_PLL_CTRL2_REG_u;

/* Changing only these bits leaves ChargePumpCurrent in bits 16-23 as it was. */
#define SIVO_PLL_CTRL2_CTRL_ABILITY_MASK    0x0000ffffU

typedef union _SIVO_PLL_CTRL3_REG_u_ {
    UINT32  Data;
    struct {
        UINT32  VcoSlow:            1;
        UINT32  VcoRange:           2;      /* bits 1-2 */
        UINT32  VcoClamp:           2;      /* bits 3-4 */
        UINT32  DsmDitherEnable:    1;
        UINT32  Reserved0:          1;
        UINT32  DsmDitherGain:      2;      /* bits 7-8 */
        UINT32  Reserved1:          4;      /* bits 9-12 */
        UINT32  LpfRz:              4;      /* bits 13-16 */
        UINT32  IrefCtrl:           3;      /* bits 17-19 */
        UINT32  BypassJDiv:         1;      /* bit 20 */
        UINT32  BypassJDout:        1;
        /* The fields before this one add up to 22 bits, which places it at bit 22. */
        UINT32  Ctrl3Bit22:         1;
        UINT32  Reserved2:          9;
    } Bits;
} SIVO_PLL_CTRL3_REG_u;

#define SIVO_PLL_CTRL3_VCO_CLAMP_MASK   0x00000018U
/* The field is two bits wide, so it has to be cleared with the mask before this value goes in:
   OR-ing 1 into a field that holds 2 would give 3. */
#define SIVO_PLL_CTRL3_VCO_CLAMP_ON     0x00000008U     /* VcoClamp = 1 */
/* Same value as SIVO_PLL_CTRL_FORCE_LOCK, but for the third control word. The compiler cannot tell
   the two apart, so using one with the other's register changes an unrelated function. */
#define SIVO_PLL_CTRL3_BYPASS_JDIV      0x00100000U

/* Pre- and post-scaler: divide by IntDivValue + 1, latched on a WriteEnable pulse. */
typedef union _SIVO_JDIV_SCALER_REG_u_ {
    UINT32  Data;
    struct {
        UINT32  WriteEnable:    1;
        UINT32  Reserved0:      3;
        /* Four bits, so the division runs from 1 to 16. To divide by 6 the field holds 5: Data is
           5 << 4 = 0x50, and 0x51 while WriteEnable is high. */
        UINT32  IntDivValue:    4;      /* bits 4-7 */
        UINT32  Reserved1:      24;
    } Bits;
} SIVO_JDIV_SCALER_REG_u;

/* The pulse bit shares its word with the divider, so each write of the pulse has to carry the new
   IntDivValue too. */
#define SIVO_JDIV_SCALER_WRITE_ENABLE   0x00000001U
#define SIVO_JDIV_SCALER_DIV_SHIFT      4
#define SIVO_JDIV_SCALER_DIV_MASK       0x000000f0U

/* ---- reference-clock selection ---- */

typedef union _SIVO_CLK_REF_EXTERNAL_REG_u_ {
    UINT32  Data;
    struct {
        /* Tells only that the source is external. For the audio and LCD clocks, a separate
           register with ExtClkSrcFromVIN tells which one. */
        UINT32  ClkRefSel:  1;      /* 1: the PLL runs from an external source */
        UINT32  Reserved:   31;
    } Bits;
} SIVO_CLK_REF_EXTERNAL_REG_u;

typedef union _SIVO_USE_EXTERNAL_CLK_REG_u_ {
    UINT32  Data;
    struct {
        UINT32  ExtClkSrc:  1;      /* 1: the clock is supplied from outside */
        UINT32  Reserved:   31;
    } Bits;
} SIVO_USE_EXTERNAL_CLK_REG_u;

typedef union _SIVO_USE_EXTERNAL_VIN_CLK_REG_u_ {
    UINT32  Data;
    struct {
        UINT32  ExtClkSrcFromVIN:   2;  /* which external source */
        UINT32  Reserved:           30;
    } Bits;
} SIVO_USE_EXTERNAL_VIN_CLK_REG_u;

typedef union _SIVO_USE_COMMON_VO_CLOCK_REG_u_ {
    UINT32  Data;
    struct {
        UINT32  UseCommonVOClk: 1;  /* 1: the LCD output uses the TV clock */
        UINT32  Reserved:       31;
    } Bits;
} SIVO_USE_COMMON_VO_CLOCK_REG_u;

/* ---- pad drive strength ---- */

/* Two words per GPIO group; bit n of each belongs to pin group * 32 + n. */
typedef struct _SIVO_GPIO_DS_CTRL_REG_s_ {
    /* A pin's strength is a two-bit choice split over both words, so changing it can take two
       writes. Pin 37 is group 1, bit 5: its bits are 0x20 in IoCtrlGpioDS[1].DS0 and 0x20 in
       IoCtrlGpioDS[1].DS1. */
    UINT32  DS0;
    UINT32  DS1;
} SIVO_GPIO_DS_CTRL_REG_s;

/* ---- UART clock and soft reset ---- */

typedef union _SIVO_PLL_SOFT_RESET1_REG_u_ {
    UINT32  Data;
    struct {
        /* A line is in reset while its bit is 1. Holding FlashReset, CfReset and FioReset1
           together takes 0x1 | 0x2 | 0x8 = 0x0b, as bit 2 is not one of them. The word is written
           whole, so a line left out of the value is released. */
        UINT32  FlashReset: 1;      /* bit 0 */
        UINT32  CfReset:    1;      /* bit 1 */
        UINT32  Reserved0:  1;
        UINT32  FioReset1:  1;      /* bit 3 */
        UINT32  Reserved1:  28;
    } Bits;
} SIVO_PLL_SOFT_RESET1_REG_u;

typedef union _SIVO_UART_CLK_DIVIDER_REG_u_ {
    UINT32  Data;
    struct {
        /* Divides the clock before it enters the UART, which then applies its own 16-bit divisor,
           so both values decide the baud rate. */
        UINT32  Divider:    24;
        UINT32  Reserved:   8;
    } Bits;
} SIVO_UART_CLK_DIVIDER_REG_u;

typedef struct _SIVO_RCT_REG_s_ {
    /* Member order is the hardware layout, and the Reserved arrays fill the space between the
       named registers. Adding or dropping one reserved word shifts each later member by 4 bytes.
       The members are all built from 32-bit words, so no padding comes in between. */
    volatile SIVO_PLL_CTRL_REG_u            CoreCtrl;               /* 0x000 */
    /* Signed, so the fraction runs from -0.5 to just below +0.5. A multiplier of 27.75 can be
       written as IntProg + 1 = 28 with Fraction = -0.25 * 2^32 = -0x40000000. */
    volatile INT32                          CoreFraction;           /* 0x004 */
    volatile UINT32                         Reserved0[7];           /* 0x008-0x020 */
    volatile SIVO_PLL_CTRL_REG_u            SensorCtrl;             /* 0x024 */
    volatile INT32                          SensorFraction;         /* 0x028 */
    volatile UINT32                         Reserved1;              /* 0x02c */
    /* The two sensor scalers are not neighbours: the prescaler follows only at 0x04c, with the
       UART divider in between. */
    volatile SIVO_JDIV_SCALER_REG_u         SensorPostscaler;       /* 0x030 */
    volatile UINT32                         Reserved2;              /* 0x034 */
    volatile SIVO_UART_CLK_DIVIDER_REG_u    UartDivider;            /* 0x038 */
    volatile UINT32                         Reserved3[4];           /* 0x03c-0x048 */
    volatile SIVO_JDIV_SCALER_REG_u         SensorPrescaler;        /* 0x04c */
    volatile UINT32                         Reserved4;              /* 0x050 */
    volatile SIVO_PLL_CTRL_REG_u            AudioCtrl;              /* 0x054 */
    volatile INT32                          AudioFraction;          /* 0x058 */
    /* Here the postscaler comes before the prescaler, while the LCD PLL has them the other way
       round. Scaler addresses therefore cannot be derived from the control word by one rule. */
    volatile SIVO_JDIV_SCALER_REG_u         AudioPostscaler;        /* 0x05c */
    volatile SIVO_JDIV_SCALER_REG_u         AudioPrescaler;         /* 0x060 */
    volatile UINT32                         Reserved5[4];           /* 0x064-0x070 */
    volatile SIVO_PLL_SOFT_RESET1_REG_u     SoftReset1;             /* 0x074 */
    volatile UINT32                         Reserved6[11];          /* 0x078-0x0a0 */
    /* The audio reference selection is spread over three words: this one, AudioExtClkCtrl next to
       it, and AudioRefClkCtrl1 at 0x0b4. */
    volatile SIVO_CLK_REF_EXTERNAL_REG_u    AudioRefClkCtrl0;       /* 0x0a4 */
    volatile SIVO_USE_EXTERNAL_CLK_REG_u    AudioExtClkCtrl;        /* 0x0a8 */
    volatile SIVO_CLK_REF_EXTERNAL_REG_u    HdmiRefClkCtrl;         /* 0x0ac */
    volatile UINT32                         Reserved7;              /* 0x0b0 */
    volatile SIVO_USE_EXTERNAL_VIN_CLK_REG_u AudioRefClkCtrl1;      /* 0x0b4 */
    volatile SIVO_USE_EXTERNAL_VIN_CLK_REG_u VoutTvRefClkCtrl1;     /* 0x0b8 */
    volatile UINT32                         Reserved8;              /* 0x0bc */
    volatile SIVO_PLL_CTRL_REG_u            VoutLcdCtrl;            /* 0x0c0 */
    volatile INT32                          VoutLcdFraction;        /* 0x0c4 */
    volatile SIVO_JDIV_SCALER_REG_u         VoutLcdPrescaler;       /* 0x0c8 */
    volatile SIVO_JDIV_SCALER_REG_u         VoutLcdPostscaler;      /* 0x0cc */
    /* For the LCD clock, Ctrl1 lies below Ctrl0 (0x0d0 against 0x0d8); for the audio clock it lies
       above (0x0b4 against 0x0a4). */
    volatile SIVO_USE_EXTERNAL_VIN_CLK_REG_u VoutLcdRefClkCtrl1;    /* 0x0d0 */
    volatile UINT32                         Reserved9;              /* 0x0d4 */
    volatile SIVO_CLK_REF_EXTERNAL_REG_u    VoutLcdRefClkCtrl0;     /* 0x0d8 */
    /* No prescaler or postscaler is mapped for this PLL, nor for the core, Cortex and SD PLLs. The
       address table marks a register that a PLL lacks with 0, so an address has to be tested
       before it is used. */
    volatile SIVO_PLL_CTRL_REG_u            DdrCtrl;                /* 0x0dc */
    volatile INT32                          DdrFraction;            /* 0x0e0 */
    volatile SIVO_PLL_CTRL_REG_u            IdspCtrl;               /* 0x0e4 */
    volatile INT32                          IdspFraction;           /* 0x0e8 */
    volatile UINT32                         Reserved10[5];          /* 0x0ec-0x0fc */
    /* Ctrl and Fraction are neighbours for each PLL, but Ctrl2 and Ctrl3 can lie far away, as here
       at 0x100 against 0x000. Only the Cortex, SD and Enet PLLs have all four words in a row. */
    volatile SIVO_PLL_CTRL2_REG_u           CoreCtrl2;              /* 0x100 */
    volatile SIVO_PLL_CTRL3_REG_u           CoreCtrl3;              /* 0x104 */
    volatile SIVO_PLL_CTRL2_REG_u           IdspCtrl2;              /* 0x108 */
    volatile SIVO_PLL_CTRL3_REG_u           IdspCtrl3;              /* 0x10c */
    volatile SIVO_PLL_CTRL2_REG_u           DdrCtrl2;               /* 0x110 */
    volatile SIVO_PLL_CTRL3_REG_u           DdrCtrl3;               /* 0x114 */
    volatile UINT32                         Reserved11;             /* 0x118 */
    volatile SIVO_PLL_CTRL2_REG_u           SensorCtrl2;            /* 0x11c */
    volatile SIVO_PLL_CTRL3_REG_u           SensorCtrl3;            /* 0x120 */
    volatile SIVO_PLL_CTRL2_REG_u           AudioCtrl2;             /* 0x124 */
    /* The audio PLL is the only one with a gap between Ctrl2 and Ctrl3. Without this word
       AudioCtrl3 would land on 0x128. */
    volatile UINT32                         Reserved12;             /* 0x128 */
    volatile SIVO_PLL_CTRL3_REG_u           AudioCtrl3;             /* 0x12c */
    volatile UINT32                         Reserved13[3];          /* 0x130-0x138 */
    volatile SIVO_PLL_CTRL2_REG_u           VoutLcdCtrl2;           /* 0x13c */
    volatile SIVO_PLL_CTRL3_REG_u           VoutLcdCtrl3;           /* 0x140 */
    volatile UINT32                         Reserved14[3];          /* 0x144-0x14c */
    volatile SIVO_PLL_CTRL2_REG_u           HdmiCtrl2;              /* 0x150 */
    volatile SIVO_PLL_CTRL3_REG_u           HdmiCtrl3;              /* 0x154 */
    volatile UINT32                         Reserved15[3];          /* 0x158-0x160 */
    volatile SIVO_PLL_CTRL_REG_u            HdmiCtrl;               /* 0x164 */
    volatile INT32                          HdmiFraction;           /* 0x168 */
    volatile UINT32                         Reserved16;             /* 0x16c */
    volatile SIVO_JDIV_SCALER_REG_u         HdmiPrescaler;          /* 0x170 */
    volatile UINT32                         Reserved17[24];         /* 0x174-0x1d0 */
    volatile SIVO_USE_COMMON_VO_CLOCK_REG_u VoutLcdUseVoutTvClk;    /* 0x1d4 */
    volatile UINT32                         Reserved18[7];          /* 0x1d8-0x1f0 */
    /* This PLL has a postscaler and no prescaler; the HDMI PLL has it the other way round. */
    volatile SIVO_JDIV_SCALER_REG_u         IdspPostscaler;         /* 0x1f4 */
    volatile UINT32                         Reserved19[27];         /* 0x1f8-0x260 */
    volatile SIVO_PLL_CTRL_REG_u            CortexCtrl;             /* 0x264 */
    volatile INT32                          CortexFraction;         /* 0x268 */
    volatile SIVO_PLL_CTRL2_REG_u           CortexCtrl2;            /* 0x26c */
    volatile SIVO_PLL_CTRL3_REG_u           CortexCtrl3;            /* 0x270 */
    volatile UINT32                         Reserved20[40];         /* 0x274-0x310 */
    /* Group g has DS0 at 0x314 + 8 * g and DS1 4 bytes higher, so group 2 uses 0x324 and 0x328. */
    volatile SIVO_GPIO_DS_CTRL_REG_s        IoCtrlGpioDS[4];        /* 0x314-0x330: pad drive strength, per GPIO group */
    volatile UINT32                         Reserved22[94];         /* 0x334-0x4a8 */
    volatile SIVO_PLL_CTRL_REG_u            SdCtrl;                 /* 0x4ac */
    volatile INT32                          SdFraction;             /* 0x4b0 */
    volatile SIVO_PLL_CTRL2_REG_u           SdCtrl2;                /* 0x4b4 */
    volatile SIVO_PLL_CTRL3_REG_u           SdCtrl3;                /* 0x4b8 */
    volatile UINT32                         Reserved23[25];         /* 0x4bc-0x51c */
    volatile SIVO_PLL_CTRL_REG_u            EnetCtrl;               /* 0x520 */
    volatile INT32                          EnetFraction;           /* 0x524 */
    volatile SIVO_PLL_CTRL2_REG_u           EnetCtrl2;              /* 0x528 */
    volatile SIVO_PLL_CTRL3_REG_u           EnetCtrl3;              /* 0x52c */
    volatile UINT32                         Reserved24;             /* 0x530 */
    /* Last mapped word: 0x534 + 4 = 0x538 is the structure size checked below. */
    volatile SIVO_JDIV_SCALER_REG_u         EnetPostscaler;         /* 0x534 */
} SIVO_RCT_REG_s;

/* Both arguments are turned into text, so a failed check names the member and the offset it should
   have. */
#define SIVO_RCT_ASSERT_OFFSET(field, offset) \
    SIVO_STATIC_ASSERT(offsetof(SIVO_RCT_REG_s, field) == (offset), #field " at " #offset)

/* The named registers are checked one by one in address order, so the first failure points at the
   words just before that member. Example: with 8 words instead of 7 in Reserved0, SensorCtrl would
   land on 0x028 and its check would fail. */
SIVO_RCT_ASSERT_OFFSET(CoreCtrl, 0x000);
SIVO_RCT_ASSERT_OFFSET(CoreFraction, 0x004);
SIVO_RCT_ASSERT_OFFSET(SensorCtrl, 0x024);
SIVO_RCT_ASSERT_OFFSET(SensorFraction, 0x028);
SIVO_RCT_ASSERT_OFFSET(SensorPostscaler, 0x030);
SIVO_RCT_ASSERT_OFFSET(UartDivider, 0x038);
SIVO_RCT_ASSERT_OFFSET(SensorPrescaler, 0x04c);
SIVO_RCT_ASSERT_OFFSET(AudioCtrl, 0x054);
SIVO_RCT_ASSERT_OFFSET(AudioFraction, 0x058);
SIVO_RCT_ASSERT_OFFSET(AudioPostscaler, 0x05c);
SIVO_RCT_ASSERT_OFFSET(AudioPrescaler, 0x060);
SIVO_RCT_ASSERT_OFFSET(SoftReset1, 0x074);
SIVO_RCT_ASSERT_OFFSET(AudioRefClkCtrl0, 0x0a4);
SIVO_RCT_ASSERT_OFFSET(AudioExtClkCtrl, 0x0a8);
SIVO_RCT_ASSERT_OFFSET(HdmiRefClkCtrl, 0x0ac);
SIVO_RCT_ASSERT_OFFSET(AudioRefClkCtrl1, 0x0b4);
SIVO_RCT_ASSERT_OFFSET(VoutTvRefClkCtrl1, 0x0b8);
SIVO_RCT_ASSERT_OFFSET(VoutLcdCtrl, 0x0c0);
SIVO_RCT_ASSERT_OFFSET(VoutLcdFraction, 0x0c4);
SIVO_RCT_ASSERT_OFFSET(VoutLcdPrescaler, 0x0c8);
SIVO_RCT_ASSERT_OFFSET(VoutLcdPostscaler, 0x0cc);
SIVO_RCT_ASSERT_OFFSET(VoutLcdRefClkCtrl1, 0x0d0);
SIVO_RCT_ASSERT_OFFSET(VoutLcdRefClkCtrl0, 0x0d8);
SIVO_RCT_ASSERT_OFFSET(DdrCtrl, 0x0dc);
SIVO_RCT_ASSERT_OFFSET(DdrFraction, 0x0e0);
SIVO_RCT_ASSERT_OFFSET(IdspCtrl, 0x0e4);
SIVO_RCT_ASSERT_OFFSET(IdspFraction, 0x0e8);
SIVO_RCT_ASSERT_OFFSET(CoreCtrl2, 0x100);
SIVO_RCT_ASSERT_OFFSET(CoreCtrl3, 0x104);
SIVO_RCT_ASSERT_OFFSET(IdspCtrl2, 0x108);
SIVO_RCT_ASSERT_OFFSET(IdspCtrl3, 0x10c);
SIVO_RCT_ASSERT_OFFSET(DdrCtrl2, 0x110);
SIVO_RCT_ASSERT_OFFSET(DdrCtrl3, 0x114);
SIVO_RCT_ASSERT_OFFSET(SensorCtrl2, 0x11c);
SIVO_RCT_ASSERT_OFFSET(SensorCtrl3, 0x120);
SIVO_RCT_ASSERT_OFFSET(AudioCtrl2, 0x124);
SIVO_RCT_ASSERT_OFFSET(AudioCtrl3, 0x12c);
SIVO_RCT_ASSERT_OFFSET(VoutLcdCtrl2, 0x13c);
SIVO_RCT_ASSERT_OFFSET(VoutLcdCtrl3, 0x140);
SIVO_RCT_ASSERT_OFFSET(HdmiCtrl2, 0x150);
SIVO_RCT_ASSERT_OFFSET(HdmiCtrl3, 0x154);
SIVO_RCT_ASSERT_OFFSET(HdmiCtrl, 0x164);
SIVO_RCT_ASSERT_OFFSET(HdmiFraction, 0x168);
SIVO_RCT_ASSERT_OFFSET(HdmiPrescaler, 0x170);
SIVO_RCT_ASSERT_OFFSET(VoutLcdUseVoutTvClk, 0x1d4);
SIVO_RCT_ASSERT_OFFSET(IdspPostscaler, 0x1f4);
SIVO_RCT_ASSERT_OFFSET(CortexCtrl, 0x264);
SIVO_RCT_ASSERT_OFFSET(CortexFraction, 0x268);
SIVO_RCT_ASSERT_OFFSET(CortexCtrl2, 0x26c);
SIVO_RCT_ASSERT_OFFSET(CortexCtrl3, 0x270);
SIVO_RCT_ASSERT_OFFSET(IoCtrlGpioDS, 0x314);
/* Tests the element size too: 0x314 + 8 = 0x31c holds only if a pair is exactly two words. */
SIVO_RCT_ASSERT_OFFSET(IoCtrlGpioDS[1].DS0, 0x31c);
SIVO_RCT_ASSERT_OFFSET(IoCtrlGpioDS[3].DS1, 0x330);
SIVO_RCT_ASSERT_OFFSET(SdCtrl, 0x4ac);
SIVO_RCT_ASSERT_OFFSET(SdFraction, 0x4b0);
SIVO_RCT_ASSERT_OFFSET(SdCtrl2, 0x4b4);
SIVO_RCT_ASSERT_OFFSET(SdCtrl3, 0x4b8);
SIVO_RCT_ASSERT_OFFSET(EnetCtrl, 0x520);
SIVO_RCT_ASSERT_OFFSET(EnetFraction, 0x524);
SIVO_RCT_ASSERT_OFFSET(EnetCtrl2, 0x528);
SIVO_RCT_ASSERT_OFFSET(EnetCtrl3, 0x52c);
SIVO_RCT_ASSERT_OFFSET(EnetPostscaler, 0x534);
/* Catches what the offset checks cannot: a member added after EnetPostscaler. */
SIVO_STATIC_ASSERT(sizeof(SIVO_RCT_REG_s) == 0x538, "the block's registers end at 0x534");

/* Bus address of a register of the block, for address tables. */
#define SIVO_RCT_REG_ADDR(field)    (SIVO_RCT_BASE_ADDR + (UINT32)offsetof(SIVO_RCT_REG_s, field))

#ifdef __cplusplus
extern "C" {
#endif
/* The pointer is const and cannot be moved to another address, but the registers behind it stay
   writable. Volatile belongs to the members, so a pointer taken to one of them has to keep that
   qualifier. */
extern SIVO_RCT_REG_s * const pSivoRCT_Reg;
#ifdef __cplusplus
}
#endif

#endif
