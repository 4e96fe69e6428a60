/*
 * NAND controller register layer: control and command words, the BCH
 * settings of the flash path, command-done and status polls, timing. The
 * flash I/O and flash DMA words these steps set go through their own blocks'
 * register layers.
 */
#include "SivoCSL_Nand.h"
#include "SivoCSL_Fio.h"
#include "SivoCSL_RegAccess.h"
#include "SivoNand.h"

extern "C" {

SIVO_NAND_REG_s * const pSivoNAND_Reg = (SIVO_NAND_REG_s *)SIVO_NAND_BASE_ADDR;

/* log2 of the bytes per sector that the split mode hands to each descriptor. */
#define NAND_DSM_ENABLE             (1U << 31)
// The jump codes are exponents: 9 stands for 512 bytes, 4 for 16 and 5 for 32.
#define NAND_DSM_MAIN_JUMP_512      (9U << 4)
#define NAND_DSM_SPARE_JUMP_16      4U
#define NAND_DSM_SPARE_JUMP_32      5U
#define NAND_DSM_SPARE_JUMP_MASK    0xfU

#define FIO_CTRL_BCH_BITS   (SIVO_FIO_CTRL_ECC_ENABLE | SIVO_FIO_CTRL_STOP_ON_ERROR | \
                             SIVO_FIO_CTRL_BCH_8BITS | SIVO_FIO_CTRL_BCH_ENABLE)

// Builds the word without writing it. Only the low two bits of AddrHi are used, and they replace
// whatever the default word held in that field.
static UINT32 NandCtrlWithAddrHi(UINT32 DefaultNandCtrl, UINT32 AddrHi)
{
    return (DefaultNandCtrl & ~SIVO_NAND_CTRL_ADDRESS_HI_MASK)
         | ((AddrHi & 3U) << SIVO_NAND_CTRL_ADDRESS_HI_SHIFT);
}

static void NandClearCmdDone(void)
{
    SivoCSL_RegClearBits(&pSivoNAND_Reg->Interrupt.Data, SIVO_NAND_INT_CMD_DONE);
}

static void NandIssueCmd(UINT32 Cmd)
{
    SivoCSL_RegWriteField(&pSivoNAND_Reg->Command.Data, SIVO_NAND_CMD_MASK, Cmd);
}

// EccBits of 0 or 1 leaves the split off and the flash I/O control word as it was; 6 takes 16
// spare bytes per sector, and any other value takes the 8-bit mode with 32. A SpareSize of 128
// then overrides the spare jump: EccBits 6 gives 0x80000094, which becomes 0x80000095.
void SivoCSL_NandEnableBch(UINT32 EccBits, UINT32 SpareSize)
{
    UINT32 FioCtrl = SivoCSL_FioGetCtrl();
    UINT32 DsmWord;

    if (EccBits <= 1U) {
        DsmWord = 0U;
    } else if (EccBits == 6U) {
        DsmWord = NAND_DSM_ENABLE | NAND_DSM_MAIN_JUMP_512 | NAND_DSM_SPARE_JUMP_16;
        FioCtrl |= SIVO_FIO_CTRL_ECC_ENABLE | SIVO_FIO_CTRL_SPARE_READ_ENABLE | SIVO_FIO_CTRL_BCH_ENABLE;
        FioCtrl &= ~SIVO_FIO_CTRL_BCH_8BITS;
    } else {
        DsmWord = NAND_DSM_ENABLE | NAND_DSM_MAIN_JUMP_512 | NAND_DSM_SPARE_JUMP_32;
        FioCtrl |= SIVO_FIO_CTRL_ECC_ENABLE | SIVO_FIO_CTRL_SPARE_READ_ENABLE |
                   SIVO_FIO_CTRL_BCH_8BITS | SIVO_FIO_CTRL_BCH_ENABLE;
    }

    if (SpareSize == 128U) {
        /* 32 spare bytes per sector, and the controller doubles its spare area. */
        DsmWord = (DsmWord & ~NAND_DSM_SPARE_JUMP_MASK) | NAND_DSM_SPARE_JUMP_32;
        SivoCSL_RegSetBits(&pSivoNAND_Reg->ExtCtrl.Data, SIVO_NAND_EXT_SPARE_DOUBLE);
    }

    // Both blocks must hold the same split word, because the flash DMA cuts the stream by the jump
    // sizes in its own copy.
    SivoCSL_FioSetDsmCtrl(DsmWord);
    SivoCSL_FioSetCtrl(FioCtrl);
    SivoCSL_FDmaSetDsmCtrl(DsmWord);
}

/* The split words stay as the last BCH-on left them: raw transfers keep the device's split. */
void SivoCSL_NandDisableBch(void)
{
    // The mask covers the BCH bits and the spare-read bit but the value holds only the latter, so
    // a single write turns ECC off and spare reads on.
    SivoCSL_FioCtrlWriteField(FIO_CTRL_BCH_BITS | SIVO_FIO_CTRL_SPARE_READ_ENABLE,
                              SIVO_FIO_CTRL_SPARE_READ_ENABLE);
}

// Polls without a timeout, so call it only after a command or transfer has been started. Clearing
// the flag on the way out lets the next wait see only its own completion.
void SivoCSL_NandWaitInt(void)
{
    while ((pSivoNAND_Reg->Interrupt.Data & SIVO_NAND_INT_CMD_DONE) == 0U) {
    }
    NandClearCmdDone();
}

void SivoCSL_NandReset(void)
{
    // A done flag left from an earlier command would end the wait for this reset at once.
    NandClearCmdDone();
    NandIssueCmd(SIVO_NAND_CMD_RESET);
}

/* The read-ID commands rely on the preceding wait to have cleared the done flag. */
void SivoCSL_NandReadID4Cmd(void)
{
    SivoCSL_RegSetBits(&pSivoNAND_Reg->Ctrl.Data, SIVO_NAND_CTRL_READ_ID_FOUR);
    NandIssueCmd(SIVO_NAND_CMD_READ_ID);
}

UINT32 SivoCSL_NandReadID4Result(void)
{
    return pSivoNAND_Reg->ID.Data;
}

void SivoCSL_NandReadID5Cmd(void)
{
    SivoCSL_RegSetBits(&pSivoNAND_Reg->ExtCtrl.Data, SIVO_NAND_EXT_READ_ID_FIVE);
    // The four-byte mode bit may still be set from an earlier SivoCSL_NandReadID4Cmd, so it is
    // cleared before the command goes out.
    SivoCSL_RegClearBits(&pSivoNAND_Reg->Ctrl.Data, SIVO_NAND_CTRL_READ_ID_FOUR);
    NandIssueCmd(SIVO_NAND_CMD_READ_ID);
}

/* The controller returns the command field to 0 once the command has finished. */
UINT32 SivoCSL_NandReadStatusResult(void)
{
    while ((pSivoNAND_Reg->Command.Data & SIVO_NAND_CMD_MASK) != 0U) {
    }
    return pSivoNAND_Reg->Status.Data;
}

/* Each set-up write of the erase is repeated until the register holds it. */
void SivoCSL_NandErase(UINT32 DefaultNandCtrl, UINT32 AddrHi, UINT32 Addr)
{
    // Write protection is lifted for this operation whatever the default control word says.
    const UINT32 Ctrl = (NandCtrlWithAddrHi(DefaultNandCtrl, AddrHi)
                         | SIVO_NAND_CTRL_WRITE_STATUS_UPDATE) & ~SIVO_NAND_CTRL_WRITE_PROTECT;
    // Address and command share one register: the address bits under the command mask give way to
    // the erase code.
    const UINT32 Cmd = (Addr & ~SIVO_NAND_CMD_MASK) | SIVO_NAND_CMD_ERASE;

    SivoCSL_FioSetDmaAddrHeld(Addr);

    // A flag still set here would let the following wait return before the erase has finished.
    do {
        NandClearCmdDone();
    } while ((pSivoNAND_Reg->Interrupt.Data & SIVO_NAND_INT_CMD_DONE) != 0U);

    do {
        pSivoNAND_Reg->Ctrl.Data = Ctrl;
    } while (pSivoNAND_Reg->Ctrl.Data != Ctrl);

    // Written last, since this starts the erase and the control word must already be in place. The
    // function returns without waiting for completion.
    pSivoNAND_Reg->Command.Data = Cmd;
}

// Only prepares the controller. The transfer itself starts with the control word that
// SivoCSL_FioDmaDsmSetup writes.
void SivoCSL_NandReadDsm(UINT32 DefaultNandCtrl, UINT32 AddrHi, UINT32 Addr)
{
    (void)Addr;     /* the DMA set-up writes it to the flash I/O DmaAddr */
    NandClearCmdDone();
    pSivoNAND_Reg->Ctrl.Data = NandCtrlWithAddrHi(DefaultNandCtrl, AddrHi) | SIVO_NAND_CTRL_SPARE_ENABLE;
}

// Same preparation as for a split read, but with write protection off and the status update on.
void SivoCSL_NandProgramDsm(UINT32 DefaultNandCtrl, UINT32 AddrHi, UINT32 Addr)
{
    (void)Addr;
    NandClearCmdDone();
    pSivoNAND_Reg->Ctrl.Data = (NandCtrlWithAddrHi(DefaultNandCtrl, AddrHi)
                                | SIVO_NAND_CTRL_SPARE_ENABLE | SIVO_NAND_CTRL_WRITE_STATUS_UPDATE)
                             & ~SIVO_NAND_CTRL_WRITE_PROTECT;
}

/* One-buffer transfers, for a device run without BCH split. */
void SivoCSL_NandReadNormal(UINT32 DefaultNandCtrl, UINT32 AddrHi, UINT32 Addr, UINT32 Area)
{
    // The ECC check field is emptied first, so each area below can simply OR in its own code: 2
    // for main, 1 for spare, none for raw.
    UINT32 Ctrl = NandCtrlWithAddrHi(DefaultNandCtrl, AddrHi) & ~SIVO_NAND_CTRL_ECC_CHECK_MASK;
    UINT32 FioCtrl = SivoCSL_FioGetCtrl();

    (void)Addr;
    switch (Area) {
    case SIVO_NAND_AREA_SPARE_RAW:
        Ctrl |= SIVO_NAND_CTRL_SPARE_ENABLE | SIVO_NAND_CTRL_SPARE_ADDR;
        FioCtrl |= SIVO_FIO_CTRL_SPARE_READ_ENABLE;
        break;
    case SIVO_NAND_AREA_MAIN_ECC:
        Ctrl = (Ctrl | SIVO_NAND_CTRL_SPARE_ENABLE | (2U << SIVO_NAND_CTRL_ECC_CHECK_SHIFT))
             & ~SIVO_NAND_CTRL_SPARE_ADDR;
        FioCtrl |= SIVO_FIO_CTRL_ECC_ENABLE | SIVO_FIO_CTRL_SPARE_READ_ENABLE;
        break;
    case SIVO_NAND_AREA_SPARE_ECC:
        Ctrl |= SIVO_NAND_CTRL_SPARE_ENABLE | SIVO_NAND_CTRL_SPARE_ADDR
              | (1U << SIVO_NAND_CTRL_ECC_CHECK_SHIFT);
        FioCtrl |= SIVO_FIO_CTRL_ECC_ENABLE | SIVO_FIO_CTRL_SPARE_READ_ENABLE;
        break;
    // Main area without ECC: the data address is selected and the flash I/O control word goes back
    // unchanged.
    default:
        Ctrl &= ~SIVO_NAND_CTRL_SPARE_ADDR;
        break;
    }

    NandClearCmdDone();
    SivoCSL_FioSetCtrl(FioCtrl);
    pSivoNAND_Reg->Ctrl.Data = Ctrl;
}

void SivoCSL_NandProgramNormal(UINT32 DefaultNandCtrl, UINT32 AddrHi, UINT32 Addr, UINT32 Area)
{
    // Protection and any ECC generation code in the default word are removed here; the ECC areas
    // below put their own code back, 2 for main and 1 for spare.
    UINT32 Ctrl = NandCtrlWithAddrHi(DefaultNandCtrl, AddrHi)
                & ~(SIVO_NAND_CTRL_WRITE_PROTECT | SIVO_NAND_CTRL_ECC_GEN_MASK);
    UINT32 FioCtrl = SivoCSL_FioGetCtrl();

    (void)Addr;
    switch (Area) {
    case SIVO_NAND_AREA_SPARE_RAW:
        Ctrl |= SIVO_NAND_CTRL_SPARE_ENABLE | SIVO_NAND_CTRL_SPARE_ADDR | SIVO_NAND_CTRL_WRITE_STATUS_UPDATE;
        FioCtrl |= SIVO_FIO_CTRL_SPARE_READ_ENABLE;
        break;
    case SIVO_NAND_AREA_MAIN_ECC:
        Ctrl |= SIVO_NAND_CTRL_SPARE_ENABLE | SIVO_NAND_CTRL_WRITE_STATUS_UPDATE
              | (2U << SIVO_NAND_CTRL_ECC_GEN_SHIFT);
        // Unlike the ECC read, programming does not set the flash I/O ECC bit; generation is
        // requested through the NAND control word alone.
        FioCtrl |= SIVO_FIO_CTRL_SPARE_READ_ENABLE;
        break;
    case SIVO_NAND_AREA_SPARE_ECC:
        Ctrl |= SIVO_NAND_CTRL_SPARE_ENABLE | SIVO_NAND_CTRL_SPARE_ADDR | SIVO_NAND_CTRL_WRITE_STATUS_UPDATE
              | (1U << SIVO_NAND_CTRL_ECC_GEN_SHIFT);
        FioCtrl |= SIVO_FIO_CTRL_SPARE_READ_ENABLE;
        break;
    default:
        break;
    }

    NandClearCmdDone();
    SivoCSL_FioSetCtrl(FioCtrl);
    pSivoNAND_Reg->Ctrl.Data = Ctrl;
}

// The six words are written whole and as given, so each must already be packed in its register's
// layout.
void SivoCSL_NandSetTiming(UINT32 Timing0, UINT32 Timing1, UINT32 Timing2,
                           UINT32 Timing3, UINT32 Timing4, UINT32 Timing5)
{
    pSivoNAND_Reg->Timing.Timing0.Data = Timing0;
    pSivoNAND_Reg->Timing.Timing1.Data = Timing1;
    pSivoNAND_Reg->Timing.Timing2.Data = Timing2;
    pSivoNAND_Reg->Timing.Timing3.Data = Timing3;
    pSivoNAND_Reg->Timing.Timing4.Data = Timing4;
    pSivoNAND_Reg->Timing.Timing5.Data = Timing5;
}

}
