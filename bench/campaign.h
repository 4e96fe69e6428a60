// The fault campaign: seeded runs of the utility on a faulted board, each
// checked from what the host can see afterwards (the console, the result
// record, the NAND cells and the chip model's log and violations).
//
// A seed decides everything: how the chip starts (blank, left by an earlier
// run of the utility, or holding garbage), the carried images (which ones,
// their sizes, damaged headers and ImgLen values, kernels around the last
// length that leaves the device tree its block), factory-bad blocks, program
// and erase failures, programs that store other data as a valid codeword,
// and bit flips. The images are built on the host and placed in RAM above
// the utility, and the utility's image table is pointed at them, so one
// firmware build serves every seed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "nand_faults.h"

namespace campaign {

enum class Start { kBlank, kUsed, kGarbage };

// What is wrong with a carried image's header, if anything.
enum class Damage {
  kNone,
  kMagic,          // wrong magic
  kVersion,        // version word 0
  kDate,           // date word 0
  kCrc,            // one bit of the stored CRC-32 flipped
  kLenShort,       // ImgLen below the payload (the CRC then covers other bytes)
  kLenPastRegion,  // ImgLen a little past the image's region
  kLenHuge,        // ImgLen far beyond RAM
  kOversize,       // a whole, valid image longer than its partition
};
const char* damageName(Damage d);

// Device-tree variants: a tree the utility must find, or one it must not.
enum class Tree { kValid, kVersion16, kBadMagic };

struct ImagePlan {
  int slot = 0;          // index into bench::kImageSlots
  uint32_t size = 0;     // payload bytes
  uint64_t seed = 0;     // payload content
  Damage damage = Damage::kNone;
  uint32_t damageArg = 0;
  Tree tree = Tree::kValid;  // device tree only
};

// The chip's faults, as the board's fault list records them. An Alter is a
// program of the page that stores main byte `offset` with one bit inverted
// and the parity to match: it reads back clean, as other data.
using PageFault = board::NandFaultList::PageFault;
using Flip = board::NandFaultList::Flip;
using Alter = board::NandFaultList::Alter;

struct Scenario {
  uint64_t seed = 0;
  Start start = Start::kBlank;
  std::vector<ImagePlan> previous;  // the earlier run's images (Start::kUsed)
  uint64_t previousBudget = 0;      // the earlier run cut short after so many instructions (0: whole)
  // The earlier run's own faults (Start::kUsed): blocks it failed, marked or
  // not, which this run's chip no longer fails.
  std::vector<PageFault> previousFailProgram;
  std::vector<uint32_t> previousFailErase;
  // Programs of the earlier run that stored another codeword: a table
  // copy's page 0 with one block's field off, which stays if the copy's
  // marker program failed too.
  std::vector<Alter> previousAlters;
  std::vector<ImagePlan> images;
  uint64_t garbageSeed = 0;         // Start::kGarbage
  std::vector<uint32_t> factoryBad;
  std::vector<PageFault> failProgram;
  std::vector<uint32_t> failErase;
  std::vector<Flip> flips;
  std::vector<Alter> alters;
};

// Draws that joined the generator after seeds were fixed in tests: a seed
// drawn without one comes out as it did before the draw joined (each draw
// has a random stream of its own and comes after the others).
struct Draws {
  // The earlier run's table copy stores a factory-bad block's field late.
  bool earlierCopyMisstatesFactoryBad = true;
};

Scenario generate(uint64_t seed, const Draws& draws = {});
std::string describe(const Scenario& s);

enum class Kind {
  kNotFinished,       // exception, unmapped access, budget, or no valid result record
  kViolation,         // the board model refused something, or a factory-bad block was touched
  kSilentCorruption,  // reported a success, but the flash or the table says otherwise
  kLostFactoryMark,   // a factory-bad block lost its marker or its place in a table copy
  kReport,            // the console and the result record disagree, or a reason is missing
  kWrongOutcome,      // a partition ended otherwise than its image and faults allow
  kTable,             // a bad block table copy differs from the blocks' marks
  kRecords,           // the partition table or meta record is missing or wrong
};
const char* kindName(Kind k);

struct Finding {
  Kind kind;
  std::string text;
};

struct Outcome {
  bool finished = false;
  int exitStatus = 2;  // as boardsim would exit: 0 success, 1 a partition failed, 2 not finished
  std::vector<Finding> findings;
  std::string console;
  std::string stop;  // how the run ended
  std::vector<std::string> violations;  // the board model's, as it recorded them
  bool has(Kind k) const {
    for (const auto& f : findings)
      if (f.kind == k) return true;
    return false;
  }
  std::string findingsText() const;
};

struct Options {
  std::string elf;  // the utility's ELF file (its loadable segments and symbols)
  uint64_t budget = 3'000'000'000ull;
  // Called between the run and the checks (the checker's own tests spoil
  // what the run left, to see that the checker notices).
  std::function<void(board::Board&)> afterRun;
};

Outcome run(const Scenario& s, const Options& opt);

}  // namespace campaign
