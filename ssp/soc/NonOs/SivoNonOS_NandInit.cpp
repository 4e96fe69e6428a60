/*
 * NAND bring-up and the partition layout.
 *
 * Bring-up runs once, before anything touches a partition: reset, ID, device
 * and controller set-up, the write-protect pin, the bad block table, then the
 * two layout records that every later flash operation reads. Firmware
 * partitions go end to end upwards from block 0; media partitions go
 * downwards from the top of the device, below the blocks that the bad block
 * table keeps, with Storage1 taking whatever lies in between.
 *
 * Every block number computed here stays inside the device: a device too
 * small for the board's partition sizes gets partitions cut at its end (or
 * left empty) rather than ranges that the page operations would send past
 * the last block.
 */
#include <string.h>

#include "SivoNandMgr.h"
#include "SivoGpio.h"
#include "SivoNonOS_Uart.h"
#include "SivoUtility.h"

extern "C" {

SIVO_NAND_FW_PART_s SivoNAND_FwPartInfo;
SIVO_NAND_NFTL_PART_s SivoNAND_NftlPartInfo;

#define NAND_NUM_FW_PARTITION       10
#define NAND_BBT_MIN_BLKS           2       /* the main and the mirror copy */

/* Media reserve: 24 spare blocks per 1000-block zone, never below the partition's minimum. */
#define NAND_MEDIA_ZONE_BLKS        1000
#define NAND_MEDIA_RSV_PER_ZONE     24
#define NAND_MEDIA_TRL_BLKS         16
#define NAND_STORAGE_MIN_RSV        24

/* The media partitions laid downwards from the top, in this order. */
typedef struct _NAND_MEDIA_PART_RULE_s_ {
    UINT8       PartID;
    int         MinRsv;
    UINT32      NumTrlBlks;
    const char  *pNeedMsg;
} NAND_MEDIA_PART_RULE_s;

static const NAND_MEDIA_PART_RULE_s NandMediaPartRule[] = {
    { SIVO_NAND_PARTITION_CALIBRATION_DATA, 5, 0,
      "Need %d blocks (%d bytes) for CAL partition." },
    { SIVO_NAND_PARTITION_USER_SETTING, 5, 0,
      "Need %d blocks (%d bytes) for PRF partition." },
    { SIVO_NAND_PARTITION_VIDEO_REC_INDEX, 24, NAND_MEDIA_TRL_BLKS,
      "Need %d blocks (%d bytes) for IDX partition." },
    { SIVO_NAND_PARTITION_STORAGE1, 24, NAND_MEDIA_TRL_BLKS,
      "Need %d blocks (%d bytes) for STG2 partition." },
};

/* Whole blocks for a partition of Size bytes (signed, as the board table is). */
static INT32 NandPartBlks(INT32 Size, INT32 BlockSize)
{
    INT32 NumBlks = Size / BlockSize;

    if ((Size % BlockSize) != 0)
        NumBlks++;
    return NumBlks;
}

/* Cuts a range at the end of the device; a range starting past it is left empty at block 0. */
static void NandClipRange(UINT32 TotalBlks, UINT32 *pStartBlk, UINT32 *pNumBlks)
{
    if (*pStartBlk >= TotalBlks) {
        *pStartBlk = 0U;
        *pNumBlks = 0U;
    } else if (*pNumBlks > TotalBlks - *pStartBlk) {
        *pNumBlks = TotalBlks - *pStartBlk;
    }
}

void SivoRTSL_NandCalFWPartInfo(SIVO_NAND_DEV_s *pDev)
{
    if (pDev == NULL || pDev->pNandInfo == NULL)
        SivoUtility_FatalStop();

    const SIVO_NAND_DEV_INFO_s * const pInfo = pDev->pNandInfo;
    const INT32 BlockSize = (INT32)(pInfo->PageSize - pInfo->SpareSize) * (INT32)pInfo->PagesPerBlock;
    const UINT32 TotalBlks = pDev->DevLogicInfo.TotalBlocks;
    UINT32 SumBlks = 0U;

    if (BlockSize <= 0)
        SivoUtility_FatalStop();

    for (int Id = 0; Id < SIVO_NUM_FW_PARTITION; Id++) {
        UINT32 NumBlks = (UINT32)NandPartBlks(SivoFW_PartitionSize[Id], BlockSize);
        UINT32 StartBlk = (NumBlks == 0U) ? 0U : SumBlks;

        SumBlks += NumBlks;
        NandClipRange(TotalBlks, &StartBlk, &NumBlks);

        if (Id < NAND_NUM_FW_PARTITION) {
            SivoNAND_FwPartInfo.StartBlk[Id] = StartBlk;
            SivoNAND_FwPartInfo.NumBlks[Id] = NumBlks;
        } else {
            /* Provisional: the media layout that follows lays these out anew. */
            SivoNAND_NftlPartInfo.StartBlk[Id - SIVO_NAND_FIRST_MEDIA_PARTITION] = StartBlk;
            SivoNAND_NftlPartInfo.NumBlks[Id - SIVO_NAND_FIRST_MEDIA_PARTITION] = NumBlks;
        }
    }
}

void SivoRTSL_NandGetRsvBlks(int NumBlk, int ZoneT, int RsvPerZone, int MinRsv, int *pZones,
                             int *pRsvPerZone)
{
    if (ZoneT <= 0 || pZones == NULL || pRsvPerZone == NULL)
        SivoUtility_FatalStop();

    int Zones = 1;
    int Limit = ZoneT;

    while (Limit < NumBlk) {
        Limit += ZoneT;
        Zones++;
    }

    const int BlksPerZone = NumBlk / Zones;
    int Rsv = BlksPerZone * RsvPerZone / ZoneT;

    if ((BlksPerZone * RsvPerZone) % ZoneT != 0)
        Rsv++;

    *pZones = Zones;
    *pRsvPerZone = (Rsv > MinRsv) ? Rsv : MinRsv;
}

/*
 * The top blocks kept for the two table copies: down to and including the
 * second good block from the top. A late-developed block counts too, since
 * the table writer may still pick it. The walk never goes below block 0.
 */
int NandGetBbtRsvBlks(UINT32 EndBlk)
{
    UINT32 BbtBlks = NAND_BBT_MIN_BLKS;

    for (UINT32 i = 0U; i < BbtBlks && i < EndBlk; i++) {
        if (SivoNonOS_NandBbtIsBadBlock(EndBlk - 1U - i) != SIVO_NAND_BLOCK_GOOD)
            BbtBlks++;
    }
    if (BbtBlks > EndBlk)
        BbtBlks = EndBlk;
    return (int)BbtBlks;
}

/*
 * Grows *NumBlks over the factory-bad blocks of a walk downwards from
 * StartBlk. A partition that runs into block 0 stops growing there: the
 * caller reports the shortfall.
 */
void NandCheckBlockAlloc(UINT32 StartBlk, int *NumBlks)
{
    const SIVO_NAND_DEV_s * const pDev = SivoRTSL_NandGetDev();

    if (pDev == NULL || NumBlks == NULL)
        SivoUtility_FatalStop();
    if (StartBlk >= pDev->DevLogicInfo.TotalBlocks)
        return;

    for (int i = 0; i < *NumBlks && (UINT32)i <= StartBlk; i++) {
        if (SivoNonOS_NandBbtIsBadBlock(StartBlk - (UINT32)i) == SIVO_NAND_BLOCK_INITIAL_BAD)
            (*NumBlks)++;
    }
}

static INT32 NandFwAreaBlks(INT32 BlockSize)
{
    INT32 SumBlks = 0;

    /* The firmware area as the board asks for it, also where the device cuts it short. */
    for (int Id = 0; Id < NAND_NUM_FW_PARTITION; Id++)
        SumBlks += NandPartBlks(SivoFW_PartitionSize[Id], BlockSize);
    return SumBlks;
}

/* Storage1 takes the gap below StartS, ending just below a multiple of its zone count. */
static void NandCalStorage0(INT32 MPStartBlk, INT32 StartS)
{
    const INT32 Gap = StartS - MPStartBlk;
    int Zones = 0;
    int Rsv = 0;

    if (Gap <= 0)
        return;

    SivoRTSL_NandGetRsvBlks(Gap, NAND_MEDIA_ZONE_BLKS, NAND_MEDIA_RSV_PER_ZONE,
                            NAND_STORAGE_MIN_RSV, &Zones, &Rsv);

    const INT32 Count = Gap - (StartS % Zones);

    if (Rsv * Zones >= Count)
        return;

    SivoNAND_NftlPartInfo.StartBlk[MP_Storage0] = (UINT32)MPStartBlk;
    SivoNAND_NftlPartInfo.NumBlks[MP_Storage0] = (UINT32)Count;
    SivoNAND_NftlPartInfo.RsvBlk[MP_Storage0] = (UINT32)Rsv;
    SivoNAND_NftlPartInfo.NumZones[MP_Storage0] = (UINT32)Zones;
    SivoNAND_NftlPartInfo.NumTrlBlks[MP_Storage0] = NAND_MEDIA_TRL_BLKS;
}

void NandCalNftlPart(SIVO_NAND_DEV_s *pDev)
{
    if (pDev == NULL)
        SivoUtility_FatalStop();

    const INT32 BlockSize = (INT32)pDev->DevLogicInfo.MainSize * (INT32)pDev->DevLogicInfo.PagesPerBlock;
    const INT32 TotalBlks = (INT32)pDev->DevLogicInfo.TotalBlocks;

    if (BlockSize <= 0)
        SivoUtility_FatalStop();

    const INT32 MPStartBlk = NandFwAreaBlks(BlockSize);
    INT32 EndBlk = TotalBlks - NandGetBbtRsvBlks((UINT32)TotalBlks);

    memset(&SivoNAND_NftlPartInfo, 0, sizeof(SivoNAND_NftlPartInfo));

    if (EndBlk <= MPStartBlk) {
        SivoNonOS_UartPrintf("Exceed %d blocks. No space for media partition!", MPStartBlk - EndBlk);
        return;
    }

    for (UINT32 r = 0U; r < sizeof(NandMediaPartRule) / sizeof(NandMediaPartRule[0]); r++) {
        const NAND_MEDIA_PART_RULE_s * const pRule = &NandMediaPartRule[r];
        const UINT32 m = (UINT32)pRule->PartID - SIVO_NAND_FIRST_MEDIA_PARTITION;
        const INT32 DataBlks = NandPartBlks(SivoFW_PartitionSize[pRule->PartID], BlockSize);
        int NumBlks = 0;

        if (DataBlks > 0) {
            int Zones = 0;
            int Rsv = 0;

            SivoRTSL_NandGetRsvBlks(DataBlks, NAND_MEDIA_ZONE_BLKS, NAND_MEDIA_RSV_PER_ZONE,
                                    pRule->MinRsv, &Zones, &Rsv);
            SivoNAND_NftlPartInfo.RsvBlk[m] = (UINT32)Rsv;
            SivoNAND_NftlPartInfo.NumZones[m] = (UINT32)Zones;
            SivoNAND_NftlPartInfo.NumTrlBlks[m] = pRule->NumTrlBlks;
            NumBlks = Rsv * Zones + DataBlks;
            NandCheckBlockAlloc((UINT32)(EndBlk - 1), &NumBlks);
        }

        EndBlk -= NumBlks;
        if (EndBlk >= 0) {
            SivoNAND_NftlPartInfo.StartBlk[m] = (UINT32)EndBlk;
            SivoNAND_NftlPartInfo.NumBlks[m] = (UINT32)NumBlks;
        } else {
            /* Wanted more than the whole device below it: keep the part that exists. */
            SivoNAND_NftlPartInfo.StartBlk[m] = 0U;
            SivoNAND_NftlPartInfo.NumBlks[m] = (UINT32)(EndBlk + NumBlks);
        }

        if (EndBlk < MPStartBlk) {
            const INT32 Short = MPStartBlk - EndBlk;

            SivoNonOS_UartPrintf(pRule->pNeedMsg, Short, Short * BlockSize);
            SivoNonOS_UartPrintf("Warning: This partition overlaps the next partition.");
            return;
        }
    }

    NandCalStorage0(MPStartBlk, (INT32)SivoNAND_NftlPartInfo.StartBlk[MP_Storage1]);
}

int SivoNonOS_NandInit(const SIVO_NAND_DEV_INFO_s *pNandDevInfo)
{
    SIVO_NAND_HOST_s * const pHost = SivoRTSL_NandGetHost();

    if (pHost == NULL)
        SivoUtility_FatalStop();

    SIVO_NAND_DEV_s * const pDev = &pHost->Device;

    SivoNonOS_NandReset();
    /* No record attached yet: the four-byte form. */
    SivoNonOS_NandReadID(pDev);

    if (SivoRTSL_NandSetDevInfo(pDev, pNandDevInfo) < 0)
        return -1;

    (void)SivoRTSL_GpioConfigAltFunc(GPIO_PIN_54_NAND_WP);

    if (SivoRTSL_NandInit(pHost, pDev) < 0)
        return -1;

    if (pDev->pNandInfo->IdCycles == 5U)
        SivoNonOS_NandReadID(pDev);

    /* Found, loaded or built; queries answer from RAM from here on. */
    (void)SivoNonOS_NandBbtExist();

    SivoRTSL_NandCalFWPartInfo(pDev);
    NandCalNftlPart(pDev);
    return 0;
}

}
