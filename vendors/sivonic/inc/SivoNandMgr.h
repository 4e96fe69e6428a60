/*
 * The NAND flash manager: page access and bad-block marking, the bad block
 * table, the block-range image writer, bring-up and the partition layout.
 * Everything above the flash controller driver reads, programs and erases
 * the flash through these operations.
 */
#ifndef SIVO_NAND_MGR_H
#define SIVO_NAND_MGR_H

#include "SivoTypes.h"
#include "SivoNand.h"
#include "SivoNandPartition.h"

/* Bad-block states, as the table query returns them. */
#define SIVO_NAND_BLOCK_GOOD            0
#define SIVO_NAND_BLOCK_INITIAL_BAD     1   /* bad from the factory */
#define SIVO_NAND_BLOCK_LATE_BAD        2   /* marked bad in use */

/* One on-flash copy of the bad block table. */
typedef struct _SIVO_NAND_BBT_DESC_s_ {
    UINT32  Options;            /* not interpreted */
    UINT32  Block;              /* block holding the copy; 0xFFFFFFFF when none is known */
    UINT8   PatternOffset;      /* offset of the pattern in the spare of page 0 */
    UINT8   PatternLen;
    UINT8   MaxSearchBlks;      /* blocks searched, and candidate blocks for writing */
    UINT8   *pPattern;
} SIVO_NAND_BBT_DESC_s;

#define SIVO_NAND_BBT_SIZE              2048    /* bytes: two bits a block, 8192 blocks at most */
#define SIVO_NAND_BBT_NO_BLOCK          0xFFFFFFFFU

/* Progress callback of the image writer: percentage done, the writer's pArg. */
typedef int (*SIVO_NAND_PROGRESS_f)(int Percentage, void *pArg);

/* The ten firmware partitions, laid end to end from block 0. */
typedef struct _SIVO_NAND_FW_PART_s_ {
    UINT32  StartBlk[10];
    UINT32  NumBlks[10];
} SIVO_NAND_FW_PART_s;

/* The five media partitions, indexed by partition id - 10. */
typedef struct _SIVO_NAND_NFTL_PART_s_ {
    UINT32  StartBlk[SIVO_NUM_NAND_MEDIA_PARTITION];
    UINT32  NumBlks[SIVO_NUM_NAND_MEDIA_PARTITION];     /* reserve and bad-block growth included */
    UINT32  RsvBlk[SIVO_NUM_NAND_MEDIA_PARTITION];      /* reserved blocks per zone */
    UINT32  NumZones[SIVO_NUM_NAND_MEDIA_PARTITION];
    UINT32  NumTrlBlks[SIVO_NUM_NAND_MEDIA_PARTITION];  /* translation blocks, recorded only */
} SIVO_NAND_NFTL_PART_s;

SIVO_STATIC_ASSERT(sizeof(SIVO_NAND_FW_PART_s) == 80, "firmware layout is 20 words");
SIVO_STATIC_ASSERT(sizeof(SIVO_NAND_NFTL_PART_s) == 100, "media layout is 25 words");

SIVO_EXTERN_C_BEGIN

/* An erase refused: the block carries factory markers (it is never erased). */
#define SIVO_NAND_ERASE_FACTORY_BAD     (-7)

/* Page access and marking. */
int SivoNonOS_NandProgram(UINT32 Block, UINT32 StartPage, UINT32 Pages, UINT8 *pMain, UINT8 *pSpare,
                          UINT32 Area);
int SivoNonOS_NandRead(UINT32 Block, UINT32 StartPage, UINT32 Pages, UINT8 *pMain, UINT8 *pSpare,
                       UINT32 Area);
int SivoNonOS_NandErase(UINT32 Block);
int NandMarkBlock(UINT32 Block);
int NandStatusParse(UINT32 Status);
void SivoNonOS_NandOutputBadBlock(UINT32 Block, int Type);
void SivoNonOS_NandReadID(SIVO_NAND_DEV_s *pDev);
void SivoNonOS_NandReset(void);

/* The bad block table. */
extern UINT8 g_Bbt[SIVO_NAND_BBT_SIZE];
extern int BBT_EXIST;
extern SIVO_NAND_BBT_DESC_s g_MainBbtDesc;
extern SIVO_NAND_BBT_DESC_s g_MirrBbtDesc;
extern UINT8 g_MainBbtPattern[4];
extern UINT8 g_MirrBbtPattern[4];

int SivoNonOS_NandBbtExist(void);
int SivoNonOS_NandBbtIsBadBlock(UINT32 Block);
int SivoNonOS_NandBbtUpdate(UINT32 BadBlock, UINT32 GoodBlock, UINT32 Type);
int NandBbtCheckBlock(UINT32 Block);
int NandBbtWrite(SIVO_NAND_BBT_DESC_s *pMainDesc, SIVO_NAND_BBT_DESC_s *pMirrDesc);
int NandBbtSearch(SIVO_NAND_BBT_DESC_s *pMainDesc);
int NandBbtCheckCreate(SIVO_NAND_BBT_DESC_s *pMainDesc, SIVO_NAND_BBT_DESC_s *pMirrDesc);
int NandBbtRead(SIVO_NAND_BBT_DESC_s *pMainDesc);
void NandBbtCreate(void);
int NandBbtCheckPattern(UINT8 *pStr, SIVO_NAND_BBT_DESC_s *pMainDesc);

/* The image writer. */
int SivoNonOS_NandProgBlock(UINT8 *pRaw, UINT32 RawSize, UINT32 StartBlk, UINT32 NumBlks,
                            SIVO_NAND_PROGRESS_f OutputProgress, void *pArg);

/*
 * What a reader at the next start-up finds of the writes of this run, judged
 * once every write is done, in one judgement for the writes that began at
 * pStartBlk[0..Count-1] (the last complete write at each): pVerdict[i] gets
 * one of these.
 */
#define SIVO_NAND_WRITE_FOUND           1
#define SIVO_NAND_WRITE_MISPLACED       0
#define SIVO_NAND_WRITE_NONE            (-1)    /* no complete write began there */
#define SIVO_NAND_WRITE_UNTOLD          (-2)    /* a read the judgement needs fails */

void SivoNonOS_NandJudgeWrites(const UINT32 *pStartBlk, int *pVerdict, UINT32 Count);

/* Bring-up and layout. */
extern SIVO_NAND_FW_PART_s SivoNAND_FwPartInfo;
extern SIVO_NAND_NFTL_PART_s SivoNAND_NftlPartInfo;

int SivoNonOS_NandInit(const SIVO_NAND_DEV_INFO_s *pNandDevInfo);
void SivoRTSL_NandCalFWPartInfo(SIVO_NAND_DEV_s *pDev);
void SivoRTSL_NandGetRsvBlks(int NumBlk, int ZoneT, int RsvPerZone, int MinRsv, int *pZones,
                             int *pRsvPerZone);
int NandGetBbtRsvBlks(UINT32 EndBlk);
void NandCalNftlPart(SIVO_NAND_DEV_s *pDev);
void NandCheckBlockAlloc(UINT32 StartBlk, int *NumBlks);

SIVO_EXTERN_C_END

#endif
