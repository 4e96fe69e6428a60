/*
 * NAND device set-up: fills the device object from the compiled-in device
 * record (default control word, name, geometry, BCH strength), converts the
 * record's timings into controller cycles at the current core clock, and
 * prepares the host's dummy-write buffers.
 */
#include <string.h>

#include "SivoNand.h"
#include "SivoPll.h"
#include "SivoUtility.h"
#include "SivoCSL_Nand.h"

extern "C" {

/* Never handed to the DMA, but line-aligned like every buffer of the flash path. */
alignas(32) UINT8 DummyWriteMainBuffer[2048];
alignas(32) UINT8 DummyWriteSpareBuffer[128];

#define NAND_CTRL_DEFAULT_FIXED     0x03e00300U     /* interrupt, WP, confirms, 4-byte ID, 3+2 cycles */
#define NAND_MAIN_SIZE_SUPPORTED    2048U
#define NAND_SECTOR_SIZE            512U
#define NAND_LOGIC_CAP              0xfffcU
#define NAND_DUMMY_WRITE_PAGE       16U

/* The BCH strength the driver runs: 1 to 5 are not supported by the engine and run as 6. */
static UINT8 NandEffectiveEccBits(UINT8 EccBits)
{
    return (EccBits >= 1U && EccBits <= 5U) ? 6U : EccBits;
}

/* The record describes a device this driver can run; checked before anything is written. */
static int NandDevInfoUsable(const SIVO_NAND_DEV_INFO_s *pNandDB)
{
    if ((UINT32)(pNandDB->PageSize - pNandDB->SpareSize) != NAND_MAIN_SIZE_SUPPORTED)
        return 0;
    if (pNandDB->EccBits == 8U && pNandDB->SpareSize != 128U)
        return 0;
    return 1;
}

int SivoRTSL_NandSetDevInfo(SIVO_NAND_DEV_s *pDev, const SIVO_NAND_DEV_INFO_s *pNandDevInfo)
{
    if (pDev == NULL || pNandDevInfo == NULL || !NandDevInfoUsable(pNandDevInfo))
        SivoUtility_FatalStop();

    pDev->Present = 1U;
    SivoRTSL_NandDBDevConfig(pDev, pNandDevInfo);
    return 0;
}

void SivoRTSL_NandDBDevConfig(SIVO_NAND_DEV_s *pDev, const SIVO_NAND_DEV_INFO_s *pNandDB)
{
    if (pNandDB == NULL || pDev == NULL || pDev->Present == 0U || !NandDevInfoUsable(pNandDB))
        SivoUtility_FatalStop();

    const UINT16 MainSize = (UINT16)(pNandDB->PageSize - pNandDB->SpareSize);
    SIVO_NAND_DEV_LOGIC_INFO_s * const pGeo = &pDev->DevLogicInfo;

    pDev->pNandInfo = pNandDB;
    if (pNandDB->pDevName != NULL)
        strncpy(pDev->Name, pNandDB->pDevName, SIVO_NAND_DEV_NAME_LEN);
    else
        memset(pDev->Name, 0, SIVO_NAND_DEV_NAME_LEN);
    pDev->Ctrl = NAND_CTRL_DEFAULT_FIXED
               | (((UINT32)pNandDB->ChipSize & 7U) << SIVO_NAND_CTRL_CHIP_SIZE_SHIFT);

    pGeo->SectorsPerPage = (UINT16)(MainSize / NAND_SECTOR_SIZE);
    pGeo->SectorSize = NAND_SECTOR_SIZE;
    pGeo->SectorsPerBlock = (UINT16)(pNandDB->PagesPerBlock * pGeo->SectorsPerPage);
    pGeo->Cap = NAND_LOGIC_CAP;

    pDev->EccBits = NandEffectiveEccBits(pNandDB->EccBits);
    if (pDev->EccBits == 8U)
        SivoCSL_NandEnableBch(8U, 128U);
    else if (pDev->EccBits != 0U)
        SivoCSL_NandEnableBch(pDev->EccBits, pNandDB->SpareSize);

    pGeo->Intlve = 1U;
    pGeo->MainSize = MainSize;
    pGeo->SpareSize = pNandDB->SpareSize;
    pGeo->PageSize = pNandDB->PageSize;
    pGeo->PagesPerBlock = pNandDB->PagesPerBlock;
    pGeo->BlocksPerPlane = pNandDB->BlocksPerPlane;
    pGeo->TotalBlocks = (UINT16)((UINT32)pNandDB->TotalPlanes * pNandDB->BlocksPerPlane);
    pGeo->TotalPlanes = (UINT16)(pGeo->TotalBlocks / pNandDB->BlocksPerPlane);
    pGeo->TotalZones = (UINT16)(pGeo->TotalBlocks / pNandDB->BlocksPerZone);
    pGeo->PlaneMap = 1U;

    NandConfigTiming(pDev, pNandDB);
}

/* Cycles of the controller clock, rounded up, low byte kept. */
static UINT32 NandCycles(UINT32 Ns, UINT32 ClkMHz)
{
    return ((Ns * ClkMHz + 999U) / 1000U) & 0xffU;
}

void NandConfigTiming(SIVO_NAND_DEV_s *pDev, const SIVO_NAND_DEV_INFO_s *pNandDB)
{
    /* The controller runs at half the core PLL output. */
    const UINT32 NandClkFreq = SivoClkDomainCtrl.PllOutClkFreq[SIVO_PLL_CORE] / 2U / 1000000U;

    if (pNandDB == NULL)
        SivoUtility_FatalStop();

    const UINT32 tCLS = NandCycles(pNandDB->tCLS, NandClkFreq);
    const UINT32 tALS = NandCycles(pNandDB->tALS, NandClkFreq);
    const UINT32 tCS  = NandCycles(pNandDB->tCS,  NandClkFreq);
    const UINT32 tDS  = NandCycles(pNandDB->tDS,  NandClkFreq);
    const UINT32 tCLH = NandCycles(pNandDB->tCLH, NandClkFreq);
    const UINT32 tALH = NandCycles(pNandDB->tALH, NandClkFreq);
    const UINT32 tCH  = NandCycles(pNandDB->tCH,  NandClkFreq);
    const UINT32 tDH  = NandCycles(pNandDB->tDH,  NandClkFreq);
    const UINT32 tWP  = NandCycles(pNandDB->tWP,  NandClkFreq);
    const UINT32 tWH  = NandCycles(pNandDB->tWH,  NandClkFreq);
    const UINT32 tWB  = NandCycles(pNandDB->tWB,  NandClkFreq);
    const UINT32 tRR  = NandCycles(pNandDB->tRR,  NandClkFreq);
    const UINT32 tRP  = NandCycles(pNandDB->tRP,  NandClkFreq);
    const UINT32 tREH = NandCycles(pNandDB->tREH, NandClkFreq);
    const UINT32 tRB  = NandCycles(pNandDB->tRB,  NandClkFreq);
    const UINT32 tCEH = NandCycles(pNandDB->tCEH, NandClkFreq);
    const UINT32 tCLR = NandCycles(pNandDB->tCLR, NandClkFreq);
    const UINT32 tWHR = NandCycles(pNandDB->tWHR, NandClkFreq);
    const UINT32 tIR  = NandCycles(pNandDB->tIR,  NandClkFreq);
    const UINT32 tWW  = NandCycles(pNandDB->tWW,  NandClkFreq);
    const UINT32 tAR  = NandCycles(pNandDB->tAR,  NandClkFreq);
    /* The read-to-high-impedance time is the one count rounded down. */
    const UINT32 tRHZ = ((UINT32)pNandDB->tRHZ * NandClkFreq / 1000U) & 0xffU;
    const UINT32 tRDelay = (tRP + tREH) & 0xffU;

    pDev->Timing.Tim0 = (tCLS << 24) | (tALS << 16) | (tCS << 8) | tDS;
    pDev->Timing.Tim1 = (tCLH << 24) | (tALH << 16) | (tCH << 8) | tDH;
    pDev->Timing.Tim2 = (tWP << 24) | (tWH << 16) | (tWB << 8) | tRR;
    pDev->Timing.Tim3 = (tRP << 24) | (tREH << 16) | (tRB << 8) | tCEH;
    pDev->Timing.Tim4 = (tRDelay << 24) | (tCLR << 16) | (tWHR << 8) | tIR;
    pDev->Timing.Tim5 = (tWW << 16) | (tRHZ << 8) | tAR;

    SivoRTSL_NandSetTiming(pDev);
}

void SivoRTSL_NandSetTiming(SIVO_NAND_DEV_s *pDev)
{
    if (pDev == NULL)
        SivoUtility_FatalStop();
    SivoCSL_NandSetTiming(pDev->Timing.Tim0, pDev->Timing.Tim1, pDev->Timing.Tim2,
                          pDev->Timing.Tim3, pDev->Timing.Tim4, pDev->Timing.Tim5);
}

int SivoRTSL_NandInit(SIVO_NAND_HOST_s *pHost, SIVO_NAND_DEV_s *pDev)
{
    if (pHost == NULL || pDev == NULL)
        SivoUtility_FatalStop();

    pDev->Format[1] = -1;
    pDev->Format[0] = -1;

    pHost->pDWriteMain = DummyWriteMainBuffer;
    pHost->pDWriteSpare = DummyWriteSpareBuffer;
    memset(DummyWriteMainBuffer, 0xff, sizeof(DummyWriteMainBuffer));
    memset(DummyWriteSpareBuffer, 0xff, sizeof(DummyWriteSpareBuffer));

    if (pDev->EccBits <= 1U)
        return 0;

    /* Page 16 of the second block from the top. */
    const UINT32 DummyWrBlk = (UINT32)pDev->DevLogicInfo.TotalBlocks - 2U;
    const UINT32 PageIndex = DummyWrBlk * pDev->DevLogicInfo.PagesPerBlock + NAND_DUMMY_WRITE_PAGE;
    pDev->DsmDWAddr64 = (UINT64)PageIndex * pDev->DevLogicInfo.MainSize;
    return 0;
}

}
