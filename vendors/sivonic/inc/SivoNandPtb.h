/*
 * The two records kept in the partition-table partition: the partition
 * table (4096 bytes from page 0 of the table block) and the meta record
 * (2048 bytes from byte 4096). The same definitions serve the firmware and
 * the host tools that decode a NAND image.
 */
#ifndef SIVO_NAND_PTB_H
#define SIVO_NAND_PTB_H

#include "SivoTypes.h"
#include "SivoNandPartition.h"

#define SIVO_NAND_PTB_MAGIC         0x8732dfe6U
#define SIVO_NAND_META_MAGIC        0x33219fbdU
#define SIVO_NAND_PTB_SIZE          4096U
#define SIVO_NAND_META_SIZE         2048U
#define SIVO_NAND_META_OFFSET       4096U   /* byte offset of the meta record in the table block */
#define SIVO_NAND_META_CRC_LEN      948U    /* bytes 0-947, the Crc32 field counted as 0 */

/* The header fields of the image last programmed into one firmware partition. */
typedef struct _SIVO_NAND_PART_s_ {
    UINT32  Crc32;
    UINT32  VerNum;
    UINT32  VerDate;
    UINT32  ImgLen;
    UINT32  MemAddr;
    UINT32  Flag;
    UINT32  Magic;          /* SIVO_NAND_PTB_MAGIC when the entry is valid */
} SIVO_NAND_PART_s;

typedef struct _SIVO_NET_DEV_s_ {
    UINT8   Mac[6];
    UINT8   Rsv[2];
    UINT32  IP;
    UINT32  Mask;
    UINT32  Gateway;
} SIVO_NET_DEV_s;

typedef struct _SIVO_NAND_PARAM_s_ {
    char            SN[32];
    UINT8           UsbDlMode;
    UINT8           AutoBoot;
    UINT8           Rsv[2];
    char            CmdLine[1024];
    UINT32          SplashID;
    SIVO_NET_DEV_s  Wifi[2];
    UINT32          Magic;  /* SIVO_NAND_PTB_MAGIC when the block is valid */
} SIVO_NAND_PARAM_s;

typedef struct _SIVO_NAND_PART_TABLE_s_ {
    SIVO_NAND_PART_s    Part[SIVO_NUM_NAND_PARTITION];
    SIVO_NAND_PARAM_s   Param;
    UINT8               Rsv[2568];
} SIVO_NAND_PART_TABLE_s;

/* The system software image's memory regions, as the loader expects them. */
typedef struct _SIVO_PLOAD_PARTITION_s_ {
    UINT32  RegionRoStart[6];
    UINT32  RegionRwStart[6];
    UINT32  RegionRoSize[6];
    UINT32  RegionRwSize[6];
    UINT32  LinkerStubStart;
    UINT32  LinkerStubSize;
    UINT32  DspBufStart;
    UINT32  DspBufSize;
} SIVO_PLOAD_PARTITION_s;

typedef struct _SIVO_NAND_PART_INFO_s_ {
    UINT32  StartBlk;
    UINT32  NumBlks;
    char    Name[32];       /* display name, zero-filled */
} SIVO_NAND_PART_INFO_s;

typedef struct _SIVO_NAND_PART_META_s_ {
    SIVO_NAND_PART_INFO_s   PartInfo[SIVO_NUM_NAND_PARTITION];
    UINT32                  Magic;          /* SIVO_NAND_META_MAGIC */
    UINT32                  PartDev[SIVO_NUM_NAND_PARTITION];
    UINT8                   ModelName[128];
    SIVO_PLOAD_PARTITION_s  PloadInfo;
    UINT32                  Crc32;          /* over bytes 0-947 with this field 0 */
    INT32                   FwProgStatus[10];
    UINT8                   FwProgMagic[4];
    UINT8                   Rsv[1096];
} SIVO_NAND_PART_META_s;

SIVO_STATIC_ASSERT(sizeof(SIVO_NAND_PART_s) == 28, "table entry is 28 bytes");
SIVO_STATIC_ASSERT(sizeof(SIVO_NET_DEV_s) == 20, "net device is 20 bytes");
SIVO_STATIC_ASSERT(offsetof(SIVO_NAND_PARAM_s, CmdLine) == 36, "command line at 36");
SIVO_STATIC_ASSERT(offsetof(SIVO_NAND_PARAM_s, SplashID) == 1060, "splash id at 1060");
SIVO_STATIC_ASSERT(offsetof(SIVO_NAND_PARAM_s, Magic) == 1104, "parameter magic at 1104");
SIVO_STATIC_ASSERT(sizeof(SIVO_NAND_PARAM_s) == 1108, "parameter block is 1108 bytes");
SIVO_STATIC_ASSERT(offsetof(SIVO_NAND_PART_TABLE_s, Param) == 420, "parameters at 420");
SIVO_STATIC_ASSERT(offsetof(SIVO_NAND_PART_TABLE_s, Rsv) == 1528, "reserved bytes at 1528");
SIVO_STATIC_ASSERT(sizeof(SIVO_NAND_PART_TABLE_s) == SIVO_NAND_PTB_SIZE, "table is 4096 bytes");
SIVO_STATIC_ASSERT(sizeof(SIVO_PLOAD_PARTITION_s) == 112, "region layout is 112 bytes");
SIVO_STATIC_ASSERT(sizeof(SIVO_NAND_PART_INFO_s) == 40, "meta entry is 40 bytes");
SIVO_STATIC_ASSERT(offsetof(SIVO_NAND_PART_META_s, Magic) == 600, "meta magic at 600");
SIVO_STATIC_ASSERT(offsetof(SIVO_NAND_PART_META_s, ModelName) == 664, "model name at 664");
SIVO_STATIC_ASSERT(offsetof(SIVO_NAND_PART_META_s, PloadInfo) == 792, "regions at 792");
SIVO_STATIC_ASSERT(offsetof(SIVO_NAND_PART_META_s, Crc32) == 904, "meta CRC at 904");
SIVO_STATIC_ASSERT(offsetof(SIVO_NAND_PART_META_s, FwProgMagic) == 948, "programmer magic at 948");
SIVO_STATIC_ASSERT(sizeof(SIVO_NAND_PART_META_s) == SIVO_NAND_META_SIZE, "meta record is 2048 bytes");

SIVO_EXTERN_C_BEGIN

/* Readers and writers of the two records (firmware only). */
int SivoNonOS_NandGetPartTable(SIVO_NAND_PART_TABLE_s *pTable);
int SivoNonOS_NandGetMeta(SIVO_NAND_PART_META_s *pMeta);
int SivoNonOS_NandSetPartTable(SIVO_NAND_PART_TABLE_s *pTable);
int SivoNonOS_NandSetMeta(void);
void SivoNonOS_NandGetDevParam(SIVO_NAND_PART_TABLE_s *pTable);
void NandUpdateMeta(SIVO_NAND_PART_META_s *pMeta);

/* Region words of the system software image, read by the meta writer. */
extern UINT32 Region0RoBase, Region5RoBase, Region0RwBase, Region5RwBase;
extern UINT32 Region0RoLength, Region5RoLength, Region0RwLength, Region5RwLength;
extern UINT32 LinkerStubBase, LinkerStubLength, DspBufBase, DspBufLength;

SIVO_EXTERN_C_END

#endif
