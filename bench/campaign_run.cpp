// A scenario's run: the chip prepared as the seed says, the utility run
// on it, and the checker's verdict.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "campaign.h"
#include "campaign_internal.h"
#include "flash_records.h"

namespace campaign {

using namespace internal;

// The switch has no default, so a compiler that warns on unhandled enumerators can point out a new
// Kind; a value outside the enum falls through to "?".
const char* kindName(Kind k) {
  switch (k) {
    case Kind::kNotFinished: return "not finished";
    case Kind::kViolation: return "violation";
    case Kind::kSilentCorruption: return "silent corruption";
    case Kind::kLostFactoryMark: return "lost factory mark";
    case Kind::kReport: return "report";
    case Kind::kWrongOutcome: return "wrong outcome";
    case Kind::kTable: return "bad block table";
    case Kind::kRecords: return "partition records";
  }
  return "?";
}

// One line per finding, each ended by a newline, in the order they were added; empty when there
// are no findings.
std::string Outcome::findingsText() const {
  std::string s;
  for (const auto& f : findings) s += std::string(kindName(f.kind)) + ": " + f.text + "\n";
  return s;
}

namespace {

// A utility that can't be loaded ends the whole process, so callers get a loaded board and need no
// null check.
std::unique_ptr<Board> newBoard(const Options& opt) {
  auto b = std::make_unique<Board>();
  std::string err;
  if (!b->loadImage(opt.elf, &err)) {
    std::fprintf(stderr, "campaign: %s\n", err.c_str());
    std::abort();
  }
  return b;
}

}  // namespace

Outcome run(const Scenario& s, const Options& opt) {
  Outcome out;
  auto b = newBoard(opt);
  NandChip& chip = b->nandChip();

  if (s.start == Start::kGarbage) writeGarbage(chip, s.garbageSeed);
  EarlierRun earlier_run;
  if (s.start == Start::kUsed) {
    // The same utility ran on this chip before, with other images.
    auto earlier = newBoard(opt);
    NandChip& before = earlier->nandChip();
    for (uint32_t blk : s.factoryBad) before.markFactoryBad(blk);
    placeAll(*earlier, s.previous);
    for (const PageFault& f : s.previousFailProgram) before.failProgram(f.block, f.page);
    for (uint32_t blk : s.previousFailErase) before.failErase(blk);
    for (const Alter& a : s.previousAlters) before.alterProgram(a.block, a.page, a.offset);
    // A previousBudget of 0 means the common budget. The result is dropped: only the violations,
    // the log and the flash outlive this board, which is destroyed at the end of the block.
    earlier->runImage(s.previousBudget ? s.previousBudget : opt.budget);
    earlier_run.violations = earlier->violations();
    earlier_run.log = before.log();
    bench::copyFlash(before, chip);
  }
  // Marked once the garbage or the copied flash is in place, so the marks lie on top of it.
  for (uint32_t blk : s.factoryBad) chip.markFactoryBad(blk);
  chip.clearLog();
  const std::vector<Placed> placed = placeAll(*b, s.images);
  // Faults are armed after the chip's preparation, so that writeGarbage's own erases and programs
  // can't run into them.
  for (const PageFault& f : s.failProgram) chip.failProgram(f.block, f.page);
  for (uint32_t blk : s.failErase) chip.failErase(blk);
  for (const Flip& f : s.flips) chip.addFlips(f.block, f.page, f.sector, f.nbits);
  for (const Alter& a : s.alters) chip.alterProgram(a.block, a.page, a.offset);

  // Taken before runImage, since the utility may mark blocks itself and the starting state could
  // not be told afterwards.
  std::vector<int> start_marks(G::kBlocks);
  for (uint32_t blk = 0; blk < G::kBlocks; ++blk) start_marks[blk] = fwtest::markerState(chip, blk);

  const board::RunResult r = b->runImage(opt.budget);
  // The hook gets the board before the console and violations are read and before check, so
  // whatever it changes there shows in the verdict.
  if (opt.afterRun) opt.afterRun(*b);
  out.stop = r.describe();
  out.console = b->console();
  // Every run of the chip's history is held to the board's rules.
  for (const std::string& v : earlier_run.violations) out.violations.push_back("earlier run: " + v);
  out.violations.insert(out.violations.end(), b->violations().begin(), b->violations().end());
  check(s, *b, placed, std::move(start_marks), earlier_run, r, &out);
  return out;
}

}  // namespace campaign
