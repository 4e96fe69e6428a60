/* Console UART register block (16550-compatible) at 0xe8005000. */
#ifndef SIVO_REG_UART_H
#define SIVO_REG_UART_H

#include "SivoTypes.h"

/* Lays out a 16550 register file with one 32-bit word per register, so register number n of the
   standard lies at n * 4. To change the baud rate, code sets DLAB, writes the two divisor bytes at
   0x00 and 0x04 and clears DLAB again, which turns those addresses back into data and interrupt
   enable. */
#define SIVO_UART0_BASE_ADDR    0xe8005000U

typedef union _SIVO_UART_DATA_BUF_REG_u_ {
    UINT32  Data;
    struct {
        UINT32  Value:      8;      /* transmit holding / divisor byte */
        UINT32  Reserved:   24;
    } Bits;
} SIVO_UART_DATA_BUF_REG_u;

typedef union _SIVO_UART_DIVIDER_REG_u_ {
    UINT32  Data;
    struct {
        /* One half of the 16-bit divisor: 300 = 0x12c is 0x01 in DividerHigh and 0x2c in
           DividerLow. */
        UINT32  Value:      8;
        UINT32  Reserved:   24;
    } Bits;
} SIVO_UART_DIVIDER_REG_u;

typedef union _SIVO_UART_LINE_CTRL_REG_u_ {
    UINT32  Data;
    struct {
        /* Holds the character length minus 5, so 8 data bits are 3. */
        UINT32  DataBits:       2;
        UINT32  StopBits:       1;
        UINT32  ParityEnable:   1;
        UINT32  EvenParity:     1;
        UINT32  StickParity:    1;
        UINT32  BreakCtrl:      1;
        UINT32  DLAB:           1;
        UINT32  Reserved:       24;
    } Bits;
} SIVO_UART_LINE_CTRL_REG_u;

typedef union _SIVO_UART_MODEM_CTRL_REG_u_ {
    UINT32  Data;
    struct {
        UINT32  DTR:            1;
        UINT32  RTS:            1;
        UINT32  Out1:           1;
        UINT32  Out2:           1;
        UINT32  LoopBack:       1;
        UINT32  AutoFlowCtrl:   1;
        UINT32  Reserved:       26;
    } Bits;
} SIVO_UART_MODEM_CTRL_REG_u;

typedef union _SIVO_UART_LINE_STATUS_REG_u_ {
    UINT32  Data;
    struct {
        UINT32  DataReady:      1;
        /* On a 16550, reading this word clears the error flags, so all flags of interest have to
           come from one read. */
        UINT32  OverrunError:   1;
        UINT32  ParityError:    1;
        UINT32  FramingError:   1;
        UINT32  BreakInt:       1;
        UINT32  TxHoldEmpty:    1;
        /* Covers the shift register too. TxHoldEmpty can be 1 while the last character is still
           going out, so a change of divisor or format has to wait for this bit. */
        UINT32  TxEmpty:        1;
        UINT32  RxFifoError:    1;
        UINT32  Reserved:       24;
    } Bits;
} SIVO_UART_LINE_STATUS_REG_u;

/* Offsets 0x00 and 0x04 are banked by LineCtrl.DLAB. */
typedef struct _SIVO_UART_REG_s_ {
    union {                                                 /* 0x00 */
        volatile SIVO_UART_DATA_BUF_REG_u   DataBuf;        /* DLAB = 0: TxHold */
        volatile SIVO_UART_DIVIDER_REG_u    DividerLow;     /* DLAB = 1 */
    };
    union {                                                 /* 0x04 */
        volatile UINT32                     IntEnable;      /* DLAB = 0 */
        volatile SIVO_UART_DIVIDER_REG_u    DividerHigh;    /* DLAB = 1 */
    };
    /* On a 16550 a read here returns the interrupt identification, not the value last written, so
       read-modify-write does not work. */
    volatile UINT32                         FifoCtrl;       /* 0x08 */
    volatile SIVO_UART_LINE_CTRL_REG_u      LineCtrl;       /* 0x0c */
    volatile SIVO_UART_MODEM_CTRL_REG_u     ModemCtrl;      /* 0x10 */
    volatile SIVO_UART_LINE_STATUS_REG_u    LineStatus;     /* 0x14 */
} SIVO_UART_REG_s;

SIVO_STATIC_ASSERT(offsetof(SIVO_UART_REG_s, LineStatus) == 0x14, "LineStatus at 0x14");

#define SIVO_UART_LCR_DATA_BITS_MASK    0x03U
#define SIVO_UART_LCR_STOP_BITS         (1U << 2)
#define SIVO_UART_LCR_PARITY_ENABLE     (1U << 3)
/* Even parity needs this bit and PARITY_ENABLE, 0x18 together; odd parity is PARITY_ENABLE alone,
   0x08. */
#define SIVO_UART_LCR_EVEN_PARITY       (1U << 4)
#define SIVO_UART_LCR_DLAB              (1U << 7)
#define SIVO_UART_MCR_RTS               (1U << 1)
#define SIVO_UART_MCR_AUTO_FLOW_CTRL    (1U << 5)
#define SIVO_UART_LSR_TX_EMPTY          (1U << 6)

#endif
