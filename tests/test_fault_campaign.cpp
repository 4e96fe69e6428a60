// The fault campaign's seeds that every test run repeats, and a few fresh
// ones. Each seed is a whole run of the utility on a faulted board (see
// bench/campaign.h); the checker's findings are the failures. The same
// seeds run by the thousand with bench/faults.sh.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "campaign.h"

namespace {

struct SeedCase {
  const char* name;
  uint64_t seed;
  const char* why;
};

// Seeds whose scenario reaches a corner that once went wrong or is easy to
// get wrong; the generator's description of each is in the failure message.
const SeedCase kSeeds[] = {
    {"UsedChipFactoryBadBlock0", 1, "a used chip with block 0 factory-bad: the bootstrap has no block"},
    {"KernelWithUnrecognisedTree", 2, "a kernel whose device tree is version 16: all 80 blocks are the kernel's"},
    {"GarbageChipCrcDamage", 4, "a chip holding garbage, an image with a damaged CRC"},
    {"TableBlockFlips", 5, "uncorrectable flips on the partition table's page and program failures in it"},
    {"OversizeBootstrap", 7, "a bootstrap image longer than 2 KiB"},
};

class CampaignRun : public ::testing::Test {
 protected:
  void TearDown() override {
    // The checker reports the board model's violations as findings too; here
    // they are named on their own, as in every suite.
    EXPECT_TRUE(outcome_.violations.empty()) << outcome_.violations.size() << " violations, the first: "
                                             << (outcome_.violations.empty() ? "" : outcome_.violations[0]);
  }

  void runSeed(uint64_t seed) {
    const campaign::Scenario s = campaign::generate(seed);
    outcome_ = campaign::run(s, campaign::Options{FWPROG_ELF});
    EXPECT_TRUE(outcome_.findings.empty())
        << campaign::describe(s) << "\n" << outcome_.findingsText() << "run: " << outcome_.stop
        << "\n--- console ---\n" << outcome_.console;
  }

  campaign::Outcome outcome_;
};

class FaultCampaign : public CampaignRun, public ::testing::WithParamInterface<SeedCase> {};

TEST_P(FaultCampaign, EndsSafely) {
  SCOPED_TRACE(GetParam().why);
  runSeed(GetParam().seed);
}

INSTANTIATE_TEST_SUITE_P(Seeds, FaultCampaign, ::testing::ValuesIn(kSeeds),
                         [](const auto& info) { return std::string(info.param.name); });

// Three seeds never tried before; a failing one is named in the message and
// runs again with "build/bin/fwfaults --verbose SEED 1". FWPROG_CAMPAIGN_SEED
// picks the first of them instead.
class FaultCampaignFresh : public CampaignRun {};

TEST_F(FaultCampaignFresh, ThreeSeedsEndSafely) {
  uint64_t seed = std::random_device{}();
  seed = (seed << 32) ^ std::random_device{}();
  if (const char* fixed = std::getenv("FWPROG_CAMPAIGN_SEED")) seed = std::strtoull(fixed, nullptr, 0);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("seed " + std::to_string(seed + i));
    runSeed(seed + i);
    if (HasFailure()) break;
  }
}

}  // namespace
