/*
 * The NAND device: its compiled-in description, the one device and host
 * object that every layer reaches it through, the page transfer areas, the
 * spare-area layouts and the NAND controller driver.
 */
#ifndef SIVO_NAND_H
#define SIVO_NAND_H

#include "SivoTypes.h"

/* Transfer area of a page read or program. */
#define SIVO_NAND_AREA_MAIN_RAW         0U  /* main area, BCH off */
#define SIVO_NAND_AREA_SPARE_RAW        1U  /* spare area, BCH off */
#define SIVO_NAND_AREA_MAIN_ECC         2U  /* main area, BCH on */
#define SIVO_NAND_AREA_SPARE_ECC        3U  /* spare area, BCH on */
#define SIVO_NAND_AREA_MAIN_SPARE_ECC   4U  /* both, BCH on */
#define SIVO_NAND_AREA_LAST             SIVO_NAND_AREA_MAIN_SPARE_ECC

/* Command numbers of the transfer record. */
#define SIVO_NAND_TX_CMD_READ           14U
#define SIVO_NAND_TX_CMD_PROGRAM        15U

/* Capacity code of the device record. */
typedef enum _SIVO_NAND_SIZE_e_ : UINT8 {
    SIVO_NAND_SIZE_64M_BITS = 0,
    SIVO_NAND_SIZE_128M_BITS,
    SIVO_NAND_SIZE_256M_BITS,
    SIVO_NAND_SIZE_512M_BITS,
    SIVO_NAND_SIZE_1G_BITS,
    SIVO_NAND_SIZE_2G_BITS,
    SIVO_NAND_SIZE_4G_BITS,
    SIVO_NAND_SIZE_8G_BITS,
} SIVO_NAND_SIZE_e;

/* The device's geometry and interface timings (nanoseconds). */
typedef struct _SIVO_NAND_DEV_INFO_s_ {
    const char          *pDevName;
    SIVO_NAND_SIZE_e    ChipSize;
    UINT16              PageSize;       /* main and spare together */
    UINT16              SpareSize;
    UINT16              PagesPerBlock;
    UINT16              BlocksPerPlane;
    UINT16              BlocksPerZone;
    UINT8               TotalZones;
    UINT8               TotalPlanes;
    UINT8               ColumnCycles;
    UINT8               PageCycles;
    UINT8               IdCycles;       /* 5 selects the five-byte read ID */
    UINT8               EccBits;        /* 0 no BCH; 1 to 5 are run as 6 */
    UINT32              PlaneAddrMask;
    UINT8               tCLS, tALS, tCS, tDS, tCLH, tALH, tCH, tDH, tWP, tWH, tWB, tRR;
    UINT8               tRP, tREH, tRB, tCEH, tREA, tCLR, tWHR, tIR, tWW, tRHZ, tAR;
} SIVO_NAND_DEV_INFO_s;

SIVO_STATIC_ASSERT(sizeof(SIVO_NAND_SIZE_e) == 1, "chip size code is one byte");
SIVO_STATIC_ASSERT(offsetof(SIVO_NAND_DEV_INFO_s, PlaneAddrMask) == 24, "timings follow the plane mask");
SIVO_STATIC_ASSERT(sizeof(SIVO_NAND_DEV_INFO_s) == 52, "device record is 52 bytes");

typedef struct _SIVO_NAND_DEV_LOGIC_INFO_s_ {
    UINT16  Cap;
    UINT16  PlaneMap;
    UINT16  Intlve;
    UINT16  MainSize;
    UINT16  SpareSize;
    UINT16  PageSize;
    UINT16  SectorSize;
    UINT16  PagesPerBlock;
    UINT16  SectorsPerPage;
    UINT16  SectorsPerBlock;
    UINT16  BlocksPerPlane;
    UINT16  TotalBlocks;
    UINT16  TotalPlanes;
    UINT16  TotalZones;
} SIVO_NAND_DEV_LOGIC_INFO_s;

typedef struct _SIVO_NAND_DEV_PART_INFO_s_ {
    INT32   StartBlock;
    INT32   StartTrlTbl;
    INT32   TrlBlocks;
    INT32   PagesPerTchunk;
    INT32   PartStartBlk;
    INT32   FtlBlocks;
    INT32   TotalZones;
    INT32   TotalBlocks;
    INT32   PBlksPerZone;
    INT32   LBlksPerZone;
    INT32   RBlksPerZone;
} SIVO_NAND_DEV_PART_INFO_s;

#define SIVO_NAND_NUM_TRL_PART          5

typedef struct _SIVO_NAND_TIMING_s_ {
    UINT32  Tim0, Tim1, Tim2, Tim3, Tim4, Tim5;
} SIVO_NAND_TIMING_s;

#define SIVO_NAND_DEV_NAME_LEN          128

typedef struct _SIVO_NAND_DEV_s_ {
    const SIVO_NAND_DEV_INFO_s  *pNandInfo;
    UINT32                      Ctrl;           /* default NAND control word */
    UINT32                      ID;             /* ID register as last read */
    char                        Name[SIVO_NAND_DEV_NAME_LEN];
    UINT8                       Present;
    int                         Format[2];
    UINT32                      Status;
    UINT64                      DsmDWAddr64;
    SIVO_NAND_DEV_LOGIC_INFO_s  DevLogicInfo;
    SIVO_NAND_DEV_PART_INFO_s   DevPartInfo[SIVO_NAND_NUM_TRL_PART];
    SIVO_NAND_TIMING_s          Timing;
    /*
     * The BCH strength the driver runs with: the record's value, with 1 to 5
     * raised to 6. The record itself is constant data and stays as linked.
     */
    UINT8                       EccBits;
} SIVO_NAND_DEV_s;

SIVO_STATIC_ASSERT(offsetof(SIVO_NAND_DEV_s, Present) == 140, "Present follows the name");
SIVO_STATIC_ASSERT(offsetof(SIVO_NAND_DEV_s, DsmDWAddr64) == 160, "DsmDWAddr64 at 160");
SIVO_STATIC_ASSERT(offsetof(SIVO_NAND_DEV_s, DevLogicInfo) == 168, "DevLogicInfo at 168");
SIVO_STATIC_ASSERT(offsetof(SIVO_NAND_DEV_s, Timing) == 416, "Timing at 416");
SIVO_STATIC_ASSERT(offsetof(SIVO_NAND_DEV_s, EccBits) == 440, "EccBits after Timing");

typedef struct _SIVO_NAND_HOST_s_ {
    SIVO_NAND_DEV_s Device;         /* first: host and device share one address */
    UINT32          LastCmd;
    UINT8           *pDWriteMain;
    UINT8           *pDWriteSpare;
} SIVO_NAND_HOST_s;

SIVO_STATIC_ASSERT(offsetof(SIVO_NAND_HOST_s, Device) == 0, "the device opens the host");
SIVO_STATIC_ASSERT(offsetof(SIVO_NAND_HOST_s, pDWriteMain) == 452, "dummy-write pointers follow LastCmd");

/* One 16-byte spare slot of an ECC sector, large-page (64 or 128-byte spare) layout. */
typedef struct _NAND_SPARE_LAYOUT_LARGE_s_ {
    UINT8   BI;             /* bad-block marker */
    UINT8   Rsv1[5];
    UINT8   Rsv2[10];       /* BCH parity */
} NAND_SPARE_LAYOUT_LARGE_s;

/* The 16-byte spare of a small-page device. */
typedef struct _NAND_SPARE_LAYOUT_SMALL_s_ {
    UINT8   Rsv1[5];
    UINT8   BI;             /* bad-block marker */
    UINT8   Rsv2[10];
} NAND_SPARE_LAYOUT_SMALL_s;

SIVO_STATIC_ASSERT(sizeof(NAND_SPARE_LAYOUT_LARGE_s) == 16, "large spare slot is 16 bytes");
SIVO_STATIC_ASSERT(offsetof(NAND_SPARE_LAYOUT_LARGE_s, Rsv2) == 6, "parity starts at slot byte 6");
SIVO_STATIC_ASSERT(offsetof(NAND_SPARE_LAYOUT_SMALL_s, BI) == 5, "small marker at byte 5");

SIVO_EXTERN_C_BEGIN

/* The linked device. */
extern const SIVO_NAND_DEV_INFO_s SivoNAND_DevInfo;

/* Dummy-write buffers of the controller set-up. */
extern UINT8 DummyWriteMainBuffer[2048];
extern UINT8 DummyWriteSpareBuffer[128];

/* The one host and device object. */
SIVO_NAND_HOST_s *SivoRTSL_NandGetHost(void);
SIVO_NAND_DEV_s *SivoRTSL_NandGetDev(void);

/* Commands; each is awaited by the caller (SivoRTSL_NandWaitInt first). */
void SivoRTSL_NandWaitInt(void);
void SivoRTSL_NandReset(void);
void SivoRTSL_NandReadIDCmd(SIVO_NAND_DEV_s *pDev);
void SivoRTSL_NandReadIDResult(SIVO_NAND_DEV_s *pDev);
UINT32 SivoRTSL_NandReadStatusResult(void);
void SivoRTSL_NandErase(SIVO_NAND_DEV_s *pDev, UINT32 AddrHi, UINT32 Addr);
void SivoRTSL_NandRead(SIVO_NAND_HOST_s *pHost, UINT32 AddrHi, UINT32 Addr, UINT8 *pMain,
                       UINT8 *pSpare, UINT32 MainLen, UINT32 SpareLen, UINT32 Area);
void SivoRTSL_NandProgram(SIVO_NAND_HOST_s *pHost, UINT32 AddrHi, UINT32 Addr, UINT8 *pMain,
                          UINT8 *pSpare, UINT32 MainLen, UINT32 SpareLen, UINT32 Area);

/* Device set-up. */
int SivoRTSL_NandSetDevInfo(SIVO_NAND_DEV_s *pDev, const SIVO_NAND_DEV_INFO_s *pNandDevInfo);
void SivoRTSL_NandDBDevConfig(SIVO_NAND_DEV_s *pDev, const SIVO_NAND_DEV_INFO_s *pNandDB);
void NandConfigTiming(SIVO_NAND_DEV_s *pDev, const SIVO_NAND_DEV_INFO_s *pNandDB);
void SivoRTSL_NandSetTiming(SIVO_NAND_DEV_s *pDev);
int SivoRTSL_NandInit(SIVO_NAND_HOST_s *pHost, SIVO_NAND_DEV_s *pDev);

SIVO_EXTERN_C_END

#endif
