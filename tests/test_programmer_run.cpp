// Whole runs of the utility with the carried set as built, a second run on
// the flash a first run left, and runs carrying no image or a few: the
// console byte for byte, the result record, and the flash as the chip's cells
// hold it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "prog_suite.h"

namespace {

using namespace progtest;

// Drops every slot of the carried set but the kept ones.
void keepOnly(ProgBoard& pb, const std::vector<std::string>& kept) {
  for (const Slot& s : kSlots) {
    bool keep = false;
    for (const auto& k : kept) keep = keep || k == s.name;
    if (!keep) pb.drop(s.name);
  }
}

TEST_F(ProgRun, CarriedSetOnBlankChip) {
  const std::vector<ExpectedImage> set = carriedSet();
  ASSERT_FALSE(set.empty());
  ASSERT_TRUE(runToEnd());

  const std::string rule(64, '-');
  EXPECT_EQ(pb.console().rfind("\x1b[4l\r\n\r\n" + rule + "\r\n NAND Flash Programming Utility\r\n", 0), 0u)
      << escaped(pb.console(), 0, 200);
  expectBlankChipRun(set);
}

// A second run on a used board finds its bad block table and a valid
// partition table: nothing is scanned or sanitised, and it ends the same.
TEST_F(ProgRun, SecondRunOnTheFlashTheFirstLeft) {
  const std::vector<ExpectedImage> set = carriedSet();
  ASSERT_TRUE(runToEnd());
  const SIVO_FWPROG_RESULT_s first = pb.result();

  pb.powerCycle();
  ASSERT_TRUE(runToEnd());
  expectTranscript(set, /*blank_chip=*/false);
  EXPECT_EQ(std::memcmp(&pb.result(), &first, sizeof first), 0);
  expectFlash(set);
}

TEST_F(ProgRun, NoImageCarried) {
  pb.dropAll();
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(pb.afterBanner(), kScanBlank + kReportHeading + kSuccess + kClosing);
  expectRecord({});
  for (int id = 0; id < 10; ++id) expectRangeErased(pb.chip(), partitionName(id), kBlankLayout[id]);
}

// Subsets of the standard set: the table is rebuilt by whichever image is
// written first, and only the system software brings the hibernation erase.
struct Subset {
  const char* name;
  std::vector<std::string> kept;
};
void PrintTo(const Subset& p, std::ostream* os) { *os << p.name; }

class ProgSubset : public ProgRun, public ::testing::WithParamInterface<Subset> {};

TEST_P(ProgSubset, OnlyTheCarriedImagesAreProgrammed) {
  keepOnly(pb, GetParam().kept);
  const std::vector<ExpectedImage> set = carriedSet();
  ASSERT_EQ(set.size(), GetParam().kept.size()) << "sample set lacks an image of this subset";
  ASSERT_TRUE(runToEnd());
  expectBlankChipRun(set);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgSubset,
    ::testing::Values(Subset{"BootstrapOnly", {"bst"}},
                      Subset{"NoBootstrapTableRebuiltByBootloader", {"bld", "dsp"}},
                      Subset{"SystemSoftwareFirstErasesHibernation", {"sys", "rom"}},
                      Subset{"RomBeforeDspInTableYetDspProgrammedFirst", {"rom", "dsp"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

using namespace progtest;

// A hibernation image left by the system in use is erased, and its table
// entry emptied, only when the system software or a kernel is programmed.
struct Hibernation {
  const char* name;
  std::vector<std::string> kept;
  bool erased;
};
void PrintTo(const Hibernation& p, std::ostream* os) { *os << p.name; }

class ProgHibernation : public ProgRun, public ::testing::WithParamInterface<Hibernation> {};

TEST_P(ProgHibernation, StoredImageErasedOnlyAfterSystemOrKernel) {
  const Range hib = kBlankLayout[9];
  std::vector<uint8_t> page(G::kPageBytes, 0xff);
  for (uint32_t i = 0; i < G::kMain; ++i) page[i] = static_cast<uint8_t>(i * 7);
  for (uint32_t block : {hib.start, hib.start + 100, hib.start + hib.count - 1}) pb.chip().writeRaw(block, 0, page.data());
  keepOnly(pb, GetParam().kept);
  const std::vector<ExpectedImage> set = carriedSet();

  ASSERT_TRUE(runToEnd());
  expectTranscript(set, /*blank_chip=*/true);
  for (uint32_t block : {hib.start, hib.start + 100, hib.start + hib.count - 1})
    EXPECT_EQ(erased(pb.chip(), block), GetParam().erased) << "block " << block;
}

INSTANTIATE_TEST_SUITE_P(Table, ProgHibernation,
                         ::testing::Values(Hibernation{"SystemSoftware", {"sys"}, true},
                                           Hibernation{"EveryOtherStandardImage", {"bst", "bld", "pba", "dsp", "rom"}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
