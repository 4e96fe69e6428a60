/*
 * The polled console. Each character goes to the UART the moment the
 * formatter produces it: no buffer, no receive path, no newline translation.
 */
#include <stdarg.h>

#include "SivoNonOS_Uart.h"
#include "SivoGpio.h"
#include "SivoCSL_Uart.h"
#include "SivoCSL_RegAccess.h"
#include "SivoCSL_Rct.h"

#define UART_CLOCK_DIVIDER  13U
#define UART_BAUD_DIVISOR   1U

extern "C" {

SIVO_UART_REG_s * const pNonOsUartReg = (SIVO_UART_REG_s *)SIVO_UART0_BASE_ADDR;

void SivoNonOS_UartInit(void)
{
    volatile UINT32 *pLineCtrl = &pNonOsUartReg->LineCtrl.Data;

    (void)SivoRTSL_GpioConfigAltFunc(GPIO_PIN_39_UART0RX);
    (void)SivoRTSL_GpioConfigAltFunc(GPIO_PIN_40_UART0TX);

    SivoCSL_RctSetUartDivider(UART_CLOCK_DIVIDER);

    SivoCSL_RegWriteField(pLineCtrl, SIVO_UART_LCR_DATA_BITS_MASK, SIVO_UART_DATA_8_BIT);
    SivoCSL_UartSetParity(pNonOsUartReg, SIVO_UART_PARITY_NONE);
    SivoCSL_RegWriteField(pLineCtrl, SIVO_UART_LCR_STOP_BITS, (UINT32)SIVO_UART_STOP_1_BIT << 2);
    SivoCSL_UartSetFlowCtrl(pNonOsUartReg, SIVO_UART_FLOW_CTRL_NONE);
    SivoCSL_UartSetDivider(pNonOsUartReg, UART_BAUD_DIVISOR);
}

/* Waits for the whole transmitter to drain, so at most one character is in flight. */
void SivoNonOS_UartPutChar(char Char)
{
    while ((pNonOsUartReg->LineStatus.Data & SIVO_UART_LSR_TX_EMPTY) == 0U)
        ;
    pNonOsUartReg->DataBuf.Data = (UINT32)(UINT8)Char;
}

} /* extern "C" */

namespace {

constexpr int kNoPrecision = 2147483647;
const char StringNil[] = "(nil)";

/* One directive's worth of state; nothing is kept between directives. */
struct UartDirective {
    int  LeftBound;
    char Padding;
    int  FieldWidth;
    int  Precision;
    int  AltFormat;
    int  LongInteger;
    int  Format;
};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int ParseDecimal(const char **ppFmt)
{
    int Value = 0;
    while (IsDigit(**ppFmt)) {
        Value = Value * 10 + (**ppFmt - '0');
        ++*ppFmt;
    }
    return Value;
}

void PutFill(int Count, char Fill)
{
    for (; Count > 0; --Count)
        SivoNonOS_UartPutChar(Fill);
}

/*
 * Converts Value into the LIFO buffer least significant digit first, appends
 * the prefix or sign, then emits it backwards inside its field. Zero fill goes
 * in front of the sign or prefix: '%05d' of -42 is "00-42".
 */
void UartPrintNumber(const UartDirective &Dir, UINT32 Value)
{
    char BufferLIFO[12];
    char *pLIFO = BufferLIFO;
    int Signedness = 0;

    if (Dir.Format == 'd' && (INT32)Value < 0) {
        Signedness = 1;
        Value = 0U - Value;
    }

    switch (Dir.Format) {
    case 'o':
        do { *pLIFO++ = (char)('0' + (Value & 7U)); Value >>= 3; } while (Value != 0U);
        if (Dir.AltFormat)
            *pLIFO++ = '0';
        break;
    case 'x':
    case 'p':
        do { *pLIFO++ = "0123456789abcdef"[Value & 0xfU]; Value >>= 4; } while (Value != 0U);
        if (Dir.AltFormat || Dir.Format == 'p') {
            *pLIFO++ = 'x';
            *pLIFO++ = '0';
        }
        break;
    default: /* 'd' and 'u' */
        do { *pLIFO++ = (char)('0' + Value % 10U); Value /= 10U; } while (Value != 0U);
        if (Signedness)
            *pLIFO++ = '-';
        break;
    }

    const int Length = (int)(pLIFO - BufferLIFO);
    const int Fill = Dir.FieldWidth - Length;

    if (!Dir.LeftBound)
        PutFill(Fill, Dir.Padding);
    while (pLIFO != BufferLIFO)
        SivoNonOS_UartPutChar(*--pLIFO);
    if (Dir.LeftBound)
        PutFill(Fill, ' ');
}

/* The field width counts the whole string, even when the precision cuts it. */
void UartPrintString(const UartDirective &Dir, const char *pString)
{
    if (pString == nullptr)
        pString = StringNil;

    int Length = 0;
    while (pString[Length] != '\0')
        ++Length;
    const int Fill = Dir.FieldWidth - Length;

    if (!Dir.LeftBound)
        PutFill(Fill, Dir.Padding);
    for (int i = 0; i < Length && i < Dir.Precision; ++i)
        SivoNonOS_UartPutChar((char)(pString[i] & 0x7f));
    if (Dir.LeftBound)
        PutFill(Fill, ' ');
}

/*
 * Reads the parts of a directive in their fixed order: '-', '0' or '.',
 * width, '.' precision, '#', 'l', conversion. Returns false when the format
 * ends inside the directive.
 */
bool UartParseDirective(const char **ppFmt, va_list *pArgument, UartDirective *pDir)
{
    const char *pFmt = *ppFmt;

    pDir->LeftBound = 0;
    if (*pFmt == '-') {
        pDir->LeftBound = 1;
        ++pFmt;
    }

    pDir->Padding = ' ';
    if (*pFmt == '0' || *pFmt == '.') {
        pDir->Padding = '0';
        ++pFmt;
    }

    pDir->FieldWidth = 0;
    if (*pFmt == '*') {
        pDir->FieldWidth = va_arg(*pArgument, int);
        ++pFmt;
    } else if (IsDigit(*pFmt)) {
        pDir->FieldWidth = ParseDecimal(&pFmt);
    }

    pDir->Precision = kNoPrecision;
    if (*pFmt == '.') {
        ++pFmt;
        if (*pFmt == '*') {
            pDir->Precision = va_arg(*pArgument, int);
            ++pFmt;
        } else if (IsDigit(*pFmt)) {
            pDir->Precision = ParseDecimal(&pFmt);
        }
    }

    pDir->AltFormat = 0;
    if (*pFmt == '#') {
        pDir->AltFormat = 1;
        ++pFmt;
    }

    pDir->LongInteger = 0;
    if (*pFmt == 'l') {
        pDir->LongInteger = 1;
        ++pFmt;
    }

    if (*pFmt == '\0') {
        *ppFmt = pFmt;
        return false;
    }

    int Format = (unsigned char)*pFmt++;
    if (Format >= 'A' && Format <= 'Z')
        Format += 'a' - 'A';
    pDir->Format = Format;
    *ppFmt = pFmt;
    return true;
}

void UartDoConversion(const UartDirective &Dir, va_list *pArgument)
{
    switch (Dir.Format) {
    case 'd':
    case 'u':
    case 'o':
    case 'x':
    case 'p':
        UartPrintNumber(Dir, va_arg(*pArgument, UINT32));
        break;
    case 's':
        UartPrintString(Dir, va_arg(*pArgument, const char *));
        break;
    case 'c':
        SivoNonOS_UartPutChar((char)va_arg(*pArgument, int));
        break;
    case '%':
        SivoNonOS_UartPutChar('%');
        break;
    default:
        /* Unknown conversions are swallowed and consume no argument. */
        break;
    }
}

} /* namespace */

extern "C" {

int UartDoPrint(const char *pFormatString, va_list pArgument)
{
    va_list Argument;
    va_copy(Argument, pArgument);

    const char *pFmt = pFormatString;
    while (*pFmt != '\0') {
        if (*pFmt != '%') {
            SivoNonOS_UartPutChar(*pFmt++);
            continue;
        }
        ++pFmt;
        UartDirective Dir;
        if (!UartParseDirective(&pFmt, &Argument, &Dir))
            break;
        UartDoConversion(Dir, &Argument);
    }

    va_end(Argument);
    return 0;
}

int SivoNonOS_UartPrintf(const char *pFormatString, ...)
{
    va_list VarArg;
    va_start(VarArg, pFormatString);
    UartDoPrint(pFormatString, VarArg);
    va_end(VarArg);
    return 0;
}

}
