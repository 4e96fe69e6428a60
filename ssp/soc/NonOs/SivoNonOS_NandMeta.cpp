/*
 * The meta record: the name and block range of every partition and the
 * region layout of the system software image, for the loader that boots
 * from this flash. It is rewritten after every partition-table write, into
 * the page after the table, which that write has just erased.
 */
#include <string.h>

#include "SivoNandMgr.h"
#include "SivoNandPtb.h"
#include "SivoNonOS_NandPtbBlk.h"
#include "SivoNonOS_Uart.h"
#include "SivoUtility.h"

extern "C" {

#define NAND_META_PAGE_DATA_SIZE    0x4000U

/* The meta record's staging buffer, apart from the table's: a page beyond the record reads as zeros. */
alignas(32) static UINT8 PageData[NAND_META_PAGE_DATA_SIZE];

void NandUpdateMeta(SIVO_NAND_PART_META_s *pMeta)
{
    if (pMeta == NULL)
        SivoUtility_FatalStop();

    for (int Id = 0; Id < SIVO_NUM_NAND_PARTITION; Id++) {
        SIVO_NAND_PART_INFO_s * const pInfo = &pMeta->PartInfo[Id];
        const char * const pName = SivoNAND_PartitionName[Id];
        size_t Len = strlen(pName);

        /* The record is cleared: the name stays terminated. */
        if (Len > sizeof(pInfo->Name) - 1U)
            Len = sizeof(pInfo->Name) - 1U;
        memcpy(pInfo->Name, pName, Len);
        pMeta->PartDev[Id] = 0U;

        if (Id < SIVO_NAND_FIRST_MEDIA_PARTITION) {
            pInfo->StartBlk = SivoNAND_FwPartInfo.StartBlk[Id];
            pInfo->NumBlks = SivoNAND_FwPartInfo.NumBlks[Id];
        } else {
            pInfo->StartBlk = SivoNAND_NftlPartInfo.StartBlk[Id - SIVO_NAND_FIRST_MEDIA_PARTITION];
            pInfo->NumBlks = SivoNAND_NftlPartInfo.NumBlks[Id - SIVO_NAND_FIRST_MEDIA_PARTITION];
        }
    }
    pMeta->Magic = SIVO_NAND_META_MAGIC;

    SIVO_PLOAD_PARTITION_s * const pLoad = &pMeta->PloadInfo;

    pLoad->RegionRoStart[0] = Region0RoBase;
    pLoad->RegionRoStart[5] = Region5RoBase;
    pLoad->RegionRwStart[0] = Region0RwBase;
    pLoad->RegionRwStart[5] = Region5RwBase;
    pLoad->RegionRoSize[0] = Region0RoLength;
    pLoad->RegionRoSize[5] = Region5RoLength;
    pLoad->RegionRwSize[0] = Region0RwLength;
    pLoad->RegionRwSize[5] = Region5RwLength;
    pLoad->LinkerStubStart = LinkerStubBase;
    pLoad->LinkerStubSize = LinkerStubLength;
    pLoad->DspBufStart = DspBufBase;
    pLoad->DspBufSize = DspBufLength;

    /* Last, over everything before the reserved bytes, its own field still 0. */
    pMeta->Crc32 = SivoUtility_Crc32(pMeta, SIVO_NAND_META_CRC_LEN);
}

int SivoNonOS_NandSetMeta(void)
{
    SIVO_NAND_PART_META_s Meta;
    UINT32 Block;

    memset(&Meta, 0, sizeof(Meta));
    NandUpdateMeta(&Meta);

    memset(PageData, 0, sizeof(PageData));
    memcpy(PageData, &Meta, sizeof(Meta));

    if (NandPtbGetBlock(&Block) < 0) {
        SivoNonOS_UartPrintf("set meta failed");
        return -4;
    }

    const UINT32 MainSize = NandPtbMainSize();
    const UINT32 FirstPage = SIVO_NAND_META_OFFSET / MainSize;
    const UINT32 Pages = SIVO_NAND_META_SIZE / MainSize;

    /* No erase: the table write has just erased the block. The read-back alone decides. */
    (void)SivoNonOS_NandProgram(Block, FirstPage, Pages, PageData, NULL, SIVO_NAND_AREA_MAIN_ECC);

    memset(PageData, 0, sizeof(PageData));
    (void)SivoNonOS_NandRead(Block, FirstPage, Pages, PageData, NULL, SIVO_NAND_AREA_MAIN_ECC);

    if (memcmp(PageData, &Meta, sizeof(Meta)) != 0) {
        SivoNonOS_UartPrintf("set meta failed");
        return -4;
    }
    return 0;
}

}
