/*
 * Carried image headers: their console print, and the admission steps that
 * decide, from RAM alone, whether an image may go to the flash at all.
 */
#include <stdio.h>

#include "SivoFwProg.h"
#include "SivoFwProg_Priv.h"
#include "SivoImgHeader.h"
#include "SivoNandPartition.h"
#include "SivoNonOS_Uart.h"
#include "SivoUtility.h"

extern "C" {

UINT32 FwImageRegionLen;

/* Each line goes through the print buffer and is then printed as it stands. */
static void FwProgPrintLine(const char *pFormat, UINT32 Value0, UINT32 Value1, UINT32 Value2)
{
    char Buf[FWPROG_PRINT_BUF_LEN];

    snprintf(Buf, sizeof(Buf), pFormat, Value0, Value1, Value2);
    SivoNonOS_UartPrintf(Buf);
}

void OutputHeader(SIVO_IMG_HEADER *pHeader)
{
    FwProgPrintLine("\r\tCrc32  :\t0x%x\n", pHeader->Crc32, 0, 0);
    FwProgPrintLine("\r\tVersion:\t%d.%d.%d\n", pHeader->VerNum >> 24, (pHeader->VerNum >> 16) & 0xffU,
                    pHeader->VerNum & 0xffffU);
    FwProgPrintLine("\r\tVerDate:\t%d/%d/%d\n", pHeader->VerDate >> 16, (pHeader->VerDate >> 8) & 0xffU,
                    pHeader->VerDate & 0xffU);
    FwProgPrintLine("\r\tImgLen :\t%d\n", pHeader->ImgLen, 0, 0);
    FwProgPrintLine("\r\tMemAddr:\t0x%x\n", pHeader->MemAddr, 0, 0);
    FwProgPrintLine("\r\tFlag   :\t0x%x\n", pHeader->Flag & 0xfU, 0, 0);
    FwProgPrintLine("\r\tMagic  :\t0x%x\n", pHeader->Magic, 0, 0);
}

/*
 * The CRC and the image writer read the payload in place: it must lie
 * inside the region that main found the image in, or they would read the
 * next image, the bounce buffer or memory beyond RAM.
 */
static int FwProgPayloadInRegion(const SIVO_IMG_HEADER *pHeader)
{
    return FwImageRegionLen >= SIVO_IMG_HEADER_SIZE &&
           pHeader->ImgLen <= FwImageRegionLen - SIVO_IMG_HEADER_SIZE;
}

int NandValidateImage(UINT8 *pImage)
{
    const SIVO_IMG_HEADER *pHeader = (const SIVO_IMG_HEADER *)pImage;
    UINT32 Crc;

    if (pHeader->Magic != SIVO_IMG_HEADER_MAGIC) {
        SivoNonOS_UartPrintf("\r\nwrong magic!");
        return FWPROG_ERR_REJECTED;
    }
    if (pHeader->VerNum == 0U) {
        SivoNonOS_UartPrintf("\r\ninvalid version!");
        return FWPROG_ERR_VERSION;
    }
    if (pHeader->VerDate == 0U) {
        SivoNonOS_UartPrintf("\r\ninvalid date!");
        return FWPROG_ERR_DATE;
    }
    if (!FwProgPayloadInRegion(pHeader)) {
        SivoNonOS_UartPrintf("\r\ninvalid image length!");
        return FWPROG_ERR_LENGTH;
    }

    SivoNonOS_UartPrintf("\r\nverifying image crc ...");
    Crc = SivoUtility_Crc32(pImage + SIVO_IMG_HEADER_SIZE, pHeader->ImgLen);
    if (Crc != pHeader->Crc32) {
        SivoNonOS_UartPrintf("0x%08x != 0x%08x failed!", Crc, pHeader->Crc32);
        return FWPROG_ERR_CRC;
    }
    SivoNonOS_UartPrintf(" Done\n");
    return FWPROG_OK;
}

static int FwProgCheckSize(int PartID, const SIVO_IMG_HEADER *pHeader)
{
    char Buf[FWPROG_PRINT_BUF_LEN];

    if (PartID == SIVO_NAND_PARTITION_BOOTSTRAP) {
        if (pHeader->ImgLen > FWPROG_BST_MAX_LEN) {
            SivoNonOS_UartPrintf("BST length is bigger than 2KB");
            return FWPROG_ERR_LENGTH;
        }
        return FWPROG_OK;
    }
    if (pHeader->ImgLen > (UINT32)SivoFW_PartitionSize[PartID]) {
        snprintf(Buf, sizeof(Buf), "%s length is bigger than partition size", SivoNAND_PartitionName[PartID]);
        SivoNonOS_UartPrintf(Buf);
        return FWPROG_ERR_LENGTH;
    }
    return FWPROG_OK;
}

int NandAdmitImage(int PartID, UINT8 *pImage)
{
    char Buf[FWPROG_PRINT_BUF_LEN];
    int Rval;

    /* The partition table is the programmer's own; media partitions are not firmware. */
    if (PartID < SIVO_NAND_PARTITION_BOOTSTRAP || PartID > SIVO_NAND_PARTITION_LINUX_HIBERNATION_IMAGE ||
        PartID == SIVO_NAND_PARTITION_TABLE) {
        return FWPROG_ERR_REJECTED;
    }

    snprintf(Buf, sizeof(Buf), "\r\nProgram %s to NAND flash ...", SivoNAND_PartitionName[PartID]);
    SivoNonOS_UartPrintf(Buf);

    Rval = NandValidateImage(pImage);
    if (Rval < 0) {
        return Rval;
    }
    return FwProgCheckSize(PartID, (const SIVO_IMG_HEADER *)pImage);
}

}
