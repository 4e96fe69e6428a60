/* UART register layer: divisor latch, parity and flow control. */
#include "SivoCSL_Uart.h"
#include "SivoCSL_RegAccess.h"

extern "C" {

// The divisor is 16 bits wide, split over two byte registers: 312 (0x138) writes 0x38 low and 0x01
// high. Bits above 15 are dropped.
void SivoCSL_UartSetDivider(SIVO_UART_REG_s *pUartReg, UINT32 Value)
{
    SivoCSL_RegSetBits(&pUartReg->LineCtrl.Data, SIVO_UART_LCR_DLAB);
    SivoCSL_RegWriteField(&pUartReg->DividerLow.Data, 0xffU, Value & 0xffU);
    SivoCSL_RegWriteField(&pUartReg->DividerHigh.Data, 0xffU, (Value >> 8) & 0xffU);
    // While the latch bit is set, the divisor registers replace others at the same addresses, so
    // it must be cleared again before normal traffic.
    SivoCSL_RegClearBits(&pUartReg->LineCtrl.Data, SIVO_UART_LCR_DLAB);
}

// Any value other than even or odd turns parity off; the even-select bit then keeps its last
// value.
void SivoCSL_UartSetParity(SIVO_UART_REG_s *pUartReg, SIVO_UART_PARITY_e Parity)
{
    volatile UINT32 *pLineCtrl = &pUartReg->LineCtrl.Data;

    switch (Parity) {
    case SIVO_UART_PARITY_EVEN:
        SivoCSL_RegSetBits(pLineCtrl, SIVO_UART_LCR_PARITY_ENABLE);
        SivoCSL_RegSetBits(pLineCtrl, SIVO_UART_LCR_EVEN_PARITY);
        break;
    case SIVO_UART_PARITY_ODD:
        SivoCSL_RegSetBits(pLineCtrl, SIVO_UART_LCR_PARITY_ENABLE);
        SivoCSL_RegClearBits(pLineCtrl, SIVO_UART_LCR_EVEN_PARITY);
        break;
    default:
        SivoCSL_RegClearBits(pLineCtrl, SIVO_UART_LCR_PARITY_ENABLE);
        break;
    }
}

// Hardware mode hands flow control to the UART with RTS on, software mode keeps RTS on without the
// automatic control, and any other value turns both off.
void SivoCSL_UartSetFlowCtrl(SIVO_UART_REG_s *pUartReg, SIVO_UART_FLOW_CTRL_e FlowCtrl)
{
    volatile UINT32 *pModemCtrl = &pUartReg->ModemCtrl.Data;

    switch (FlowCtrl) {
    case SIVO_UART_FLOW_CTRL_HARDWARE:
        SivoCSL_RegSetBits(pModemCtrl, SIVO_UART_MCR_AUTO_FLOW_CTRL);
        SivoCSL_RegSetBits(pModemCtrl, SIVO_UART_MCR_RTS);
        break;
    case SIVO_UART_FLOW_CTRL_SOFTWARE:
        SivoCSL_RegClearBits(pModemCtrl, SIVO_UART_MCR_AUTO_FLOW_CTRL);
        SivoCSL_RegSetBits(pModemCtrl, SIVO_UART_MCR_RTS);
        break;
    default:
        SivoCSL_RegClearBits(pModemCtrl, SIVO_UART_MCR_AUTO_FLOW_CTRL);
        SivoCSL_RegClearBits(pModemCtrl, SIVO_UART_MCR_RTS);
        break;
    }
}

}
