/*
 * Address look-ups from the compiled-in memory map: the fixed register
 * windows of the chip, then the program's own rows. RAM is in no row and
 * translates to itself.
 */
#include "SivoMmu.h"

#define MMU_NUM_MMIO_REGION     5

#define SCTLR_MMU_ENABLE        (1U << 0)
#define SCTLR_DCACHE_ENABLE     (1U << 2)

/* Outer-cacheable: Cached with TEX bit 2 clear, or TEX above 4. */
#define MMU_ATTR_CACHED_TEX2_MASK   0x4008U
#define MMU_ATTR_CACHED             0x0008U
#define MMU_ATTR_TEX_MASK           0x7000U
#define MMU_ATTR_TEX_4              0x4000U

extern "C" {

/* Device windows: strongly ordered, never executable, never cacheable. A
 * table in initialised data, not in the read-only code region; nothing here
 * writes it. */
extern SIVO_MMU_MAP_INFO_s MMU_MmioMap[MMU_NUM_MMIO_REGION];
SIVO_MMU_MAP_INFO_s MMU_MmioMap[MMU_NUM_MMIO_REGION] = {
    {0xe0000000U, 0xe0000000U, 0x08000000U, {0x611U}},
    {0xe8000000U, 0xe8000000U, 0x01000000U, {0x611U}},
    {0xec000000U, 0xec000000U, 0x01000000U, {0x611U}},
    {0xef000000U, 0xdffe0000U, 0x00020000U, {0x613U}},
    {0xf0000000U, 0xf0000000U, 0x00100000U, {0x611U}},
};

} /* extern "C" */

namespace {

bool MMU_RowContains(const SIVO_MMU_MAP_INFO_s *pRow, UINT32 VirtAddr)
{
    /* Written as a distance so a row ending at the top of the address space works. */
    return VirtAddr >= pRow->VirtAddr && VirtAddr - pRow->VirtAddr < pRow->Size;
}

bool MMU_IsOuterCacheable(const SIVO_MMU_MAP_INFO_s *pRow)
{
    const UINT32 Attr = pRow->Attr.Data;
    return (Attr & MMU_ATTR_CACHED_TEX2_MASK) == MMU_ATTR_CACHED ||
           (Attr & MMU_ATTR_TEX_MASK) > MMU_ATTR_TEX_4;
}

int MMU_NumUserRows(void)
{
    if (SivoMmuUserCtrl.pMemMapInfo == nullptr || SivoMmuUserCtrl.MemMapNumRegion <= 0)
        return 0;
    return SivoMmuUserCtrl.MemMapNumRegion;
}

UINT32 MMU_ReadSysCtrl(void)
{
    UINT32 Value;
    __asm__ volatile("mrc p15, 0, %0, c1, c0, 0" : "=r"(Value));
    return Value;
}

} /* namespace */

extern "C" {

UINT32 SivoRTSL_MmuVirtToPhys(UINT32 VirtAddr)
{
    for (int i = 0; i < MMU_NUM_MMIO_REGION; ++i) {
        if (MMU_RowContains(&MMU_MmioMap[i], VirtAddr))
            return VirtAddr - MMU_MmioMap[i].VirtAddr + MMU_MmioMap[i].PhysAddr;
    }

    const int NumUserRows = MMU_NumUserRows();
    for (int i = 0; i < NumUserRows; ++i) {
        const SIVO_MMU_MAP_INFO_s *pRow = &SivoMmuUserCtrl.pMemMapInfo[i];
        if (MMU_RowContains(pRow, VirtAddr))
            return VirtAddr - pRow->VirtAddr + pRow->PhysAddr;
    }

    return VirtAddr;
}

/*
 * Nothing is cacheable unless both the MMU and the data cache are on. A row
 * that holds the address but is not cacheable does not end the search.
 */
int SivoRTSL_MmuIsL2Cacheable(UINT32 VirtAddr)
{
    const UINT32 SysCtrl = MMU_ReadSysCtrl();
    if ((SysCtrl & SCTLR_MMU_ENABLE) == 0U || (SysCtrl & SCTLR_DCACHE_ENABLE) == 0U)
        return -1;

    for (int i = 0; i < MMU_NUM_MMIO_REGION; ++i) {
        if (MMU_RowContains(&MMU_MmioMap[i], VirtAddr) && MMU_IsOuterCacheable(&MMU_MmioMap[i]))
            return 0;
    }

    const int NumUserRows = MMU_NumUserRows();
    for (int i = 0; i < NumUserRows; ++i) {
        const SIVO_MMU_MAP_INFO_s *pRow = &SivoMmuUserCtrl.pMemMapInfo[i];
        if (MMU_RowContains(pRow, VirtAddr) && MMU_IsOuterCacheable(pRow))
            return 0;
    }

    return -1;
}

} /* extern "C" */
