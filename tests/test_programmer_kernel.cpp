// A Linux kernel and its device tree: the tree in the last block of the
// kernel's partition, the kernel before it, the reserve for the tree, and a
// tree that does not reach the flash.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "prog_suite.h"

namespace {

using namespace progtest;

constexpr uint32_t kBlockBytes = G::kMain * G::kPagesPerBlock;
constexpr Range kKernel = kBlankLayout[7];
constexpr uint32_t kTreeBlock = kKernel.start + kKernel.count - 1;

const std::string kDtbFound = "\r\nDTB found in firmware!";
const std::string kDtbProgram = "\r\nProgram DTB to the last block of Linux partition!\r\n";
const std::string kReserve = "Please reserve 1 block for Linux DTB! Linux Kernel";

class ProgKernel : public ProgRun {
 protected:
  void SetUp() override {
    ProgRun::SetUp();
    pb.dropAll();
  }
};

// Whether a carried tree counts as one: its magic, and a version above 16.
struct Tree {
  const char* name;
  bool carried;
  uint32_t magic, version;
  bool found;
};
void PrintTo(const Tree& p, std::ostream* os) { *os << p.name; }

class ProgKernelTree : public ProgKernel, public ::testing::WithParamInterface<Tree> {};

TEST_P(ProgKernelTree, KernelProgrammedTreeInLastBlockWhenFound) {
  const Tree& p = GetParam();
  pb.carry("lnx", makeImage(300000, 21, 0x00208000));
  if (p.carried) pb.carry("dtb", makeDtb(3000, p.version, p.magic));
  const std::vector<ExpectedImage> set = carriedSet();
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].dtb_written.has_value(), p.found) << "the suite's own reading of the tree";

  ASSERT_TRUE(runToEnd());
  expectBlankChipRun(set);
}

INSTANTIATE_TEST_SUITE_P(Table, ProgKernelTree,
                         ::testing::Values(Tree{"Version17Found", true, 0xd00dfeed, 17, true},
                                           Tree{"Version16NotFound", true, 0xd00dfeed, 16, false},
                                           Tree{"WrongMagicNotFound", true, 0xd00dfeee, 17, false},
                                           Tree{"NoTreeCarried", false, 0, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A kernel that would leave no block for the tree is refused with -2 before
// anything is written, whether or not a tree is carried.
TEST_F(ProgKernel, OneByteOverTheReserveRefused) {
  pb.carry("lnx", makeImage((kKernel.count - 1) * kBlockBytes + 1, 22));
  pb.carry("dtb", makeDtb(2000, 17));
  std::vector<ExpectedImage> set = carriedSet();
  set[0].rejection = kCrcOk + kReserve;
  set[0].code = 2;
  set[0].dtb_lines.clear();
  set[0].dtb_written.reset();

  ASSERT_TRUE(runToEnd());
  expectBlankChipRun(set);
}

// The largest kernel that leaves the tree its block.
TEST_F(ProgKernel, ExactlyTheReserveProgrammed) {
  pb.carry("lnx", makeImage((kKernel.count - 1) * kBlockBytes, 23));
  pb.carry("dtb", makeDtb(2000, 17));
  const std::vector<ExpectedImage> set = carriedSet();

  ASSERT_TRUE(runToEnd());
  expectBlankChipRun(set);
}

// A tree that does not reach the flash leaves the kernel unbootable: the
// kernel is still written, recorded and followed by the hibernation erase,
// but the partition fails.
TEST_F(ProgKernel, TreeWriteFailsKernelStillWrittenPartitionFails) {
  pb.carry("lnx", makeImage(200000, 24));
  pb.carry("dtb", makeDtb(2500, 17));
  pb.fault("--fail-erase", std::to_string(kTreeBlock));
  std::vector<ExpectedImage> set = carriedSet();
  set[0].code = 1;
  set[0].dtb_written.reset();  // checked below: the kernel stops short of the tree's block

  ASSERT_TRUE(runToEnd());
  EXPECT_TRUE(consoleInOrder({programLine(7), kCrcOk, kDtbFound, kDtbProgram, format("\r\nerase failed. <block %u>", kTreeBlock),
                 "\rprogress: 100", kHibernationErase, kFailed, reportLine(7, false), kFail}));
  expectRecord(set);
  const std::vector<uint8_t> kernel = pb.carried("lnx");
  expectImageInRange(pb.chip(), "kernel", kernel, Range{kKernel.start, kKernel.count - 1});
  expectBbt({{kTreeBlock, 2}});
  const SIVO_NAND_PART_TABLE_s t = fwtest::decodePartTable(pb.chip(), *tableBlock(pb.chip()));
  EXPECT_TRUE(t.Part[7] == entryFor(headerOf(kernel))) << describe(t.Part[7]);
}

// A tree that cannot be written whole from where it is carried into its one
// block is not written at all (nothing past its region is read); the kernel
// is, and its partition fails.
struct LongTree {
  const char* name;
  size_t tree_bytes;      // carried
  int32_t claimed_extra;  // ImgLen minus the payload the region holds
};
void PrintTo(const LongTree& p, std::ostream* os) { *os << p.name; }

class ProgKernelLongTree : public ProgKernel, public ::testing::WithParamInterface<LongTree> {};

TEST_P(ProgKernelLongTree, TreeNotWrittenKernelWrittenPartitionFails) {
  pb.carry("lnx", makeImage(200000, 25));
  std::vector<uint8_t> dtb = makeDtb(GetParam().tree_bytes, 17);
  SIVO_IMG_HEADER h = headerOf(dtb);
  h.ImgLen = static_cast<uint32_t>(regionLength(dtb.size()) - 256 + GetParam().claimed_extra);
  putHeader(&dtb, h);
  pb.carry("dtb", dtb);
  std::vector<ExpectedImage> set = carriedSet();
  set[0].code = 1;

  ASSERT_TRUE(runToEnd());
  EXPECT_TRUE(consoleInOrder({programLine(7), kCrcOk, kDtbFound, "\r\ninvalid image length!", "\rprogress: 100",
                 kHibernationErase, kFailed, reportLine(7, false), kFail}));
  EXPECT_EQ(pb.console().find(kDtbProgram), std::string::npos);
  expectRecord(set);
  EXPECT_TRUE(erased(pb.chip(), kTreeBlock)) << "the tree's block stays empty";
  expectImageInRange(pb.chip(), "kernel", pb.carried("lnx"), Range{kKernel.start, kKernel.count - 1});
}

INSTANTIATE_TEST_SUITE_P(Table, ProgKernelLongTree,
                         ::testing::Values(LongTree{"OneBytePastItsRegion", 2500, 1},
                                           LongTree{"OneByteOverABlock", kBlockBytes + 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A board whose kernel partition has no blocks: refused by the reserve test,
// which must not divide by the block count (the library's division by zero
// would decide the outcome).
TEST_F(ProgKernel, PartitionWithoutBlocksRefused) {
  int divisions_by_zero = 0;
  const uint32_t div0 = pb.b().sym("__aeabi_idiv0") & ~1u;  // a Thumb routine
  uc_hook hook;
  ASSERT_EQ(uc_hook_add(pb.b().uc(), &hook, UC_HOOK_CODE,
                        reinterpret_cast<void*>(+[](uc_engine*, uint64_t, uint32_t, void* n) { ++*static_cast<int*>(n); }),
                        &divisions_by_zero, div0, div0),
            UC_ERR_OK);
  const uint32_t sizes = pb.b().sym("SivoFW_PartitionSize");
  pb.b().write32(sizes + 4 * 7, 0);
  pb.carry("lnx", makeImage(0, 26));
  std::vector<ExpectedImage> set = carriedSet();
  set[0].rejection = kCrcOk + kReserve;
  set[0].code = 2;
  set[0].dtb_lines.clear();

  ASSERT_TRUE(runToEnd());
  expectTranscript(set, /*blank_chip=*/true);
  expectRecord(set);
  EXPECT_EQ(divisions_by_zero, 0);
}

}  // namespace
