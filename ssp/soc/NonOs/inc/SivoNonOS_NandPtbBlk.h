/*
 * Shared by the partition-table and the meta-record code: where the table
 * block is, and the page size both records are laid out in.
 */
#ifndef SIVO_NONOS_NAND_PTB_BLK_H
#define SIVO_NONOS_NAND_PTB_BLK_H

#include "SivoTypes.h"

SIVO_EXTERN_C_BEGIN

/* The first good block of the partition-table partition: 0 with *pBlock set, or -1. */
int NandPtbGetBlock(UINT32 *pBlock);

/* The device's main page size; a size that the records cannot be laid out in is fatal. */
UINT32 NandPtbMainSize(void);

SIVO_EXTERN_C_END

#endif
