/*
 * The flash I/O driver: the state of the current page transfer, the flash
 * DMA completion record, the split main/spare DMA set-ups, the completion
 * latches and their decodes, the start-up steps of the flash path, and the
 * bounce buffer with its width-converting copies.
 */
#ifndef SIVO_FIO_H
#define SIVO_FIO_H

#include "SivoTypes.h"
#include "SivoNand.h"

/* The record of the current or last flash transfer. */
typedef struct _SIVO_FLASH_TX_ARG_s_ {
    SIVO_NAND_HOST_s    *pNandHost;
    SIVO_NAND_DEV_s     *pNandDev;      /* the same object as the host */
    UINT32              Bank;
    UINT32              AddrHi;         /* flash byte address, high word */
    UINT32              Addr;           /* flash byte address, low word */
    UINT32              Dest;
    UINT8               *pMain;
    UINT8               *pSpare;
    UINT32              MainLen;        /* 0: not asked for */
    UINT32              SpareLen;       /* 0: not asked for */
    UINT32              Area;
} SIVO_FLASH_TX_ARG_s;

typedef struct _SIVO_FLASH_TX_s_ {
    UINT32              FlashType;
    UINT32              Cmd;            /* SIVO_NAND_TX_CMD_READ or _PROGRAM */
    SIVO_FLASH_TX_ARG_s Arg;
    UINT32              DescXferID;
    UINT32              EccRpt;         /* FIO EccRpt latched after the transfer */
    UINT32              FioDmaStatus;   /* FIO DmaStatus latched after the transfer */
} SIVO_FLASH_TX_s;

typedef struct _SIVO_RTSL_FIO_CTRL_s_ {
    UINT32              FlagID;
    SIVO_NAND_HOST_s    NandHost;
    SIVO_FLASH_TX_s     FlashTx;
} SIVO_RTSL_FIO_CTRL_s;

SIVO_STATIC_ASSERT(sizeof(SIVO_NAND_HOST_s) == 464, "host record");
SIVO_STATIC_ASSERT(offsetof(SIVO_RTSL_FIO_CTRL_s, NandHost) == 8, "host inside the driver state");
SIVO_STATIC_ASSERT(offsetof(SIVO_RTSL_FIO_CTRL_s, FlashTx) == 472, "transfer record after the host");
SIVO_STATIC_ASSERT(offsetof(SIVO_FLASH_TX_s, Arg.Area) == 48, "transfer area");
SIVO_STATIC_ASSERT(offsetof(SIVO_FLASH_TX_s, EccRpt) == 56, "latched ECC report");
SIVO_STATIC_ASSERT(offsetof(SIVO_FLASH_TX_s, FioDmaStatus) == 60, "latched DMA status");

/* Flash DMA channel status words latched by the completion wait. */
typedef struct _SIVO_DMA_CHAN_s_ {
    UINT32  Status;         /* main channel */
    UINT32  SpareStatus;    /* spare channel */
} SIVO_DMA_CHAN_s;

#define SIVO_DMA_NUM_CHANNEL    8
#define SIVO_DMA_CHANNEL_FDMA   0

typedef struct _SIVO_RTSL_DMA_CTRL_s_ {
    SIVO_DMA_CHAN_s DmaChan[SIVO_DMA_NUM_CHANNEL];
} SIVO_RTSL_DMA_CTRL_s;

/* Decodes. */
#define SIVO_FIO_ECC_OK             0
#define SIVO_FIO_ECC_CORRECTED      (-1)
#define SIVO_FIO_ECC_UNCORRECTABLE  (-2)
#define SIVO_FIO_DMA_OK             0
#define SIVO_FIO_DMA_FAILED         (-1)    /* read error, or no completion */
#define SIVO_FIO_DMA_ADDR_ERROR     (-2)

/* The bounce buffer: main area, then spare area. */
#define SIVO_FIO_BUF_SIZE           0x80000U
#define SIVO_FIO_BUF_MAIN_OFFSET    0U
#define SIVO_FIO_BUF_MAIN_SIZE      0x20000U
#define SIVO_FIO_BUF_SPARE_OFFSET   0x20000U
#define SIVO_FIO_BUF_SPARE_SIZE     0x60000U

SIVO_EXTERN_C_BEGIN

extern SIVO_RTSL_FIO_CTRL_s g_SivoRTSL_FioCtrl;
extern SIVO_RTSL_DMA_CTRL_s SivoRTSL_DmaCtrl;
extern UINT8 g_FioBuf[SIVO_FIO_BUF_SIZE];

/* Start-up steps of the flash path, called once by main in this order. */
void SivoRTSL_I2sEnableFdma(void);
void SivoRTSL_FioResetAll(void);
void SivoRTSL_FioExitRandomMode(void);

/* Transfer set-ups; the last register write of each starts the transfer. */
void SivoRTSL_FioDmaSetupDev2MemDsm(SIVO_FLASH_TX_s *pFlashTx);
void SivoRTSL_FioDmaSetupMem2DevDsm(SIVO_FLASH_TX_s *pFlashTx);
void SivoRTSL_FioDmaSetupDev2Mem(SIVO_FLASH_TX_s *pFlashTx);
void SivoRTSL_FioDmaSetupMem2Dev(SIVO_FLASH_TX_s *pFlashTx);

/* Completion and results. */
void SivoRTSL_FDmaWaitInt(void);
void SivoRTSL_FioWaitCmdInt(void);
void SivoRTSL_FioWaitDmaInt(void);
int SivoRTSL_FDmaParseStatus(void);
int SivoRTSL_FioDmaParseStatus(void);
int SivoRTSL_FioParseEccRpt(SIVO_NAND_DEV_s *pDev, UINT8 *pSpare, UINT32 Pages);

/* Bounce buffer and copies between it and a caller's buffer of any alignment. */
void *SivoRTSL_FioGetBuf(void);
void SivoRTSL_FioMemcpyToAlign(void *pDst, void *pSrc, UINT32 Len);
void SivoRTSL_FioMemcpyFromAlign(void *pDst, void *pSrc, UINT32 Len);
void SivoMemcpy_32to32(UINT32 *pDst, UINT32 *pSrc, UINT32 Len);
void SivoMemcpy_16to32(UINT32 *pDst, UINT16 *pSrc, UINT32 Len);
void SivoMemcpy_8to32(UINT32 *pDst, UINT8 *pSrc, UINT32 Len);
void SivoMemcpy_32to16(UINT32 *pSrc, UINT16 *pDst, UINT32 Len);
void SivoMemcpy_32to8(UINT32 *pSrc, UINT8 *pDst, UINT32 Len);

SIVO_EXTERN_C_END

#endif
