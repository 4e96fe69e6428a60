/*
 * Links inside the NAND flash manager between the page layer, the marking,
 * the bad block table and the image writer that its users never call.
 */
#ifndef SIVO_NONOS_NAND_MGR_INT_H
#define SIVO_NONOS_NAND_MGR_INT_H

#include "SivoTypes.h"
#include "SivoNandMgr.h"

/* Page-operation results. */
#define NAND_OK                 0
#define NAND_ERR_IO             (-1)    /* uncorrectable ECC, DMA error, block not marked */
#define NAND_ERR_PROGRAM        (-3)    /* the device reports a failed program */
#define NAND_ERR_NOT_READY      (-6)    /* not ready or write-protected */
#define NAND_ERR_FACTORY_BAD    SIVO_NAND_ERASE_FACTORY_BAD     /* erase refused */

/* Fields of the in-RAM table (two bits a block). */
#define NAND_BBT_FIELD_GOOD     0U
#define NAND_BBT_FIELD_LATE     1U
#define NAND_BBT_FIELD_LATE_RD  2U      /* only read back from flash: also late-developed */
#define NAND_BBT_FIELD_INITIAL  3U

SIVO_EXTERN_C_BEGIN

/* Records Block as late-developed bad in RAM only (block 0 is never recorded). */
void NandBbtRecordLate(UINT32 Block);

/* Whether Block carries a late-developed mark that a clean erase removes:
 * from the table in use, or before that from the RAM table or the markers. */
int NandBbtIsLateMarked(UINT32 Block);

/* A table the next bring-up may load, in the RAM table's form (two bits a
 * block), or NULL where it loads none and goes by each block's own markers. */
typedef void (*NAND_BBT_VISIT_f)(const UINT8 *pTable, void *pArg);

/* Visits every table the next bring-up may load, whether it reads the cells
 * as they are, through this run's read faults, or some blocks each way.
 * Negative where a read leaves it open what that bring-up loads. */
int NandBbtForetell(NAND_BBT_VISIT_f Visit, void *pArg);

/* The state a table (from NandBbtForetell) holds for Block: 0 good. */
UINT32 NandBbtFieldOf(const UINT8 *pTable, UINT32 Block);

/* What Block's own markers, read raw, record: a block state, or negative
 * when they cannot be read. */
int NandBbtMarkersOf(UINT32 Block);

/* Whether Block may be erased (NAND_OK). A block the table holds late-bad
 * may be a factory-bad one that a loaded copy misstates: its markers are
 * read first. A factory mark makes the table hold it initial-bad again
 * (NAND_ERR_FACTORY_BAD); markers that cannot be read leave it unerased and
 * marked, as a block whose erase failed (NAND_ERR_IO). */
int NandBbtMayErase(UINT32 Block);

/* A read as SivoNonOS_NandRead, except that an uncorrectable one does not
 * mark the block: for looking at the flash once the run's writes are done. */
int NandReadUnmarked(UINT32 Block, UINT32 StartPage, UINT32 Pages, UINT8 *pMain, UINT8 *pSpare, UINT32 Area);

/* The image writer's record of where a write's shares went, for the
 * judgement at the end of the run: a write into the range from StartBlk
 * begins, a block takes a share, the write ends complete in its last block. */
void NandSharesBegin(UINT32 StartBlk);
void NandShareTaken(UINT32 StartBlk, UINT32 Block);
void NandSharesComplete(UINT32 StartBlk, UINT32 LastBlk);

/* Forgets that Block's marker program failed: after a clean erase (which
 * took the markers with it) they are programmed again. */
void NandMarkForgetFailed(UINT32 Block);

/* Whether Block's marker program failed, and neither a clean erase nor a
 * marking that found the markers in place followed: the block carries no
 * markers of its own. */
int NandMarkersMissing(UINT32 Block);

SIVO_EXTERN_C_END

#endif
