/*
 * Links inside the NAND flash manager between the page layer, the marking,
 * the bad block table and the image writer that its users never call.
 */
#ifndef SIVO_NONOS_NAND_MGR_INT_H
#define SIVO_NONOS_NAND_MGR_INT_H

#include "SivoTypes.h"

/* Page-operation results. */
#define NAND_OK                 0
#define NAND_ERR_IO             (-1)    /* uncorrectable ECC, DMA error, block not marked */
#define NAND_ERR_PROGRAM        (-3)    /* the device reports a failed program */
#define NAND_ERR_NOT_READY      (-6)    /* not ready or write-protected */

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

/* Whether the table copy that the next bring-up's search finds first, and
 * loads, holds the table as it stands in RAM, so that every block RAM holds
 * as bad is recorded on flash. 0 where a read leaves it open. */
int NandBbtOnFlash(void);

/* Whether Block's own markers, read raw, record it as bad; 0 also when
 * they cannot be read. */
int NandBbtMarkedOnFlash(UINT32 Block);

/* Forgets that Block's marker program failed: after a clean erase (which
 * took the markers with it) they are programmed again. */
void NandMarkForgetFailed(UINT32 Block);

/* Whether Block's marker program failed, and neither a clean erase nor a
 * marking that found the markers in place followed: the block carries no
 * markers of its own. */
int NandMarkersMissing(UINT32 Block);

SIVO_EXTERN_C_END

#endif
