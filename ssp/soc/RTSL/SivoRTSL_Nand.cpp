/*
 * NAND run-time driver: the one host and device object, reset, read ID,
 * block erase, status, and the set-up of page reads and programs. Nothing
 * here waits for a transfer; the caller runs the waits in the documented
 * order before it starts the next operation.
 */
#include "SivoNand.h"
#include "SivoFio.h"
#include "SivoUtility.h"
#include "SivoCSL_Nand.h"

extern "C" {

SIVO_NAND_HOST_s *SivoRTSL_NandGetHost(void)
{
    return &g_SivoRTSL_FioCtrl.NandHost;
}

SIVO_NAND_DEV_s *SivoRTSL_NandGetDev(void)
{
    return &g_SivoRTSL_FioCtrl.NandHost.Device;
}

void SivoRTSL_NandWaitInt(void)
{
    SivoCSL_NandWaitInt();
}

void SivoRTSL_NandReset(void)
{
    SivoCSL_NandReset();
}

/* The five-byte form needs the device record; before set-up the four-byte form is used. */
void SivoRTSL_NandReadIDCmd(SIVO_NAND_DEV_s *pDev)
{
    if (pDev != NULL && pDev->pNandInfo != NULL && pDev->pNandInfo->IdCycles == 5U)
        SivoCSL_NandReadID5Cmd();
    else
        SivoCSL_NandReadID4Cmd();
}

void SivoRTSL_NandReadIDResult(SIVO_NAND_DEV_s *pDev)
{
    if (pDev != NULL)
        pDev->ID = SivoCSL_NandReadID4Result();
}

UINT32 SivoRTSL_NandReadStatusResult(void)
{
    return SivoCSL_NandReadStatusResult();
}

void SivoRTSL_NandErase(SIVO_NAND_DEV_s *pDev, UINT32 AddrHi, UINT32 Addr)
{
    if (pDev == NULL)
        SivoUtility_FatalStop();
    SivoCSL_NandErase(pDev->Ctrl, AddrHi, Addr);
}

/* Fills the transfer record and checks the area; a bad area writes no register. */
static SIVO_FLASH_TX_s *NandFillTx(SIVO_NAND_HOST_s *pHost, UINT32 Cmd, UINT32 AddrHi, UINT32 Addr,
                                   UINT8 *pMain, UINT8 *pSpare, UINT32 MainLen, UINT32 SpareLen,
                                   UINT32 Area)
{
    SIVO_FLASH_TX_s * const pTx = &g_SivoRTSL_FioCtrl.FlashTx;

    pTx->FlashType = 0U;
    pTx->Cmd = Cmd;
    pTx->Arg.pNandHost = pHost;
    pTx->Arg.pNandDev = &pHost->Device;
    pTx->Arg.AddrHi = AddrHi;
    pTx->Arg.Addr = Addr;
    pTx->Arg.pMain = pMain;
    pTx->Arg.pSpare = pSpare;
    pTx->Arg.MainLen = MainLen;
    pTx->Arg.SpareLen = SpareLen;

    if (Area > SIVO_NAND_AREA_LAST)
        SivoUtility_FatalStop();
    pTx->Arg.Area = Area;
    return pTx;
}

/* BCH is set afresh for every transfer: off for the raw areas, on for the others. */
static void NandSetBch(const SIVO_NAND_DEV_s *pDev, UINT32 Area)
{
    if (Area == SIVO_NAND_AREA_MAIN_RAW || Area == SIVO_NAND_AREA_SPARE_RAW)
        SivoCSL_NandDisableBch();
    else
        SivoCSL_NandEnableBch(pDev->EccBits, pDev->DevLogicInfo.SpareSize);
}

void SivoRTSL_NandRead(SIVO_NAND_HOST_s *pHost, UINT32 AddrHi, UINT32 Addr, UINT8 *pMain,
                       UINT8 *pSpare, UINT32 MainLen, UINT32 SpareLen, UINT32 Area)
{
    if (pHost == NULL)
        SivoUtility_FatalStop();

    const UINT32 NandCtrl = pHost->Device.Ctrl;
    SIVO_FLASH_TX_s * const pTx = NandFillTx(pHost, SIVO_NAND_TX_CMD_READ, AddrHi, Addr, pMain,
                                             pSpare, MainLen, SpareLen, Area);

    if (pHost->Device.EccBits == 1U) {
        SivoCSL_NandReadNormal(NandCtrl, AddrHi, Addr, Area);
        SivoRTSL_FioDmaSetupDev2Mem(pTx);
        return;
    }

    NandSetBch(&pHost->Device, Area);
    SivoCSL_NandReadDsm(NandCtrl, AddrHi, Addr);
    SivoRTSL_FioDmaSetupDev2MemDsm(pTx);
}

void SivoRTSL_NandProgram(SIVO_NAND_HOST_s *pHost, UINT32 AddrHi, UINT32 Addr, UINT8 *pMain,
                          UINT8 *pSpare, UINT32 MainLen, UINT32 SpareLen, UINT32 Area)
{
    if (pHost == NULL)
        SivoUtility_FatalStop();

    const UINT32 NandCtrl = pHost->Device.Ctrl;
    SIVO_FLASH_TX_s * const pTx = NandFillTx(pHost, SIVO_NAND_TX_CMD_PROGRAM, AddrHi, Addr, pMain,
                                             pSpare, MainLen, SpareLen, Area);

    if (pHost->Device.EccBits == 1U) {
        SivoCSL_NandProgramNormal(NandCtrl, AddrHi, Addr, Area);
        SivoRTSL_FioDmaSetupMem2Dev(pTx);
        return;
    }

    NandSetBch(&pHost->Device, Area);
    SivoCSL_NandProgramDsm(NandCtrl, AddrHi, Addr);
    SivoRTSL_FioDmaSetupMem2DevDsm(pTx);
}

}
