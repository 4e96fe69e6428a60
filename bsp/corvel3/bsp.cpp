/*
 * Board partition sizes in bytes, indexed by partition id. A size of 0 gives a
 * firmware partition no blocks and a media partition no fixed space.
 */
#include "SivoNandPartition.h"

extern "C" {

const INT32 SivoFW_PartitionSize[SIVO_NUM_FW_PARTITION] = {
    0x800,     /* SIVO_PARTITION_BOOTSTRAP */
    0x40000,   /* SIVO_PARTITION_TABLE */
    0x40000,   /* SIVO_PARTITION_BOOTLOADER */
    0x200000,  /* SIVO_PARTITION_SD_FIRMWARE_UPDATE */
    0x2000000, /* SIVO_PARTITION_SYS_SOFTWARE */
    0x500000,  /* SIVO_PARTITION_DSP_uCODE */
    0x3000000, /* SIVO_PARTITION_SYS_ROM_DATA */
    0xa00000,  /* SIVO_PARTITION_LINUX_KERNEL */
    0x3c00000, /* SIVO_PARTITION_LINUX_ROOT_FS */
    0x1e00000, /* SIVO_PARTITION_LINUX_HIBERNATION_IMAGE */
    0,         /* SIVO_PARTITION_STORAGE0 */
    0,         /* SIVO_PARTITION_STORAGE1 */
    0xc00000,  /* SIVO_PARTITION_VIDEO_REC_INDEX */
    0x40000,   /* SIVO_PARTITION_USER_SETTING */
    0x100000,  /* SIVO_PARTITION_CALIBRATION_DATA */
};

}
