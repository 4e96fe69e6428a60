/*
 * What the programmer's own files share: its result codes, the length of
 * the carried region that the image being programmed lies in, and the
 * admission steps that open every partition's programming.
 */
#ifndef SIVO_FWPROG_PRIV_H
#define SIVO_FWPROG_PRIV_H

#include "SivoTypes.h"
#include "SivoImgHeader.h"

/*
 * Results of one partition's programming. The result record keeps their
 * absolute value; the partition-table writer's own codes (-3, -4) pass
 * through unchanged after a successful image write.
 */
#define FWPROG_OK               0
#define FWPROG_ERR_REJECTED     (-1)    /* id not programmable, wrong magic, or not written */
#define FWPROG_ERR_LENGTH       (-2)    /* longer than its partition or its carried region */
#define FWPROG_ERR_CRC          (-3)
#define FWPROG_ERR_VERSION      (-4)
#define FWPROG_ERR_DATE         (-5)

/* The bootstrap is loaded from one page by the boot ROM. */
#define FWPROG_BST_MAX_LEN      2048U

/* Every snprintf'ed console line fits here. */
#define FWPROG_PRINT_BUF_LEN    64

SIVO_EXTERN_C_BEGIN

/* Admission steps of SivoFWPROG_NandPart: id, announcement, header, sizes. */
int NandAdmitImage(int PartID, UINT8 *pImage);

/* The block the Linux kernel's device tree was written to in this run
 * (SIVO_NAND_BBT_NO_BLOCK when none was): the kernel is found whole only
 * with it. */
extern UINT32 DtbWrittenBlk;

SIVO_EXTERN_C_END

#endif
