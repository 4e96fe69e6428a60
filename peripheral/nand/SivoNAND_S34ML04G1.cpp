/* The linked NAND device: 4 Gbit, 2048 + 64-byte pages, 64 pages per block, 4096 blocks. */
#include "SivoNand.h"

extern "C" {

// PageSize counts the spare area: 2048 + 64 = 2112. The geometry figures must agree: 2 planes of
// 2048 blocks give 4096 blocks, and 4096 x 64 pages x 2048 bytes is 512 MiB, the 4 Gbit of
// ChipSize. main hands this record to SivoNonOS_NandInit.
const SIVO_NAND_DEV_INFO_s SivoNAND_DevInfo = {
    .pDevName       = "Spansion S34ML04G1_512MB_PG2K",
    .ChipSize       = SIVO_NAND_SIZE_4G_BITS,
    .PageSize       = 2112,
    .SpareSize      = 64,
    .PagesPerBlock  = 64,
    .BlocksPerPlane = 2048,
    .BlocksPerZone  = 2048,
    .TotalZones     = 2,
    .TotalPlanes    = 2,
    .ColumnCycles   = 2,
    .PageCycles     = 3,
    .IdCycles       = 5,
    .EccBits        = 6,
    .PlaneAddrMask  = 1,
    /* Interface timings in nanoseconds. */
    .tCLS = 12, .tALS = 10, .tCS = 20, .tDS = 10, .tCLH = 5, .tALH = 58, .tCH = 5, .tDH = 5,
    .tWP = 12, .tWH = 10, .tWB = 100, .tRR = 20, .tRP = 12, .tREH = 10, .tRB = 100, .tCEH = 70,
    .tREA = 20, .tCLR = 10, .tWHR = 60, .tIR = 0, .tWW = 100, .tRHZ = 100, .tAR = 10,
};

}
