// The checker: a run judged from what the host sees afterwards (the
// console, the result record, the NAND cells and the chip model's log and
// violations).
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "SivoFwProg.h"
#include "SivoImgHeader.h"
#include "SivoNandPtb.h"
#include "campaign_internal.h"
#include "flash_records.h"

namespace campaign::internal {

namespace {

// ---------------------------------------------------------------------------
// What the flash holds, from the cells.

using fwtest::pageCells;

// Through the chip model: what a raw read delivers, injected flips included.
std::vector<uint8_t> rawRead(NandChip& chip, uint32_t block, uint32_t page) {
  std::vector<uint8_t> v(G::kPageBytes);
  chip.read(block, page, v.data(), false);
  return v;
}

int readMarkers(NandChip& chip, uint32_t block) {
  uint8_t m[4];
  for (uint32_t p = 0; p < 4; ++p) m[p] = rawRead(chip, block, p)[G::kMain];
  return fwtest::markerStateOf(m);
}

// The cells of a page through the ECC, without the injected flips; nothing
// when a sector cannot be decoded (a program that failed halfway, an erased
// sector).
std::optional<std::vector<uint8_t>> eccDecodedCells(const NandChip& chip, uint32_t block, uint32_t page) {
  std::vector<uint8_t> bytes = pageCells(chip, block, page);
  board::EccOutcome ecc;
  chip.decodeSectors(bytes.data(), &ecc);
  if (ecc.uncorrectable) return std::nullopt;
  return bytes;
}

// How the next bring-up may read the flash: as its cells hold it, with the
// read faults this run saw (the injected flips, which its raw reads of
// markers and patterns see as well as its ECC reads), or a mix of the two:
// the faults of some blocks and not of others, as weak cells may read one
// way on one start-up and the other way on the next. Each may find another
// copy of the bad block table, and each must do.
struct Reading {
  bool everyBlockFaulty = false;        // every block read with this run's faults
  std::vector<uint32_t> faultyBlocks;   // else only these are

  static Reading cells() { return {}; }
  static Reading thisRunsFaults() { return {true, {}}; }
  bool faulty(uint32_t blk) const {
    return everyBlockFaulty || std::find(faultyBlocks.begin(), faultyBlocks.end(), blk) != faultyBlocks.end();
  }
  std::string name() const {
    if (everyBlockFaulty) return "sees this run's read faults";
    if (faultyBlocks.empty()) return "reads the cells as they are";
    std::string blocks;
    for (uint32_t blk : faultyBlocks) blocks += (blocks.empty() ? "" : ", ") + std::to_string(blk);
    return "sees this run's read faults in block" + std::string(faultyBlocks.size() > 1 ? "s " : " ") + blocks +
           " only";
  }
};

// Blocks read through flips by some mix and as cells by the rest: at most
// so many, the mixes being every subset of them.
constexpr size_t kMostMixedBlocks = 4;

// The bad block table's copies in the order the bring-up tries them.
struct TableCopy {
  const char* pattern;
  const char* name;
};
constexpr TableCopy kTableCopies[] = {{"Bbt2", "main copy"}, {"3tbB", "mirror"}};
// Bits by which a raw read of a copy's pattern may differ from the cells
// while the sector still decodes: what the ECC corrects.
constexpr uint32_t kPatternNearBits = 6;

// The code a damaged header must give, 0 when the damage does not decide it.
uint32_t damageCode(Damage d) {
  switch (d) {
    case Damage::kMagic: return 1;
    case Damage::kVersion: return 4;
    case Damage::kDate: return 5;
    case Damage::kCrc:
    case Damage::kLenShort: return 3;
    case Damage::kLenPastRegion:  // refused before the CRC would read past the region
    case Damage::kLenHuge:
    case Damage::kOversize: return 2;
    default: return 0;
  }
}

// ---------------------------------------------------------------------------
// The checker.

class Checker {
 public:
  // start_marks: each block's state by its markers before the run.
  Checker(const Scenario& s, Board& b, const std::vector<Placed>& placed, std::vector<int> start_marks,
          const EarlierRun& earlier, Outcome* out)
      : s_(s), b_(b), chip_(b.nandChip()), placed_(placed), startMarks_(std::move(start_marks)), earlier_(earlier),
        out_(out) {
    for (const PageFault& f : s.failProgram) faulty_.insert(f.block);
    for (const Alter& a : s.alters) faulty_.insert(a.block);
    for (uint32_t blk : s.failErase) faulty_.insert(blk);
    for (const Flip& f : s.flips)
      if (f.nbits > 6) faulty_.insert(f.block);
    for (uint32_t blk : s.factoryBad) faulty_.insert(blk);
    for (const PageFault& f : s.previousFailProgram) earlierFaulty_.insert(f.block);
    for (uint32_t blk : s.previousFailErase) earlierFaulty_.insert(blk);
    for (const Alter& a : s.previousAlters) earlierFaulty_.insert(a.block);
  }

  void check(const board::RunResult& r) {
    checkViolations();
    if (!r.finished()) {
      add(Kind::kNotFinished, r.describe());
      checkFactoryMarks(nullptr, true);
      return;
    }
    result_ = bench::resultRecord(b_);
    if (result_.Magic != SIVO_FWPROG_RESULT_MAGIC) {
      add(Kind::kNotFinished, "result record without its magic");
      return;
    }
    out_->finished = true;
    bool ok = result_.BadBlockInfo == 0;
    for (uint32_t flag : result_.Flag) ok = ok && (flag >> SIVO_FWPROG_FLAG_CODE_SHIFT) == 0;
    out_->exitStatus = ok ? 0 : 1;
    for (const Reading& rd : readings()) nextBringUps_.push_back(loadBbt(rd));
    checkReport();
    const TableWrites writes = tableWrites();
    underEachReading([this](const Bbt& bbt) { checkPartitions(bbt); });
    underBothReadings([this, &writes](const Bbt& bbt) { checkLeftovers(bbt, writes); });
    checkHibernation();
    checkTable();
    underEachReading([this, &writes](const Bbt& bbt) { checkRecords(bbt, writes); });
  }

 private:
  // The bad block table a next bring-up loads under a reading: a copy's
  // (found), else the one it builds from the blocks' markers.
  struct Bbt {
    Reading reading;
    bool found = false;
    std::vector<int> states;  // per block, from the copy
    std::string source;       // the copy or the markers, for the findings
  };

  void add(Kind k, const std::string& text) { out_->findings.push_back({k, text}); }

  // The readings a next bring-up may take: the cells as they are, this
  // run's read faults, and every mix over the blocks whose page-0 pattern
  // the faults read otherwise than the cells hold (where the table search
  // may go one way or the other).
  std::vector<Reading> readings() const {
    std::vector<Reading> list = {Reading::cells(), Reading::thisRunsFaults()};
    const std::vector<uint32_t> mixed = patternReadsOtherwise();
    for (uint32_t subset = 1; subset < (1u << mixed.size()); ++subset) {
      Reading mix;
      for (size_t i = 0; i < mixed.size(); ++i)
        if (subset & (1u << i)) mix.faultyBlocks.push_back(mixed[i]);
      list.push_back(mix);
    }
    return list;
  }

  // Blocks among the top ones (where the search goes) whose page-0 pattern
  // bytes a read with this run's faults delivers otherwise than the cells
  // hold, the highest first (the search meets them first).
  std::vector<uint32_t> patternReadsOtherwise() const {
    std::vector<uint32_t> list;
    for (uint32_t blk = G::kBlocks - 1; blk >= G::kBlocks - 2 * kBbtWindow && list.size() < kMostMixedBlocks; --blk) {
      const std::vector<uint8_t> cells = pageCells(chip_, blk, 0), raw = rawRead(chip_, blk, 0);
      if (!std::equal(&cells[G::kMain + 1], &cells[G::kMain + 5], &raw[G::kMain + 1])) list.push_back(blk);
    }
    return list;
  }

  // A check of what a reader finds, run under each reading of the next
  // bring-up: its findings name the readings that give it and the tables
  // they load.
  template <typename Check>
  void underEachReading(Check check) {
    underReadings(check, nextBringUps_.size(), false);
  }

  // A check of what the writer left, which a reader's table only helps to
  // place: the run's own table is the current one, and a reading that loads
  // an older table (a silent corruption where a reader would go wrong)
  // cannot judge the writer. Only findings that both pure readings, the
  // cells and this run's faults, give count.
  template <typename Check>
  void underBothReadings(Check check) {
    underReadings(check, 2, true);
  }

  template <typename Check>
  void underReadings(Check check, size_t count, bool every_one_only) {
    std::vector<std::vector<Finding>> found(count);
    for (size_t i = 0; i < count; ++i) {
      const size_t before = out_->findings.size();
      check(nextBringUps_[i]);
      found[i].assign(out_->findings.begin() + static_cast<std::ptrdiff_t>(before), out_->findings.end());
      out_->findings.resize(before);
    }
    std::vector<Finding> reported;
    for (size_t i = 0; i < count; ++i) {
      for (const Finding& f : found[i]) {
        if (listed(reported, f)) continue;
        reported.push_back(f);
        std::vector<const Bbt*> giving;
        for (size_t j = 0; j < count; ++j)
          if (listed(found[j], f)) giving.push_back(&nextBringUps_[j]);
        if (every_one_only && giving.size() < count) continue;
        add(f.kind, f.text + " (" + toWhom(giving) + ")");
      }
    }
  }

  // "to a next bring-up that reads ... or sees ..., loading ... or ...".
  static std::string toWhom(const std::vector<const Bbt*>& bbts) {
    std::string readers, sources;
    std::vector<std::string> seen;
    for (const Bbt* bbt : bbts) {
      readers += (readers.empty() ? "" : " or ") + bbt->reading.name();
      if (std::find(seen.begin(), seen.end(), bbt->source) != seen.end()) continue;
      seen.push_back(bbt->source);
      sources += (sources.empty() ? "" : " or ") + bbt->source;
    }
    return "to a next bring-up that " + readers + ", loading " + sources;
  }

  static bool listed(const std::vector<Finding>& list, const Finding& f) {
    return std::any_of(list.begin(), list.end(), [&](const Finding& g) { return g.kind == f.kind && g.text == f.text; });
  }

  const Placed* imageFor(int partition) const {
    for (const Placed& p : placed_)
      if (p.partition == partition && p.name != "dtb") return &p;
    return nullptr;
  }
  const Placed* tree() const {
    for (const Placed& p : placed_)
      if (p.name == "dtb") return &p;
    return nullptr;
  }
  uint32_t code(int partition) const { return result_.Flag[partition] >> SIVO_FWPROG_FLAG_CODE_SHIFT; }
  // Programmed and reported a success.
  bool succeeded(int partition) const { return result_.Flag[partition] != 0 && code(partition) == 0; }

  // The board's rules in every run of the chip's history: the earlier run
  // on a used chip as well as this one.
  void checkViolations() {
    addViolations(earlier_.violations, "earlier run: ");
    addViolations(b_.violations(), "");
    checkFactoryBadTouched(earlier_.log, "earlier run: ");
    checkFactoryBadTouched(chip_.log(), "");
  }

  // One finding for each violation text, with the times the run repeated it
  // (a block's every page programmed would otherwise fill the report).
  void addViolations(const std::vector<std::string>& violations, const std::string& run) {
    std::vector<std::pair<std::string, size_t>> counted;
    for (const auto& v : violations) {
      auto it = std::find_if(counted.begin(), counted.end(), [&](const auto& c) { return c.first == v; });
      if (it == counted.end()) counted.push_back({v, 1});
      else ++it->second;
    }
    for (const auto& [text, times] : counted)
      add(Kind::kViolation, run + text + (times > 1 ? " (" + std::to_string(times) + " times)" : ""));
  }

  // A program or erase of a factory-bad block breaks the board's rules; an
  // erase takes the factory's marker with it, which no later run gets back
  // (the campaign marks the block again for the next run only to judge it).
  void checkFactoryBadTouched(const std::vector<board::NandLogEntry>& log, const std::string& run) {
    const std::set<uint32_t> factory(s_.factoryBad.begin(), s_.factoryBad.end());
    std::set<std::pair<int, uint32_t>> seen;
    for (const auto& e : log) {
      if ((e.op != board::NandOp::Erase && e.op != board::NandOp::Program) || !factory.count(e.block))
        continue;
      if (!seen.insert({static_cast<int>(e.op), e.block}).second) continue;
      const bool erase = e.op == board::NandOp::Erase;
      const std::string what = std::string(erase ? "erase" : "program") + " of factory-bad block " + std::to_string(e.block);
      add(Kind::kViolation, run + what);
      if (erase) add(Kind::kLostFactoryMark, run + what + ": its factory marker is gone");
    }
  }

  void checkReport() {
    const std::string& con = out_->console;
    const std::vector<Section> secs = sections(con);
    bool all_ok = true;
    for (int part = 0; part < SIVO_FWPROG_NUM_PARTITION; ++part) {
      const Placed* img = part < 10 ? imageFor(part) : nullptr;
      const uint32_t flag = result_.Flag[part];
      if (!img) {
        if (flag != 0) add(Kind::kReport, "partition " + std::to_string(part) + " not carried, flag " + hex(flag));
        continue;
      }
      const std::string name = kPartName[part];
      const uint32_t c = code(part);
      all_ok = all_ok && c == 0;
      if ((flag & SIVO_FWPROG_FLAG_LEN_MASK) != ((img->end - img->begin) & SIVO_FWPROG_FLAG_LEN_MASK))
        add(Kind::kReport, name + ": length in the result record " +
                               std::to_string(flag & SIVO_FWPROG_FLAG_LEN_MASK) + ", region " +
                               std::to_string(img->end - img->begin));
      const Section* sec = nullptr;
      for (const Section& s : secs)
        if (s.name == name) sec = &s;
      if (!sec) {
        add(Kind::kReport, name + ": not announced on the console");
        continue;
      }
      const bool said_ok = contains(sec->text, "\r\nprogram ok\n\n");
      const bool said_failed = contains(sec->text, "\r\nfailed\n");
      // Written, and failed once the run's writes were done, with the line that says why.
      const bool failed_at_end = said_ok && ((c == 1 && notFoundAtEnd(con, name)) || (c == 3 && contains(con, kPtbMisplaced)));
      if (said_ok == said_failed || (said_ok != (c == 0) && !failed_at_end))
        add(Kind::kReport, name + ": outcome line disagrees with code " + std::to_string(c));
      char line[64];
      std::snprintf(line, sizeof line, "\r%-26s:\t%s", name.c_str(), c == 0 ? "success\n" : "FAILED!\n");
      if (!contains(con.substr(std::min(con.size(), con.find("------ Report ------"))), line))
        add(Kind::kReport, name + ": report line missing or wrong for code " + std::to_string(c));
      if (c != 0) {
        bool reason = failed_at_end;
        for (const char* text : reasonsFor(c)) reason = reason || contains(sec->text, text);
        if (!reason) add(Kind::kReport, name + ": failed with -" + std::to_string(c) + " and no reason on the console");
      }
      // The image's table update failed: its code says which write, unless
      // the kernel's device tree failed too, which makes it -1. The
      // hibernation erase that follows updates the table for itself.
      const std::string own = sec->text.substr(0, sec->text.find(kHibernationErase));
      for (const auto& [line, want] : {std::pair<const char*, uint32_t>{"Set ptb failed", 3}, {"set meta failed", 4}}) {
        if (!contains(own, line) || c == want || (c == 1 && treeMayFail(part))) continue;
        add(c == 0 ? Kind::kSilentCorruption : Kind::kReport,
            name + (c == 0 ? ": reported a success" : ": ended with code " + std::to_string(c)) + " after \"" + line +
                "\", expected " + std::to_string(want));
      }
      checkOutcome(part, *img, c);
    }
    const char* verdict = all_ok ? "- Program Terminated: SUCCESS -" : "- Program Terminated: FAIL -";
    if (!contains(con, verdict)) add(Kind::kReport, std::string("verdict missing: ") + verdict);
  }

  // The kernel's device tree goes to a block with a fault: its write may
  // fail, and the kernel's result is then -1.
  bool treeMayFail(int part) const {
    const Placed* t = tree();
    return part == kKernelPart && t && t->treeFound && faulty_.count(kPartStart[part] + kPartBlocks[part] - 1);
  }

  // A block meant to hold a share of the range's image, with a fault and no
  // markers in its cells. The writer tries the blocks in order, so those
  // meant for the image run up to the last one it wrote image data to; the
  // blocks past it are only erased, and their failures do not fail the
  // image. Without any image data written every block of the range was
  // meant for it.
  bool unmarkedFailure(uint32_t start, uint32_t count) const {
    const std::optional<uint32_t> last = lastDataBlock(start, count);
    return unmarkedFailureIn(start, last ? *last + 1 : start + count);
  }

  // A block of the partition-table partition before the one the table went
  // to, with a fault and no markers in its cells. The run moved the table
  // past it, but a next bring-up whose bad block table holds it good reads
  // the table there: the table update is rightly reported failed (-3).
  bool unmarkedFailureBeforeTableBlock() const {
    const uint32_t start = kPartStart[kTablePart], count = kPartBlocks[kTablePart];
    const std::optional<uint32_t> table = lastDataBlock(start, count);
    return unmarkedFailureIn(start, table.value_or(start + count));
  }

  // The last block of the range that a main-area program reached (a marking
  // programs spares only).
  std::optional<uint32_t> lastDataBlock(uint32_t start, uint32_t count) const {
    std::optional<uint32_t> last;
    for (const auto& e : chip_.log())
      if (e.op == board::NandOp::Program && (e.dataAreas & board::NandArea::kMain) && e.block >= start &&
          e.block < start + count)
        last = std::max(e.block, last.value_or(e.block));
    return last;
  }

  bool unmarkedFailureIn(uint32_t start, uint32_t end) const {
    for (uint32_t blk = start; blk < end; ++blk)
      if (faulty_.count(blk) && !chip_.isFactoryBad(blk) && fwtest::markerState(chip_, blk) == 0) return true;
    return false;
  }

  // Blocks of a range that carry no injected fault at all.
  uint32_t cleanBlocks(uint32_t start, uint32_t count) const {
    uint32_t n = 0;
    for (uint32_t blk = start; blk < start + count; ++blk) n += faulty_.count(blk) ? 0 : 1;
    return n;
  }

  // The code an image's admission must end with, 0 when it is admitted: its
  // header damage, else a kernel that leaves no block for the device tree.
  static uint32_t admissionCode(int part, const Placed& img) {
    if (const uint32_t c = damageCode(img.plan.damage)) return c;
    if (part == kKernelPart && blocksOf(img.header.ImgLen) + 1 > kPartBlocks[kKernelPart]) return 2;
    return 0;
  }

  void checkOutcome(int part, const Placed& img, uint32_t c) {
    const std::string name = kPartName[part];
    const uint32_t expected = admissionCode(part, img);
    if (expected != 0) {
      if (c != expected)
        add(Kind::kWrongOutcome, name + ": " +
                                     (img.plan.damage != Damage::kNone
                                          ? std::string("header damage ") + damageName(img.plan.damage)
                                          : "ImgLen " + std::to_string(img.header.ImgLen) + " leaving no block for the device tree") +
                                     " gave code " + std::to_string(c) + ", expected " + std::to_string(expected));
      return;
    }
    if (c == 0) return;
    // The meta record goes into the table block without another try, so any
    // fault among the table's blocks may fail it.
    if (c == 4 && cleanBlocks(kPartStart[kTablePart], kPartBlocks[kTablePart]) < kPartBlocks[kTablePart]) return;
    uint32_t count = kPartBlocks[part];
    const Placed* t = tree();
    if (part == kKernelPart && t && t->treeFound) --count;  // the last block is the device tree's
    if (c == 1 && treeMayFail(part)) return;
    // Failed once the run's writes were done: a table the next bring-up
    // may load (under a reading or a mix) misplaces it, or that table could
    // not be told because a read of a table block failed.
    const bool untold = contains(out_->console, kTableUntold) && tableReadFails();
    if (c == 1 && notFoundAtEnd(out_->console, name) && (untold || misplacedUnderSomeReading(part))) return;
    if (c == 3 && contains(out_->console, kPtbMisplaced) && (untold || tableMisplacedUnderSomeReading())) return;
    // A block that failed without its markers reaching the cells may be
    // recorded bad nowhere on flash, which fails the image even with the
    // image written.
    if (c == 1 && unmarkedFailure(kPartStart[part], count)) return;
    if (c == 3 && unmarkedFailureBeforeTableBlock()) return;
    // A range whose last block fails its erase ends in a failure, even with
    // the image written.
    const std::set<uint32_t> failing_erase(s_.failErase.begin(), s_.failErase.end());
    if (c == 1 && failing_erase.count(kPartStart[part] + count - 1)) return;
    const bool table = c == 3 || c == 4;
    const uint32_t clean = table ? cleanBlocks(kPartStart[kTablePart], kPartBlocks[kTablePart])
                                 : cleanBlocks(kPartStart[part], count);
    const uint32_t needed = table ? 1 : blocksOf(img.header.ImgLen);
    if ((c != 1 && !table) || clean >= needed)
      add(Kind::kWrongOutcome, name + ": failed with -" + std::to_string(c) + " although " +
                                   std::to_string(clean) + " blocks without faults were there for " +
                                   std::to_string(needed));
  }

  // The judgement's line that fails a written image: the reader would not
  // find it, or, when the table that reader loads cannot be told, whether it
  // would cannot be told either.
  static bool notFoundAtEnd(const std::string& console, const std::string& name) {
    const bool untold = contains(console, ("\r\n" + name + kUntoldWhole).c_str());
    if (contains(console, kTableUntold)) return untold;
    return untold || contains(console, ("\r\n" + name + kNotFoundWhole).c_str());
  }

  // A reader of some reading or mix that does not find the image, or its
  // device tree, where the run wrote them.
  bool misplacedUnderSomeReading(int part) const {
    const Placed* img = imageFor(part);
    uint32_t count = kPartBlocks[part];
    const Placed* t = tree();
    const bool with_tree = part == kKernelPart && t && t->treeFound;
    if (with_tree) --count;
    for (const Bbt& bbt : nextBringUps_) {
      if (!samePrefix(readBack(kPartStart[part], count, img->header.ImgLen, bbt), img->payload, img->header.ImgLen))
        return true;
      const uint32_t tblk = kPartStart[part] + count;
      if (with_tree && (blockBad(tblk, bbt) || !samePrefix(readBack(tblk, 1, t->header.ImgLen, bbt), t->payload,
                                                           t->header.ImgLen)))
        return true;
    }
    return false;
  }

  // A reader of some reading or mix that looks for the partition table in
  // another block than the one the run wrote it to.
  bool tableMisplacedUnderSomeReading() const {
    const uint32_t start = kPartStart[kTablePart], count = kPartBlocks[kTablePart];
    const std::optional<uint32_t> written = lastDataBlock(start, count);
    for (const Bbt& bbt : nextBringUps_) {
      std::optional<uint32_t> looked;
      for (uint32_t blk = start; blk < start + count && !looked; ++blk)
        if (!blockBad(blk, bbt)) looked = blk;
      if (looked != written) return true;
    }
    return false;
  }

  // A read that the run needs to tell which table the next bring-up loads
  // fails: page 0 of a block among the top ones, whose spare reads within a
  // few bits of a copy's pattern (a bring-up that reads the cells may find
  // the copy there), does not decode with this run's faults. (The marker
  // and spare reads are raw and fail only on transfer errors, which the
  // campaign does not draw.)
  bool tableReadFails() const {
    for (uint32_t blk = G::kBlocks - 1; blk >= G::kBlocks - 2 * kBbtWindow; --blk) {
      std::vector<uint8_t> page = rawRead(chip_, blk, 0);
      const bool near = std::any_of(std::begin(kTableCopies), std::end(kTableCopies), [&](const TableCopy& copy) {
        return patternDistance(&page[G::kMain + 1], copy.pattern) <= kPatternNearBits;
      });
      if (!near) continue;
      board::EccOutcome ecc;
      chip_.read(blk, 0, page.data(), true, &ecc);
      if (ecc.uncorrectable) return true;
    }
    return false;
  }

  static uint32_t patternDistance(const uint8_t* spare, const char* pattern) {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits += std::popcount(static_cast<uint8_t>(spare[i] ^ static_cast<uint8_t>(pattern[i])));
    return bits;
  }

  bool blockBad(uint32_t blk, const Bbt& bbt) const {
    if (markers(blk, bbt.reading) != 0) return true;
    return bbt.found && bbt.states[blk] != 0;
  }

  // The image as a reader finds it: the range's blocks in order, skipping
  // those marked bad in the cells or the table, whole pages until its length.
  std::vector<uint8_t> readBack(uint32_t start, uint32_t count, uint32_t len, const Bbt& bbt) const {
    std::vector<uint8_t> out;
    for (uint32_t blk = start; blk < start + count && out.size() < len; ++blk) {
      if (blockBad(blk, bbt)) continue;
      for (uint32_t p = 0; p < G::kPagesPerBlock && out.size() < len; ++p) {
        const std::vector<uint8_t> cells = pageCells(chip_, blk, p);
        out.insert(out.end(), cells.begin(), cells.begin() + G::kMain);
      }
    }
    out.resize(std::min<size_t>(out.size(), len));
    return out;
  }

  static bool samePrefix(const std::vector<uint8_t>& flash, const std::vector<uint8_t>& payload, uint32_t len) {
    return flash.size() == len && payload.size() >= len && std::equal(flash.begin(), flash.end(), payload.begin());
  }

  void checkPartitions(const Bbt& bbt) {
    for (int part = 0; part < 10; ++part) {
      const Placed* img = imageFor(part);
      if (!img || !succeeded(part)) continue;
      const uint32_t len = img->header.ImgLen;
      uint32_t count = kPartBlocks[part];
      const Placed* t = tree();
      if (part == kKernelPart && t && t->treeFound) {
        --count;
        const uint32_t tblk = kPartStart[part] + count;
        const uint32_t tlen = t->header.ImgLen;
        if (blockBad(tblk, bbt) || !samePrefix(readBack(tblk, 1, tlen, bbt), t->payload, tlen))
          add(Kind::kSilentCorruption, "Linux Kernel reported a success, but its device tree is not in block " +
                                           std::to_string(tblk));
      }
      if (!samePrefix(readBack(kPartStart[part], count, len, bbt), img->payload, len))
        add(Kind::kSilentCorruption, std::string(kPartName[part]) + " reported a success, but its " +
                                         std::to_string(len) + " bytes do not read back from blocks " +
                                         std::to_string(kPartStart[part]) + "+" + std::to_string(count));
    }
  }

  void checkHibernation() {
    const std::vector<Section> secs = sections(out_->console);
    for (const Section& sec : secs) {
      if (sec.name != kPartName[4] && sec.name != kPartName[kKernelPart]) continue;
      if (hibernationDone(sec.text)) hibernationErased_ = true;
    }
    if (!hibernationErased_) return;
    const std::set<uint32_t> failing(s_.failErase.begin(), s_.failErase.end());
    for (uint32_t blk = kPartStart[kHibernationPart];
         blk < kPartStart[kHibernationPart] + kPartBlocks[kHibernationPart]; ++blk) {
      if (chip_.isFactoryBad(blk) || failing.count(blk)) continue;
      for (uint32_t p = 0; p < G::kPagesPerBlock; ++p) {
        const std::vector<uint8_t> cells = pageCells(chip_, blk, p);
        if (std::all_of(cells.begin(), cells.end(), [](uint8_t c) { return c == 0xFF; })) continue;
        add(Kind::kWrongOutcome, "hibernation block " + std::to_string(blk) + " not erased");
        p = G::kPagesPerBlock;
        blk = G::kBlocks;  // one finding is enough
      }
    }
  }

  // A block's state by its markers, read as the reading has it.
  int markers(uint32_t blk, const Reading& rd) const {
    return rd.faulty(blk) ? readMarkers(chip_, blk) : fwtest::markerState(chip_, blk);
  }

  // Page 0's spare bytes 1-4 hold the pattern, read raw as the reading has it.
  bool holdsPattern(uint32_t blk, const char* pattern, const Reading& rd) const {
    const std::vector<uint8_t> page = rd.faulty(blk) ? rawRead(chip_, blk, 0) : pageCells(chip_, blk, 0);
    return std::memcmp(&page[G::kMain + 1], pattern, 4) == 0;
  }

  // A copy as the next bring-up's search finds it: from the highest block
  // whose markers leave it good, down through 64 blocks, the first block not
  // marked bad whose page 0 holds the pattern in spare bytes 1-4. A block
  // marked bad keeps a copy whose write failed (its erase failed), which no
  // search takes; a block whose write failed without its markers keeps its
  // copy, stale or not, in the search's way. Flips that a raw read adds may
  // hide a copy from a search that sees them, and not from one that reads
  // the cells.
  std::optional<uint32_t> findCopy(const char* pattern, const Reading& rd) const {
    uint32_t top = G::kBlocks - 1;
    while (top > 0 && markers(top, rd) != 0) --top;
    for (uint32_t i = 0; i < kBbtWindow && i <= top; ++i) {
      const uint32_t blk = top - i;
      if (markers(blk, rd) == 0 && holdsPattern(blk, pattern, rd)) return blk;
    }
    return std::nullopt;
  }

  // A copy's block states through the ECC, nothing when page 0 does not decode.
  std::optional<std::vector<int>> decodeCopy(uint32_t blk, const Reading& rd) const {
    std::optional<std::vector<uint8_t>> page;
    if (!rd.faulty(blk)) {
      page = eccDecodedCells(chip_, blk, 0);
    } else {
      board::EccOutcome ecc;
      page.emplace(G::kPageBytes);
      chip_.read(blk, 0, page->data(), true, &ecc);
      if (ecc.uncorrectable) page.reset();
    }
    if (!page) return std::nullopt;
    std::vector<int> states(G::kBlocks);
    for (uint32_t b = 0; b < G::kBlocks; ++b) states[b] = fwtest::tableCopyState(*page, b);
    return states;
  }

  // The table a next bring-up loads under the reading: the main copy its
  // search finds; the mirror when it finds none or the one it finds does not
  // decode (a copy that fails to load hands over to the other); the blocks'
  // markers when neither loads.
  Bbt loadBbt(const Reading& rd) const {
    Bbt bbt;
    bbt.reading = rd;
    bbt.source = "the blocks' markers";
    for (const TableCopy& copy : kTableCopies) {
      const auto blk = findCopy(copy.pattern, rd);
      if (!blk) continue;
      if (auto states = decodeCopy(*blk, rd)) {
        bbt.found = true;
        bbt.states = std::move(*states);
        bbt.source = std::string("the ") + copy.name + " in block " + std::to_string(*blk);
        return bbt;
      }
    }
    return bbt;
  }

  // Blocks whose state the table may record either way: a marker page that
  // cannot be programmed (in this run or the earlier one, whose table may
  // hold a block it failed without markers), flips that reach a marker as
  // the utility reads it, and block 0, which the table cannot record as bad.
  bool ambiguous(uint32_t blk) {
    if (blk == 0) return true;
    for (const auto* faults : {&s_.failProgram, &s_.previousFailProgram})
      for (const PageFault& f : *faults)
        if (f.block == blk && (f.page == 2 || f.page == 3)) return true;
    for (const Flip& f : s_.flips)
      if (f.block == blk && f.page < 4 && f.sector == 0) return readMarkers(chip_, blk) != fwtest::markerState(chip_, blk);
    return false;
  }

  // The copy this run's bring-up loads as its reads go: the first main copy
  // its search finds, else the mirror, where the page decodes.
  std::optional<uint32_t> loadedCopy() const {
    for (const TableCopy& copy : kTableCopies) {
      const auto blk = findCopy(copy.pattern, Reading::thisRunsFaults());
      if (blk && decodeCopy(*blk, Reading::thisRunsFaults())) return blk;
    }
    return std::nullopt;
  }

  // In a copy this run loaded or wrote: a block the earlier run marked late
  // after one of its table copies was given up where it lay, pattern and all
  // (its page stored other data and its marker program failed). That copy,
  // older than the mark, may be the one this run loaded, and a run has no
  // cause to read the markers of a block that its table holds good and that
  // it does not touch.
  bool lateMarkOlderThanALeftCopy(uint32_t blk, int recorded) const {
    if (recorded != 0 || startMarks_[blk] != 2 || touchedThisRun(blk)) return false;
    return std::any_of(s_.previousAlters.begin(), s_.previousAlters.end(), givesUpACopy);
  }

  // A copy write into a top block that stored other data there (the marker
  // program that follows may have failed with it).
  static bool givesUpACopy(const Alter& a) { return a.block >= G::kBlocks - kBbtWindow && a.page == 0; }

  bool copyGivenUpByTheEarlierRun(uint32_t blk) const {
    return std::any_of(s_.previousAlters.begin(), s_.previousAlters.end(),
                       [blk](const Alter& a) { return a.block == blk && givesUpACopy(a); });
  }

  bool touchedThisRun(uint32_t blk) const {
    for (const auto& e : chip_.log())
      if (e.block == blk && (e.op == board::NandOp::Erase || e.op == board::NandOp::Program)) return true;
    return false;
  }

  // A factory-bad block keeps its marker in the cells, and every table copy
  // holds it bad: initial, or late where a table copy stored its field one
  // bit off (a bring-up that loaded that copy took it late, and a run that
  // erases nothing there has no cause to look at its markers again). A copy
  // that holds it good would have a later run erase it.
  void checkFactoryMarks(const std::vector<int>* states, bool cells_only) {
    for (uint32_t blk : s_.factoryBad) {
      if (fwtest::markerState(chip_, blk) != 1)
        add(Kind::kLostFactoryMark, "block " + std::to_string(blk) + " lost its factory marker in the cells");
      if (cells_only || !states || (*states)[blk] == 1) continue;
      if ((*states)[blk] == 2 && misstatedByACopy(blk)) continue;
      add(Kind::kLostFactoryMark, "a table copy records factory-bad block " + std::to_string(blk) + " as state " +
                                      std::to_string((*states)[blk]));
    }
  }

  // A program of a table copy's page 0, in either run, that stored the
  // block's field one bit off: bit 0 of its byte, the field of a block that
  // is a multiple of 4, which turns initial into late.
  bool misstatedByACopy(uint32_t blk) const {
    if (blk % 4 != 0) return false;
    for (const auto* alters : {&s_.alters, &s_.previousAlters})
      for (const Alter& a : *alters)
        if (givesUpACopy(a) && a.offset == blk / 4) return true;
    return false;
  }

  bool programmedPage0(uint32_t blk) const {
    for (const auto& e : chip_.log())
      if (e.op == board::NandOp::Program && e.block == blk && e.page == 0) return true;
    return false;
  }

  // Each copy that a search of the cells finds, decoded as this run read it
  // (a copy it wrote was read back through the flips), against the blocks'
  // markers.
  void checkTable() {
    const bool relaxed = tableWriteFailed(out_->console);
    const std::optional<uint32_t> loaded = loadedCopy();
    checkFactoryMarks(nullptr, true);
    for (const TableCopy& copy : kTableCopies) {
      const char* pattern = copy.pattern;
      const auto blk = findCopy(pattern, Reading::cells());
      if (!blk) {
        if (!relaxed) add(Kind::kTable, std::string("no copy with pattern ") + pattern);
        continue;
      }
      const auto states = decodeCopy(*blk, Reading::thisRunsFaults());
      if (!states) {
        // A copy left by an earlier run may sit on a page that reads badly
        // now; one written by this run was read back.
        if (!relaxed && programmedPage0(*blk))
          add(Kind::kTable, std::string("copy ") + pattern + " in block " + std::to_string(*blk) + " unreadable");
        continue;
      }
      checkFactoryMarks(&*states, false);
      // A copy the earlier run gave up where it lay holds that run's first
      // table; this run left it as it found it, unseen through its faults.
      if (relaxed || (copyGivenUpByTheEarlierRun(*blk) && !programmedPage0(*blk) &&
                      findCopy(pattern, Reading::thisRunsFaults()) != blk))
        continue;
      // The table this run began with: a copy it wrote, or the one it loaded.
      const bool this_runs = programmedPage0(*blk) || loaded == blk;
      int reported = 0;
      for (uint32_t b = 0; b < G::kBlocks; ++b) {
        if (chip_.isFactoryBad(b)) continue;  // counted as lost factory marks above
        const int truth = fwtest::markerState(chip_, b) == 0 ? 0 : 2;
        if ((*states)[b] == truth || ambiguous(b) || (this_runs && lateMarkOlderThanALeftCopy(b, (*states)[b])))
          continue;
        if (reported++ < 4)
          add(Kind::kTable, std::string("copy ") + pattern + " in block " + std::to_string(*blk) + ": block " +
                                std::to_string(b) + " recorded as " + std::to_string((*states)[b]) +
                                ", its marks say " + std::to_string(truth));
      }
    }
  }

  static SIVO_NAND_PART_s entryFor(const SIVO_IMG_HEADER& h) {
    return SIVO_NAND_PART_s{h.Crc32, h.VerNum, h.VerDate, h.ImgLen, h.MemAddr, h.Flag, SIVO_NAND_PTB_MAGIC};
  }

  // The partition table's writes as the console tells them.
  struct TableWrites {
    bool written = false;              // the last write worked
    std::vector<int> after;            // partitions processed since the table was last lost
    bool hibernationCleared = false;   // its entry reset since then
  };

  // Which partitions were processed since the table was last lost (a failed
  // write, or a read that failed and rebuilt it): their entries must stand
  // in the table, and the last write must have worked.
  TableWrites tableWrites() const {
    TableWrites w;
    bool any_write = false, last_write_ok = true;
    for (const Section& sec : sections(out_->console)) {
      int part = -1;
      for (int p = 0; p < 10; ++p)
        if (sec.name == kPartName[p]) part = p;
      const Placed* img = part < 0 ? nullptr : imageFor(part);
      if (!img) continue;
      const uint32_t c = code(part);
      const bool rejected = admissionCode(part, *img) != 0;
      const bool table_failed = (!rejected && (c == 3 || c == 4)) || contains(sec.text, "Set ptb failed") ||
                                contains(sec.text, "set meta failed") || contains(sec.text, "Unable to update PTB!");
      if (table_failed) {
        w.after.clear();
        last_write_ok = false;
        w.hibernationCleared = false;
        continue;
      }
      if (contains(sec.text, "Can't get ptb")) {
        w.after.clear();
        w.hibernationCleared = false;
      }
      if (succeeded(part)) {
        w.after.push_back(part);
        any_write = last_write_ok = true;
      }
      if (hibernationDone(sec.text)) any_write = last_write_ok = w.hibernationCleared = true;
    }
    // The run's last judgement found that a reader would look for the table
    // in another block than it went to, or could not tell the table that
    // reader loads: every image written failed for it, and the records are
    // no longer held to be where the reader looks.
    w.written = any_write && last_write_ok && !contains(out_->console, kPtbMisplaced) &&
                !contains(out_->console, kTableUntold);
    return w;
  }

  // The records in the table block a reader finds.
  void checkRecords(const Bbt& bbt, const TableWrites& writes) {
    if (!writes.written) return;
    std::optional<uint32_t> tblk;
    for (uint32_t blk = kPartStart[kTablePart]; blk < kPartStart[kTablePart] + kPartBlocks[kTablePart]; ++blk)
      if (!blockBad(blk, bbt)) {
        tblk = blk;
        break;
      }
    if (!tblk) {
      for (int part : writes.after)
        add(Kind::kSilentCorruption, std::string(kPartName[part]) + " reported a success, but no block of the "
                                     "partition-table partition is there for its table entry");
      add(Kind::kRecords, "no usable block in the partition-table partition");
      return;
    }
    const SIVO_NAND_PART_TABLE_s t = fwtest::decodePartTable(chip_, *tblk);
    const SIVO_NAND_PART_META_s m = fwtest::decodeMeta(chip_, *tblk);
    const std::string where = " (table block " + std::to_string(*tblk) + ")";
    for (int part : writes.after) {
      const Placed* img = imageFor(part);
      const SIVO_NAND_PART_s want = entryFor(img->header);
      if (std::memcmp(&t.Part[part], &want, sizeof want) != 0)
        add(Kind::kSilentCorruption, std::string(kPartName[part]) + " reported a success, but its table entry differs" + where);
    }
    const bool any_entry = std::any_of(std::begin(t.Part), std::begin(t.Part) + 10,
                                       [](const SIVO_NAND_PART_s& e) { return e.Magic == SIVO_NAND_PTB_MAGIC; });
    if (!any_entry && t.Param.Magic != SIVO_NAND_PTB_MAGIC) {
      add(Kind::kRecords, "no partition table" + where);  // one finding for all its fields
      return;
    }
    for (int part = 0; part < 10; ++part)
      if (t.Part[part].Magic != SIVO_NAND_PTB_MAGIC)
        add(Kind::kRecords, "table entry " + std::to_string(part) + " without its magic" + where);
    const SIVO_NAND_PART_s empty{0, 0, 0, 0, 0, 0, SIVO_NAND_PTB_MAGIC};
    if (writes.hibernationCleared && std::memcmp(&t.Part[kHibernationPart], &empty, sizeof empty) != 0)
      add(Kind::kRecords, "hibernation entry not cleared after its erase" + where);
    if (t.Param.Magic != SIVO_NAND_PTB_MAGIC) add(Kind::kRecords, "parameter block without its magic" + where);
    if (m.Magic != SIVO_NAND_META_MAGIC) {
      add(Kind::kRecords, "meta record without its magic" + where);
      return;
    }
    if (fwtest::metaCrc(m) != m.Crc32)
      add(Kind::kRecords, "meta record CRC wrong" + where);
    for (int part = 0; part < 10; ++part) {
      const auto& info = m.PartInfo[part];
      const std::string name = fwtest::metaName(m, part);
      if (info.StartBlk != kPartStart[part] || info.NumBlks != kPartBlocks[part] || name != kPartName[part])
        add(Kind::kRecords, "meta entry " + std::to_string(part) + " is " + std::to_string(info.StartBlk) + "+" +
                                std::to_string(info.NumBlks) + " " + name + where);
    }
    checkMediaEntries(m, where);
  }

  // The media entries as bring-up laid them out from the table it began
  // with. A block's state then is what its markers said before the run,
  // with three kinds of exception. A late mark may have gone: the bad block
  // table's copies may go to a late-bad block among the top ones, whose
  // clean erase makes it good. A block the earlier run failed may be late
  // bad in the table alone (its marking failed too). And a fault in a block
  // may have marked it during the bring-up, late or (failing twice)
  // initial. A factory-bad block that a loaded copy misstates is late there
  // until a run looks at its markers. Every layout those states allow will do.
  void checkMediaEntries(const SIVO_NAND_PART_META_s& m, const std::string& where) {
    MediaLayout stored;
    for (int i = 0; i < 5; ++i) {
      stored.start[i] = m.PartInfo[10 + i].StartBlk;
      stored.num[i] = m.PartInfo[10 + i].NumBlks;
      const std::string name = fwtest::metaName(m, 10 + i);
      if (name != kMediaName[i]) add(Kind::kRecords, "meta entry " + std::to_string(10 + i) + " named " + name + where);
    }
    struct Unsure {
      uint32_t block;
      std::vector<int> states;
    };
    std::vector<Unsure> unsure;
    size_t layouts = 1;
    for (uint32_t blk = kFirmwareEnd; blk < G::kBlocks; ++blk) {
      if (chip_.isFactoryBad(blk) && !misstatedByACopy(blk)) continue;
      if (chip_.isFactoryBad(blk)) unsure.push_back({blk, {1, 2}});
      else if (faulty_.count(blk)) unsure.push_back({blk, {0, 1, 2}});
      else if (startMarks_[blk] == 2 || earlierFaulty_.count(blk)) unsure.push_back({blk, {0, 2}});
      else continue;
      layouts *= unsure.back().states.size();
      if (layouts > 5000) return;  // too many to try
    }
    std::vector<int> states = startMarks_;
    const MediaLayout before = mediaLayout(states);
    for (size_t k = 0; k < layouts; ++k) {
      size_t x = k;
      for (const Unsure& u : unsure) {
        states[u.block] = u.states[x % u.states.size()];
        x /= u.states.size();
      }
      if (mediaLayout(states) == stored) return;
    }
    add(Kind::kRecords, "meta media entries 10-14 are " + describeMedia(stored) + ", the blocks' marks give " +
                            describeMedia(before) + where);
  }

  // After its image the writer erases the rest of the range: every block
  // past the one that took the last page holds nothing, unless the factory
  // marked it, its erase fails, or it failed twice and is skipped as
  // initial bad.
  // A block of an image's range that failed, or was marked, in this run:
  // the writer moved the image past it, whatever table a reader loads.
  bool failedHere(uint32_t blk) const {
    for (const auto& e : chip_.log()) {
      if (e.block != blk || (e.op != board::NandOp::Program && e.op != board::NandOp::Erase)) continue;
      if (e.status != board::NandStatus::kOk) return true;
      if (e.op == board::NandOp::Program && !e.ecc && e.dataAreas == board::NandArea::kSpare) return true;
    }
    return false;
  }

  void checkErasedAfter(const std::string& name, uint32_t start, uint32_t count, uint32_t pages, const Bbt& bbt,
                        bool writer_skips_failed) {
    const std::set<uint32_t> failing_erase(s_.failErase.begin(), s_.failErase.end());
    uint32_t blk = start;
    for (; blk < start + count && pages > 0; ++blk)
      if (!blockBad(blk, bbt) && !(writer_skips_failed && failedHere(blk))) pages -= std::min(pages, G::kPagesPerBlock);
    for (; blk < start + count; ++blk) {
      if (chip_.isFactoryBad(blk) || failing_erase.count(blk)) continue;
      if (bbt.found && bbt.states[blk] == 1 && faulty_.count(blk)) continue;
      if (fwtest::blockErased(chip_, blk)) continue;
      add(Kind::kWrongOutcome, name + ": block " + std::to_string(blk) + ", past the block with the last page, is not erased");
      return;
    }
  }

  // Every range an image was written to: the image's pages, then erased
  // blocks; and the partition-table partition after a table write that worked.
  void checkLeftovers(const Bbt& bbt, const TableWrites& writes) {
    for (int part = 0; part < 10; ++part) {
      const Placed* img = imageFor(part);
      if (!img || admissionCode(part, *img) != 0) continue;
      const uint32_t c = code(part);
      if (c != 0 && c != 3 && c != 4) continue;  // the write failed, or the table update after it
      uint32_t count = kPartBlocks[part];
      if (part == kKernelPart && tree() && tree()->treeFound) --count;
      // A reader that does not find the image whole skips other blocks than
      // the writer did, so its idea of the blocks past the image says
      // nothing of the writer (a failed table or meta update after a block
      // failed without markers, or a success that is a finding already).
      const uint32_t len = img->header.ImgLen;
      if (!samePrefix(readBack(kPartStart[part], count, len, bbt), img->payload, len)) continue;
      // An image's range is written once in a run, so its blocks that
      // failed here are the ones the writer moved past.
      checkErasedAfter(kPartName[part], kPartStart[part], count, pagesOf(len), bbt, true);
    }
    if (writes.written)
      checkErasedAfter(kPartName[kTablePart], kPartStart[kTablePart], kPartBlocks[kTablePart],
                       fwtest::kMetaFirstPage + fwtest::kMetaPages, bbt, false);
  }

  static std::string hex(uint32_t v) {
    char t[16];
    std::snprintf(t, sizeof t, "0x%08x", v);
    return t;
  }

  const Scenario& s_;
  Board& b_;
  NandChip& chip_;
  const std::vector<Placed>& placed_;
  const std::vector<int> startMarks_;
  const EarlierRun& earlier_;
  Outcome* out_;
  SIVO_FWPROG_RESULT_s result_{};
  std::set<uint32_t> faulty_;
  std::set<uint32_t> earlierFaulty_;  // blocks the earlier run on a used chip failed
  bool hibernationErased_ = false;
  // The table each reading of the next bring-up loads: the cells', this
  // run's faults', then the mixes'.
  std::vector<Bbt> nextBringUps_;
};

}  // namespace

void check(const Scenario& s, Board& b, const std::vector<Placed>& placed, std::vector<int> start_marks,
           const EarlierRun& earlier, const board::RunResult& r, Outcome* out) {
  Checker(s, b, placed, std::move(start_marks), earlier, out).check(r);
}

}  // namespace campaign::internal
