/* UART register layer: one small function per register operation. */
#ifndef SIVO_CSL_UART_H
#define SIVO_CSL_UART_H

#include "Reg/SivoReg_Uart.h"

/* Gives the line settings of a UART as small one-byte enums and declares the functions that apply
   divider, parity and flow control to the register block passed in. */
typedef enum _SIVO_UART_PARITY_e_ : UINT8 {
    SIVO_UART_PARITY_NONE = 0,
    SIVO_UART_PARITY_EVEN,
    SIVO_UART_PARITY_ODD
} SIVO_UART_PARITY_e;

typedef enum _SIVO_UART_FLOW_CTRL_e_ : UINT8 {
    SIVO_UART_FLOW_CTRL_NONE = 0,
    SIVO_UART_FLOW_CTRL_HARDWARE,
    SIVO_UART_FLOW_CTRL_SOFTWARE
} SIVO_UART_FLOW_CTRL_e;

/* The values equal the DataBits field of the line control register: length minus 5. */
typedef enum _SIVO_UART_DATA_BIT_e_ : UINT8 {
    SIVO_UART_DATA_5_BIT = 0,
    SIVO_UART_DATA_6_BIT,
    SIVO_UART_DATA_7_BIT,
    SIVO_UART_DATA_8_BIT
} SIVO_UART_DATA_BIT_e;

/* A 16550 has one stop-bit flag for both longer settings: it means 1.5 bits with 5 data bits and 2
   otherwise. */
typedef enum _SIVO_UART_STOP_e_ : UINT8 {
    SIVO_UART_STOP_1_BIT = 0,
    SIVO_UART_STOP_1D5_BIT,
    SIVO_UART_STOP_2_BIT
} SIVO_UART_STOP_e;

SIVO_EXTERN_C_BEGIN

void SivoCSL_UartSetDivider(SIVO_UART_REG_s *pUartReg, UINT32 Value);
void SivoCSL_UartSetParity(SIVO_UART_REG_s *pUartReg, SIVO_UART_PARITY_e Parity);
void SivoCSL_UartSetFlowCtrl(SIVO_UART_REG_s *pUartReg, SIVO_UART_FLOW_CTRL_e FlowCtrl);

SIVO_EXTERN_C_END

#endif
