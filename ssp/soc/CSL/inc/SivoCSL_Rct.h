/*
 * Register layer of the clock, reset and PLL block for the words outside the
 * PLLs (SivoCSL_Pll.h has those): the soft-reset lines, the UART clock and
 * the GPIO pads' drive strengths.
 */
#ifndef SIVO_CSL_RCT_H
#define SIVO_CSL_RCT_H

#include "Reg/SivoReg_Rct.h"

SIVO_EXTERN_C_BEGIN

/* Writes the whole SoftReset1 word: a line is held in reset while its bit is 1. */
void SivoCSL_RctSetSoftReset1(UINT32 Lines);

/* Writes the whole UartDivider word; the UART's input clock is divided by Divider. */
void SivoCSL_RctSetUartDivider(UINT32 Divider);

/* DS0 then DS1 of one GPIO group (0-3), each written whole. */
void SivoCSL_RctSetGpioDriveStrength(UINT32 Group, UINT32 DS0, UINT32 DS1);

SIVO_EXTERN_C_END

#endif
