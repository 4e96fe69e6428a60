/*
 * Display names of the flash partitions, indexed by partition id. Ids 10 and
 * 11 are shown one higher than their constants' names.
 */
#include "SivoNandPartition.h"

extern "C" {

const char *SivoNAND_PartitionName[SIVO_NUM_NAND_PARTITION_NAME] = {
    "Bootstrap",
    "Partition Table",
    "Bootloader",
    "SD Firmware Update Code",
    "System Software",
    "DSP uCode",
    "System ROM Data",
    "Linux Kernel",
    "Linux Root FS",
    "Linux Hibernation Image",
    "Storage1",
    "Storage2",
    "Index for Video Recording",
    "User Settings",
    "Calibration Data",
    "ALL",
};

}
