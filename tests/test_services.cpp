// CRC-32, the service stubs, pin claims and the partition tables, run on the
// real image.
#include <gtest/gtest.h>

#include "fw_fixture.h"
#include "fw_layout.h"
#include "fwimg.h"

namespace {

using board::Board;
using fwtest::FirmwareTest;
using namespace fwlayout;

// ---- CRC-32 ----

TEST_F(FirmwareTest, Crc32CheckValue) {
  // The length 9 leaves out the string's terminator. 0xCBF43926 is the published CRC-32 check
  // value for these nine digits.
  EXPECT_EQ(call("SivoUtility_Crc32", {b().putString("123456789"), 9}), 0xCBF43926u);
}

TEST_F(FirmwareTest, Crc32OfNothingIsZeroAndReadsNothing) {
  EXPECT_EQ(call("SivoUtility_Crc32", {0, 0}), 0u) << "a null buffer of size 0 is never read";
}

TEST_F(FirmwareTest, Crc32AgreesWithHostOnRandomBuffers) {
  // One snapshot is taken before the loop and restored for each size, so no size inherits memory
  // changed by the one before it.
  b().snapshot();
  for (size_t size : {1u, 3u, 255u, 256u, 1000u, 4097u, 65536u}) {
    b().restore();
    b().resetScratch();
    const std::vector<uint8_t> data = fwtest::randomBytes(size, static_cast<uint32_t>(1234 + size));
    // The block is aligned to 4, so adding 1 gives an address of the form 4k + 1. The extra byte
    // in the request keeps the shifted buffer inside its allocation.
    const uint32_t addr = b().alloc(size + 1, 4) + 1;  // deliberately unaligned
    b().writeBytes(addr, data.data(), size);
    EXPECT_EQ(call("SivoUtility_Crc32", {addr, static_cast<uint32_t>(size)}),
              fwimg::crc32(data.data(), size))
        << "size " << size;
  }
}

TEST_F(FirmwareTest, Crc32TableIsTheReflectedStandardTable) {
  const uint32_t table = b().sym("_SivoCrc32Table");
  for (uint32_t n = 0; n < 256; ++n) {
    const uint8_t byte = static_cast<uint8_t>(n);
    // The table entry is the CRC register after one byte, before complementing.
    uint32_t crc = n;
    // Eight shifts push the index through the reflected polynomial. For n = 0x80, seven shifts
    // bring the value to 1, and the eighth drops that bit and leaves 0xEDB88320.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) ? 0xEDB88320u : 0);
    ASSERT_EQ(b().read32(table + 4 * n), crc) << "entry " << n << " byte " << int{byte};
  }
}

TEST_F(FirmwareTest, KernelStubsDoNothing) {
  EXPECT_EQ(call("SivoKAL_SemTake", {0, 0xffffffffu}), 0u);
  EXPECT_EQ(call("SivoKAL_SemGive", {0}), 0u);
  const uint32_t sem = b().sym("_SivoNewlibSemaphore");
  call("__malloc_lock", {0});
  call("__malloc_unlock", {0});
  // The semaphore is read as eight words after both the lock and the unlock call, and each word
  // must be zero.
  for (uint32_t i = 0; i < 32; i += 4) EXPECT_EQ(b().read32(sem + i), 0u) << "semaphore untouched";
}

// ---- pin claims ----


struct PinCase {
  const char* name;
  // The low 12 bits are the pin number and the bits above are the function. 0x2036 is pin 54 with
  // function 2, which is group 54 / 32 = 1 and bit 54 % 32 = 22.
  uint32_t id;
  uint32_t group, bit, function;  // what the claim must set
};

void PrintTo(const PinCase& c, std::ostream* os) { *os << c.name; }

class PinClaim : public FirmwareTest, public ::testing::WithParamInterface<PinCase> {
 protected:
  uint32_t plane(uint32_t group, int which) { return reg(iomuxPlane(group, which)); }
  uint32_t reg(uint32_t addr) { return b().readRegister(addr); }
  void setReg(uint32_t addr, uint32_t v) { b().writeRegister(addr, v); }
  // Every plane and mask bit set except a pattern, so a claim's single-bit
  // change stands out against neighbours it must keep.
  void preset() {
    for (uint32_t g = 0; g < 4; ++g) {
      setReg(gpioReg(g, Gpio::kPinMask), 0xffffffffu);
      // The two patterns are complements, so each bit position starts as either 0,1,0 or 1,0,1
      // over planes 0 to 2. Bit 7 starts as 0,1,0; function 1 must turn it into 1,0,0, so a claim
      // has to both set and clear.
      for (int p = 0; p < 3; ++p) setReg(iomuxPlane(g, p), p == 1 ? 0xa5a5a5a5u : 0x5a5a5a5au);
    }
  }
};

TEST_P(PinClaim, SetsOneBitPositionOnly) {
  const PinCase& c = GetParam();
  preset();
  // Logging starts after the preset, so the log describes the claim alone.
  b().setMmioLogging(true);
  EXPECT_EQ(call("SivoRTSL_GpioConfigAltFunc", {c.id}), 0u);

  for (uint32_t g = 0; g < 4; ++g) {
    // For group 1, bit 7 this is 0xffffff7f; for the other groups it covers the whole register.
    const uint32_t other = g == c.group ? ~(1u << c.bit) : 0xffffffffu;
    for (int p = 0; p < 3; ++p) {
      const uint32_t preset_plane = p == 1 ? 0xa5a5a5a5u : 0x5a5a5a5au;
      EXPECT_EQ(plane(g, p) & other, preset_plane & other) << "group " << g << " plane " << p;
      if (g == c.group) {
        // Bit p of the function number belongs in plane p. Function 2 therefore gives 0, 1, 0.
        EXPECT_EQ((plane(g, p) >> c.bit) & 1u, (c.function >> p) & 1u) << "plane " << p;
      }
    }
    // The preset mask is all ones, so the expected value equals the neighbour mask: the claimed
    // bit is cleared and nothing else changes.
    EXPECT_EQ(reg(gpioReg(g, Gpio::kPinMask)), other) << "mask of group " << g;
  }

  // One commit pulse: RegCtrl bit 0 set, then cleared, after the plane writes.
  std::vector<uint32_t> ctrl_writes;
  for (const auto& a : b().mmioLog())
    if (a.write && a.addr == kIomuxCommit) ctrl_writes.push_back(a.value & 1u);
  EXPECT_EQ(ctrl_writes, (std::vector<uint32_t>{1u, 0u}));
}

INSTANTIATE_TEST_SUITE_P(Table, PinClaim, ::testing::Values(
    PinCase{"Uart0Rx", 0x1027, 1, 7, 1},
    PinCase{"Uart0Tx", 0x1028, 1, 8, 1},
    PinCase{"NandWp", 0x2036, 1, 22, 2},
    PinCase{"LastPin", 0x1071, 3, 17, 1},
    PinCase{"PlainGpioClearsAllPlanes", 39, 1, 7, 0},
    PinCase{"FunctionSevenSetsAllPlanes", 0x7000 | 5, 0, 5, 7},
    PinCase{"FunctionNineActsAsOne", 0x9000 | 33, 1, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PinClaim, RefusedPinWritesNothing) {
  b().setMmioLogging(true);
  // Pin 113 (0x71) is the last one accepted, so 114 (0x72) is refused with or without a function
  // in the upper bits.
  for (uint32_t id : {114u, 0x1072u, 0x0fffu, 0xffffu}) {
    EXPECT_EQ(call("SivoRTSL_GpioConfigAltFunc", {id}), static_cast<uint32_t>(-1)) << id;
  }
  for (const auto& a : b().mmioLog()) EXPECT_FALSE(a.write) << std::hex << a.addr;
}

TEST_F(PinClaim, ClaimingTwiceEqualsClaimingOnce) {
  preset();
  call("SivoRTSL_GpioConfigAltFunc", {0x2036});
  // Function 2 has only bit 1 set, so plane 1 is the plane in which this claim leaves a one.
  const uint32_t mid = plane(1, 1), mask = reg(gpioReg(1, Gpio::kPinMask));
  call("SivoRTSL_GpioConfigAltFunc", {0x2036});
  EXPECT_EQ(plane(1, 1), mid);
  EXPECT_EQ(reg(gpioReg(1, Gpio::kPinMask)), mask);
}

TEST_F(PinClaim, GroupFunctionWritesThePlanesWhole) {
  // The function takes the address of three words in board memory, one for each plane in order.
  const uint32_t funcs = b().alloc(12, 4);
  b().write32(funcs, 0x11111111u);
  b().write32(funcs + 4, 0x22222222u);
  b().write32(funcs + 8, 0x44444444u);
  b().setMmioLogging(true);
  EXPECT_EQ(call("SivoCSL_GpioSetPinGrpFunc", {2, funcs}), 0u);
  std::vector<std::pair<uint32_t, uint32_t>> writes;
  for (const auto& a : b().mmioLog())
    if (a.write) writes.emplace_back(a.addr, a.value);
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {iomuxPlane(2, 0), 0x11111111u}, {iomuxPlane(2, 1), 0x22222222u}, {iomuxPlane(2, 2), 0x44444444u},
      {kIomuxCommit, 1u}, {kIomuxCommit, 0u}};
  // The whole sequence is compared. An extra write, or a commit before the last plane, fails the
  // test.
  EXPECT_EQ(writes, expected);
}

// ---- partitions ----

TEST_F(FirmwareTest, PartitionNamesAndSizes) {
  const char* names[] = {"Bootstrap", "Partition Table", "Bootloader", "SD Firmware Update Code",
                         "System Software", "DSP uCode", "System ROM Data", "Linux Kernel",
                         "Linux Root FS", "Linux Hibernation Image", "Storage1", "Storage2",
                         "Index for Video Recording", "User Settings", "Calibration Data", "ALL"};
  // The list has 15 entries against 16 names, because "ALL" has no size. Storage1 and Storage2 are
  // recorded as 0.
  const int32_t sizes[] = {0x800, 0x40000, 0x40000, 0x200000, 0x2000000, 0x500000, 0x3000000,
                           0xa00000, 0x3c00000, 0x1e00000, 0, 0, 0xc00000, 0x40000, 0x100000};
  const uint32_t name_table = b().sym("SivoNAND_PartitionName");
  for (uint32_t id = 0; id < 16; ++id) {
    const uint32_t p = b().read32(name_table + 4 * id);
    std::string s;
    // The table holds pointers, so each string is read at its board address. The limit of 64
    // characters ends the loop if a terminator is lost.
    for (uint32_t a = p; b().ram()[a] != 0 && s.size() < 64; ++a) s.push_back(static_cast<char>(b().ram()[a]));
    EXPECT_EQ(s, names[id]) << "id " << id;
    // Together with its terminator a name must fit in 32 bytes.
    EXPECT_LE(s.size(), 31u);
  }
  const uint32_t size_table = b().sym("SivoFW_PartitionSize");
  for (uint32_t id = 0; id < 15; ++id)
    EXPECT_EQ(static_cast<int32_t>(b().read32(size_table + 4 * id)), sizes[id]) << "id " << id;
}

}  // namespace
