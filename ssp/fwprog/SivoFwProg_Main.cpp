/*
 * The whole run of the utility: platform set-up, console and banner, NAND
 * bring-up, every carried image programmed in partition order, the report,
 * the result record for the host and the hand-over to address 0.
 */
#include <stdio.h>
#include <string.h>

#include "SivoFwProg.h"
#include "SivoFwProg_Priv.h"
#include "SivoImgHeader.h"
#include "SivoNand.h"
#include "SivoNandMgr.h"
#include "SivoNandPartition.h"
#include "SivoNonOS_Uart.h"
#include "SivoPll.h"
#include "SivoCache.h"
#include "SivoGpio.h"
#include "SivoFio.h"

#define MEMFWPROG_RULE  "----------------------------------------------------------------"
#define MEMFWPROG_LOGO                                                  \
    "\r\n"                                                              \
    MEMFWPROG_RULE "\r\n"                                               \
    " NAND Flash Programming Utility" "\r\n"                            \
    " Writes the carried firmware images to NAND with read-back verification" "\r\n" \
    MEMFWPROG_RULE "\r\n"

static_assert(sizeof(MEMFWPROG_RULE) - 1 == 64, "the banner's rules are 64 hyphens");

/* Firmware partitions 0-9: the per-run image table's size. */
#define FWPROG_NUM_IMAGE_SLOT   10

extern "C" {

extern SIVO_FWPROG_RESULT_s __memfwprog_result;
void stop(void);

/* The link-time image table: begin words, then end words (ROM before DSP). */
extern const UINT32 begin_bst_image, begin_bld_image, begin_pba_image, begin_sys_image, begin_rom_image,
    begin_dsp_image, begin_lnx_image, begin_dtb_image, begin_rfs_image;
extern const UINT32 end_bst_image, end_bld_image, end_pba_image, end_sys_image, end_rom_image,
    end_dsp_image, end_lnx_image, end_dtb_image, end_rfs_image;

int SivoFWPROG_ProgPart(int PartID, UINT8 *pImage)
{
    return SivoFWPROG_NandPart(PartID, pImage);
}

void OutputFailure(int ErrCode)
{
    if (ErrCode < 0) {
        SivoNonOS_UartPrintf("\r\nfailed\n");
    } else {
        SivoNonOS_UartPrintf("\r\nprogram ok\n\n");
    }
}

void OutputReport(const char *pName, UINT32 Flag)
{
    SivoNonOS_UartPrintf("\r%-26s:\t", pName);
    if ((Flag >> SIVO_FWPROG_FLAG_CODE_SHIFT) == 0U) {
        SivoNonOS_UartPrintf("success\n");
    } else {
        SivoNonOS_UartPrintf("FAILED!\n");
    }
}

/* The host learns that the run is over when the utility leaves through address 0. */
static void __attribute__((noreturn)) FwProgHandOver(void)
{
    __asm__ volatile("mov r0, #0\n\tbx r0" ::: "r0", "memory");
    stop();
    __builtin_unreachable();
}

static void FwProgOpenConsole(void)
{
    SivoNonOS_UartInit();
    SivoNonOS_UartPrintf("\x1b[4l");
    SivoNonOS_UartPrintf("\r\n");
    SivoNonOS_UartPrintf(MEMFWPROG_LOGO);
}

/* Slot of one carried image: begin and end words (both 0 when not carried). */
static void FwProgSetSlot(UINT32 *pImageStart, UINT32 *pPartLen, int PartID, UINT32 Begin, UINT32 End)
{
    pImageStart[PartID] = Begin;
    pPartLen[PartID] = End - Begin;
}

static void FwProgFillImageTable(UINT32 *pImageStart, UINT32 *pPartLen)
{
    FwProgSetSlot(pImageStart, pPartLen, SIVO_NAND_PARTITION_BOOTSTRAP, begin_bst_image, end_bst_image);
    FwProgSetSlot(pImageStart, pPartLen, SIVO_NAND_PARTITION_BOOTLOADER, begin_bld_image, end_bld_image);
    FwProgSetSlot(pImageStart, pPartLen, SIVO_NAND_PARTITION_SD_FIRMWARE_UPDATE, begin_pba_image, end_pba_image);
    FwProgSetSlot(pImageStart, pPartLen, SIVO_NAND_PARTITION_SYS_SOFTWARE, begin_sys_image, end_sys_image);
    FwProgSetSlot(pImageStart, pPartLen, SIVO_NAND_PARTITION_DSP_uCODE, begin_dsp_image, end_dsp_image);
    FwProgSetSlot(pImageStart, pPartLen, SIVO_NAND_PARTITION_SYS_ROM_DATA, begin_rom_image, end_rom_image);
    FwProgSetSlot(pImageStart, pPartLen, SIVO_NAND_PARTITION_LINUX_KERNEL, begin_lnx_image, end_lnx_image);
    FwProgSetSlot(pImageStart, pPartLen, SIVO_NAND_PARTITION_LINUX_ROOT_FS, begin_rfs_image, end_rfs_image);
    DtbImageBegin = begin_dtb_image;
}

/* Announce, show, program and record one carried image. */
static void FwProgOneImage(int PartID, UINT32 ImageStart, UINT32 PartLen, SIVO_FWPROG_RESULT_s *pResult)
{
    char Buf[FWPROG_PRINT_BUF_LEN];
    UINT32 Code;
    int Rval;

    /* The bootstrap opens the list on a line of its own. */
    snprintf(Buf, sizeof(Buf),
             PartID == SIVO_NAND_PARTITION_BOOTSTRAP ? "\r\n %s code found in firmware!\n"
                                                      : "\r %s code found in firmware!\n",
             SivoNAND_PartitionName[PartID]);
    SivoNonOS_UartPrintf(Buf);
    OutputHeader((SIVO_IMG_HEADER *)ImageStart);

    FwImageRegionLen = PartLen;
    Rval = SivoFWPROG_ProgPart(PartID, (UINT8 *)ImageStart);

    Code = (Rval < 0 ? 0U - (UINT32)Rval : (UINT32)Rval) & 0xffU;
    pResult->Flag[PartID] = (PartLen & SIVO_FWPROG_FLAG_LEN_MASK) | (Code << SIVO_FWPROG_FLAG_CODE_SHIFT);
    OutputFailure(Rval);
}

/* Firmware partitions: the result codes that the end of the run gives. */
#define FWPROG_CODE_NOT_FOUND   1U      /* as an image that was not written */
#define FWPROG_CODE_PTB         3U      /* as a partition table that was not set */

static UINT32 FwProgCode(const SIVO_FWPROG_RESULT_s *pResult, int PartID)
{
    return pResult->Flag[PartID] >> SIVO_FWPROG_FLAG_CODE_SHIFT;
}

static void FwProgSetCode(SIVO_FWPROG_RESULT_s *pResult, int PartID, UINT32 Code)
{
    pResult->Flag[PartID] = (pResult->Flag[PartID] & SIVO_FWPROG_FLAG_LEN_MASK) | (Code << SIVO_FWPROG_FLAG_CODE_SHIFT);
}

/* The writes judged at the end of the run: each firmware partition's (the
 * partition table's among them), then the Linux kernel's device tree. */
#define FWPROG_JUDGED_DTB       FWPROG_NUM_IMAGE_SLOT
#define FWPROG_JUDGED_WRITES    (FWPROG_NUM_IMAGE_SLOT + 1)

/* An image's verdict; a Linux kernel is found only with its device tree, where one was written. */
static int FwProgImageVerdict(int PartID, const int *pVerdict)
{
    const int Dtb = pVerdict[FWPROG_JUDGED_DTB];

    if (PartID == SIVO_NAND_PARTITION_LINUX_KERNEL && pVerdict[PartID] == SIVO_NAND_WRITE_FOUND &&
        Dtb != SIVO_NAND_WRITE_NONE)
        return Dtb;
    return pVerdict[PartID];
}

/*
 * Once every image, partition table and meta record is written: an image
 * that a reader at the next start-up would not find whole fails as not
 * written, as does one where that cannot be told, and where that reader
 * would look for the partition table in another block, or where that cannot
 * be told, every image written fails as the table's write would.
 */
static void FwProgJudgeWritten(const UINT32 *pPartLen, SIVO_FWPROG_RESULT_s *pResult)
{
    UINT32 StartBlk[FWPROG_JUDGED_WRITES];
    int Verdict[FWPROG_JUDGED_WRITES];
    int PartID;

    for (PartID = 0; PartID < FWPROG_NUM_IMAGE_SLOT; PartID++)
        StartBlk[PartID] = SivoNAND_FwPartInfo.StartBlk[PartID];
    StartBlk[FWPROG_JUDGED_DTB] = DtbWrittenBlk;
    SivoNonOS_NandJudgeWrites(StartBlk, Verdict, FWPROG_JUDGED_WRITES);

    for (PartID = 0; PartID < FWPROG_NUM_IMAGE_SLOT; PartID++) {
        const int Image = FwProgImageVerdict(PartID, Verdict);

        if (pPartLen[PartID] == 0U || FwProgCode(pResult, PartID) != 0U || Image == SIVO_NAND_WRITE_FOUND)
            continue;
        if (Image == SIVO_NAND_WRITE_UNTOLD)
            SivoNonOS_UartPrintf("\r\n%s: can't tell whether a reader at the next start-up would find it whole",
                                 SivoNAND_PartitionName[PartID]);
        else
            SivoNonOS_UartPrintf("\r\n%s: a reader at the next start-up would not find it whole",
                                 SivoNAND_PartitionName[PartID]);
        FwProgSetCode(pResult, PartID, FWPROG_CODE_NOT_FOUND);
    }

    if (Verdict[SIVO_NAND_PARTITION_TABLE] == SIVO_NAND_WRITE_MISPLACED)
        SivoNonOS_UartPrintf("\r\nPtb misplaced: a reader at the next start-up would look for it in another block");
    else if (Verdict[SIVO_NAND_PARTITION_TABLE] == SIVO_NAND_WRITE_UNTOLD)
        SivoNonOS_UartPrintf("\r\nPtb: can't tell whether a reader at the next start-up would find it");
    else
        return;
    for (PartID = 0; PartID < FWPROG_NUM_IMAGE_SLOT; PartID++) {
        if (pPartLen[PartID] != 0U && FwProgCode(pResult, PartID) == 0U)
            FwProgSetCode(pResult, PartID, FWPROG_CODE_PTB);
    }
}

/* Partitions listed in the report, in this order. */
static const UINT8 FwProgReportOrder[] = {
    SIVO_NAND_PARTITION_BOOTSTRAP,
    SIVO_NAND_PARTITION_BOOTLOADER,
    SIVO_NAND_PARTITION_SD_FIRMWARE_UPDATE,
    SIVO_NAND_PARTITION_SYS_SOFTWARE,
    SIVO_NAND_PARTITION_DSP_uCODE,
    SIVO_NAND_PARTITION_SYS_ROM_DATA,
    SIVO_NAND_PARTITION_LINUX_KERNEL,
    SIVO_NAND_PARTITION_LINUX_ROOT_FS,
};

/* Prints the report; 0 when every listed partition succeeded, else -1. */
static int FwProgReport(const UINT32 *pPartLen, const SIVO_FWPROG_RESULT_s *pResult)
{
    int FwProgResult = 0;
    UINT32 i;

    SivoNonOS_UartPrintf("\r\n------ Report ------\r\n");
    for (i = 0; i < sizeof(FwProgReportOrder); i++) {
        const int PartID = FwProgReportOrder[i];

        if (pPartLen[PartID] == 0U) {
            continue;
        }
        OutputReport(SivoNAND_PartitionName[PartID], pResult->Flag[PartID]);
        if ((pResult->Flag[PartID] >> SIVO_FWPROG_FLAG_CODE_SHIFT) != 0U) {
            FwProgResult = -1;
        }
    }
    return FwProgResult;
}

int main(void)
{
    SIVO_FWPROG_RESULT_s Result;
    UINT32 ImageStart[FWPROG_NUM_IMAGE_SLOT];
    UINT32 PartLen[FWPROG_NUM_IMAGE_SLOT];
    int FwProgResult;
    int PartID;

    /* 1. Caches: written back and emptied before anything else runs. */
    SivoRTSL_CacheInvalidateEntireDataCache();
    memset(ImageStart, 0, sizeof(ImageStart));
    memset(PartLen, 0, sizeof(PartLen));

    /* 2. Clocks: from the 24 MHz reference, no clocks supplied from outside. */
    SivoRTSL_PllInit(24000000U, NULL);
    SivoRTSL_PllSetCoreClk(216000000U);
    SivoRTSL_PllSetIdspClk(264000000U);
    SivoRTSL_PllSetCortexClk(504000000U);

    /* 3. Pins: the board's pin groups, before any pin is claimed. */
    SivoRTSL_GpioInit(&GpioPinGrpConfig);

    /* 4. Flash path: the DMA handed to the flash, its blocks reset, random-read mode left. */
    SivoRTSL_I2sEnableFdma();
    SivoRTSL_FioResetAll();
    SivoRTSL_FioExitRandomMode();

    FwProgOpenConsole();

    /* 6. NAND: each image succeeds or fails on its own if bring-up did not. */
    (void)SivoNonOS_NandInit(&SivoNAND_DevInfo);

    memset(&Result, 0, sizeof(Result));
    Result.Magic = SIVO_FWPROG_RESULT_MAGIC;

    FwProgFillImageTable(ImageStart, PartLen);

    /* Partition order; the partition table (1) is written with every image, never carried. */
    for (PartID = SIVO_NAND_PARTITION_BOOTSTRAP; PartID < FWPROG_NUM_IMAGE_SLOT; PartID++) {
        if (PartLen[PartID] != 0U) {
            FwProgOneImage(PartID, ImageStart[PartID], PartLen[PartID], &Result);
        }
    }

    FwProgJudgeWritten(PartLen, &Result);
    FwProgResult = FwProgReport(PartLen, &Result);
    if (FwProgResult == 0) {
        SivoNonOS_UartPrintf("\r\n\t- Program Terminated: SUCCESS -\r\n");
    } else {
        SivoNonOS_UartPrintf("\r\n\t- Program Terminated: FAIL -\r\n");
    }

    memcpy(&__memfwprog_result, &Result, sizeof(Result));
    SivoNonOS_UartPrintf("\r\n\t- Re-enter USB Download Mode to Verify (addr 0x0) -\r\n");
    FwProgHandOver();
}

}
