/* The polled console on UART 0. */
#ifndef SIVO_NONOS_UART_H
#define SIVO_NONOS_UART_H

#include "SivoTypes.h"

/* Declares text output calls that keep C linkage under C++. */
SIVO_EXTERN_C_BEGIN

void SivoNonOS_UartInit(void);
void SivoNonOS_UartPutChar(char Char);
/* Callers must match arguments to the format; this prototype requests no checking. */
int SivoNonOS_UartPrintf(const char *pFormatString, ...);

SIVO_EXTERN_C_END

#endif
