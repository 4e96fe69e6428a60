/* Register layer of the NAND controller and of the BCH settings of the flash path. */
#ifndef SIVO_CSL_NAND_H
#define SIVO_CSL_NAND_H

#include "Reg/SivoReg_Nand.h"

/* Declares the single steps of NAND work: commands, result reads, waiting, timing and the BCH
   setting. The command and wait functions return nothing, so they report no outcome themselves; ID
   and status words come from the separate result functions. */
SIVO_EXTERN_C_BEGIN

void SivoCSL_NandEnableBch(UINT32 EccBits, UINT32 SpareSize);
void SivoCSL_NandDisableBch(void);
void SivoCSL_NandWaitInt(void);
void SivoCSL_NandReset(void);
void SivoCSL_NandReadID4Cmd(void);
UINT32 SivoCSL_NandReadID4Result(void);
void SivoCSL_NandReadID5Cmd(void);
UINT32 SivoCSL_NandReadStatusResult(void);
void SivoCSL_NandErase(UINT32 DefaultNandCtrl, UINT32 AddrHi, UINT32 Addr);
void SivoCSL_NandReadNormal(UINT32 DefaultNandCtrl, UINT32 AddrHi, UINT32 Addr, UINT32 Area);
/* Takes no Area, unlike the normal read, so a caller cannot select one here. */
void SivoCSL_NandReadDsm(UINT32 DefaultNandCtrl, UINT32 AddrHi, UINT32 Addr);
void SivoCSL_NandProgramNormal(UINT32 DefaultNandCtrl, UINT32 AddrHi, UINT32 Addr, UINT32 Area);
void SivoCSL_NandProgramDsm(UINT32 DefaultNandCtrl, UINT32 AddrHi, UINT32 Addr);
void SivoCSL_NandSetTiming(UINT32 Timing0, UINT32 Timing1, UINT32 Timing2,
                           UINT32 Timing3, UINT32 Timing4, UINT32 Timing5);

SIVO_EXTERN_C_END

#endif
