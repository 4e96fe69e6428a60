/*
 * Programming one carried image into its partition: a Linux kernel's device
 * tree into the partition's last block, the image through the block writer,
 * the image's header fields into the partition table, and the hibernation
 * image erased after anything that would make a stored one stale.
 */
#include <stdio.h>
#include <string.h>

#include "SivoFwProg.h"
#include "SivoFwProg_Priv.h"
#include "SivoImgHeader.h"
#include "SivoNand.h"
#include "SivoNandMgr.h"
#include "SivoNandPartition.h"
#include "SivoNandPtb.h"
#include "SivoNonOS_Uart.h"

/* Flattened device tree header: big-endian words. */
#define FDT_MAGIC               0xd00dfeedU
#define FDT_MAGIC_OFFSET        0U
#define FDT_VERSION_OFFSET      20U
#define FDT_MIN_VERSION         17U     /* version 16 and older count as no tree */

extern "C" {

UINT32 DtbImageBegin;
UINT32 DtbWrittenBlk = SIVO_NAND_BBT_NO_BLOCK;

/* Just past the carried device-tree image's region (0 when none is carried). */
extern const UINT32 end_dtb_image;

int NandOutputProgress(int Percentage, void *pArg)
{
    char Buf[FWPROG_PRINT_BUF_LEN];

    (void)pArg;
    snprintf(Buf, sizeof(Buf), "\rprogress: %d", Percentage);
    SivoNonOS_UartPrintf(Buf);
    return 0;
}

static UINT32 FwProgReadBe32(UINT32 Addr)
{
    const UINT8 *p = (const UINT8 *)Addr;

    return ((UINT32)p[0] << 24) | ((UINT32)p[1] << 16) | ((UINT32)p[2] << 8) | (UINT32)p[3];
}

/*
 * The kernel needs its own blocks plus one for the device tree, in blocks of
 * the partition's own size per block. A partition without blocks (bring-up
 * failed, or no size on this board) cannot hold it either.
 */
static int NandKernelLeavesDtbBlock(UINT32 ImgLen, UINT32 NumBlks)
{
    UINT32 BlkSize;
    UINT32 Needed;

    if (NumBlks == 0U) {
        return 0;
    }
    BlkSize = (UINT32)SivoFW_PartitionSize[SIVO_NAND_PARTITION_LINUX_KERNEL] / NumBlks;
    Needed = ImgLen / BlkSize + ((ImgLen % BlkSize) != 0U ? 1U : 0U) + 1U;
    return NumBlks >= Needed;
}

static int NandDtbFound(void)
{
    if (DtbImageBegin == 0U) {
        return 0;
    }
    return FwProgReadBe32(DtbImageBegin + SIVO_IMG_HEADER_SIZE + FDT_MAGIC_OFFSET) == FDT_MAGIC &&
           FwProgReadBe32(DtbImageBegin + SIVO_IMG_HEADER_SIZE + FDT_VERSION_OFFSET) >= FDT_MIN_VERSION;
}

/*
 * The tree is written from where it is carried: it must end inside its own
 * region, and fit the one block it is given.
 */
static int NandDtbInBounds(UINT32 DtbLen)
{
    const SIVO_NAND_DEV_s *pDev = SivoRTSL_NandGetDev();
    const UINT32 BlockBytes = (UINT32)pDev->DevLogicInfo.MainSize * pDev->DevLogicInfo.PagesPerBlock;
    const UINT32 RegionLen = end_dtb_image - DtbImageBegin;

    if (end_dtb_image <= DtbImageBegin || RegionLen < SIVO_IMG_HEADER_SIZE) {
        return 0;
    }
    return DtbLen <= RegionLen - SIVO_IMG_HEADER_SIZE && DtbLen <= BlockBytes;
}

/* The tree goes into the given block; the kernel's range stops before it. */
static int NandProgDtb(UINT32 Block)
{
    const SIVO_IMG_HEADER *pDtbHeader = (const SIVO_IMG_HEADER *)DtbImageBegin;

    SivoNonOS_UartPrintf("\r\nDTB found in firmware!");
    if (!NandDtbInBounds(pDtbHeader->ImgLen)) {
        SivoNonOS_UartPrintf("\r\ninvalid image length!");
        return FWPROG_ERR_REJECTED;
    }
    SivoNonOS_UartPrintf("\r\nProgram DTB to the last block of Linux partition!\r\n");
    DtbWrittenBlk = Block;
    return SivoNonOS_NandProgBlock((UINT8 *)(DtbImageBegin + SIVO_IMG_HEADER_SIZE), pDtbHeader->ImgLen, Block, 1U,
                                   NandOutputProgress, NULL);
}

static void NandSanitizePartTable(SIVO_NAND_PART_TABLE_s *pPtb)
{
    int Id;

    for (Id = 0; Id <= SIVO_NAND_PARTITION_LINUX_HIBERNATION_IMAGE; Id++) {
        if (pPtb->Part[Id].Magic != SIVO_NAND_PTB_MAGIC) {
            break;
        }
    }
    if (Id > SIVO_NAND_PARTITION_LINUX_HIBERNATION_IMAGE) {
        return;
    }

    SivoNonOS_UartPrintf("\r\nPTB on flash is outdated, sanitizing ...");
    if (pPtb->Param.Magic == SIVO_NAND_PTB_MAGIC) {
        SivoNonOS_UartPrintf("\r\nKeep net device info ...");
        memset(pPtb->Part, 0, sizeof(pPtb->Part));
    } else {
        memset(pPtb, 0, sizeof(*pPtb));
    }
    for (Id = 0; Id <= SIVO_NAND_PARTITION_LINUX_HIBERNATION_IMAGE; Id++) {
        pPtb->Part[Id].Magic = SIVO_NAND_PTB_MAGIC;
    }
}

static int NandUpdatePartTable(int PartID, const SIVO_IMG_HEADER *pHeader)
{
    SIVO_NAND_PART_TABLE_s Ptb;
    SIVO_NAND_PART_s *pEntry = &Ptb.Part[PartID];

    if (SivoNonOS_NandGetPartTable(&Ptb) < 0) {
        SivoNonOS_UartPrintf("\r\nCan't get ptb, erase it");
    }
    NandSanitizePartTable(&Ptb);

    pEntry->Crc32 = pHeader->Crc32;
    pEntry->VerNum = pHeader->VerNum;
    pEntry->VerDate = pHeader->VerDate;
    pEntry->ImgLen = pHeader->ImgLen;
    pEntry->MemAddr = pHeader->MemAddr;
    pEntry->Flag = pHeader->Flag;
    pEntry->Magic = SIVO_NAND_PTB_MAGIC;

    SivoNonOS_NandGetDevParam(&Ptb);
    return SivoNonOS_NandSetPartTable(&Ptb);
}

int SivoFWPROG_NandPart(int PartID, UINT8 *pImage)
{
    const SIVO_IMG_HEADER *pHeader = (const SIVO_IMG_HEADER *)pImage;
    char Buf[FWPROG_PRINT_BUF_LEN];
    UINT32 StartBlk;
    UINT32 NumBlks;
    int DtbRval = FWPROG_OK;
    int Rval;

    Rval = NandAdmitImage(PartID, pImage);
    if (Rval < 0) {
        return Rval;
    }

    StartBlk = SivoNAND_FwPartInfo.StartBlk[PartID];
    NumBlks = SivoNAND_FwPartInfo.NumBlks[PartID];

    if (PartID == SIVO_NAND_PARTITION_LINUX_KERNEL) {
        if (!NandKernelLeavesDtbBlock(pHeader->ImgLen, NumBlks)) {
            snprintf(Buf, sizeof(Buf), "Please reserve 1 block for Linux DTB! %s",
                     SivoNAND_PartitionName[SIVO_NAND_PARTITION_LINUX_KERNEL]);
            SivoNonOS_UartPrintf(Buf);
            return FWPROG_ERR_LENGTH;
        }
        if (NandDtbFound()) {
            /* A tree that did not reach the flash leaves the kernel unbootable: a failure. */
            DtbRval = NandProgDtb(StartBlk + NumBlks - 1U);
            NumBlks--;
        } else {
            SivoNonOS_UartPrintf("\r\nDTB is not found in firmware!");
            SivoNonOS_UartPrintf("\r\nLinux can't be booted!\r\n");
        }
    }

    Rval = SivoNonOS_NandProgBlock(pImage + SIVO_IMG_HEADER_SIZE, pHeader->ImgLen, StartBlk, NumBlks,
                                   NandOutputProgress, NULL);
    if (Rval >= 0) {
        Rval = NandUpdatePartTable(PartID, pHeader);
    }

    /* A stored hibernation image no longer matches the new system or kernel. */
    if (PartID == SIVO_NAND_PARTITION_SYS_SOFTWARE || PartID == SIVO_NAND_PARTITION_LINUX_KERNEL) {
        (void)SivoFWPROG_EraseNandPart(SIVO_NAND_PARTITION_LINUX_HIBERNATION_IMAGE);
    }

    if (DtbRval < 0) {
        Rval = FWPROG_ERR_REJECTED;
    }
    return Rval;
}

}
