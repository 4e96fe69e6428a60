// fwbench: how fast the utility programs its image set on the emulated board,
// and what the same work would keep the real flash busy for.
//
//   fwbench NAME=IMAGE.bin [NAME=IMAGE.bin ...]
//
// Each image (symbols from the ELF file beside it) runs twice: on a blank
// chip, and again on the flash the first run left. Host seconds are those of
// the emulated run alone; the instructions are the board's own count. One
// table row per run goes to standard output, as Markdown, followed by the
// cost model's inputs and a breakdown of each run's flash time.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_board.h"
#include "flash_cost.h"

namespace {

using bench::CarriedImage;
using bench::FlashCost;
using board::Board;
using board::NandGeometry;

struct ImageSet {
  std::string name, image, elf;
};

struct Run {
  std::string set, chip;
  bool finished = false;
  std::string outcome;
  uint64_t carried = 0, programmed = 0;
  uint64_t floorPages = 0, floorBlocks = 0;
  double seconds = 0;
  uint64_t instructions = 0;
  bench::LogSummary log;
  double floor = 0;
  std::vector<std::string> violations;
};

// The work the image set asks for: the bytes carried, and those that runs
// reported as programmed with the pages and blocks they fill.
void countImages(const Board& b, const std::vector<CarriedImage>& images, Run* run) {
  const SIVO_FWPROG_RESULT_s result = bench::resultRecord(b);
  bool kernel_ok = false;
  for (const CarriedImage& img : images) {
    run->carried += img.header.ImgLen;
    bool ok = false;
    if (img.name == "dtb") {
      continue;  // counted with the kernel below
    } else if (img.partition >= 0 && img.partition < SIVO_FWPROG_NUM_PARTITION) {
      const uint32_t flag = result.Flag[img.partition];
      ok = flag != 0 && (flag >> SIVO_FWPROG_FLAG_CODE_SHIFT) == 0;
    }
    if (img.name == "lnx") kernel_ok = ok;
    if (!ok) continue;
    run->programmed += img.header.ImgLen;
    // The writer programs whole pages, at least one.
    const uint64_t pages = std::max<uint64_t>(1, (img.header.ImgLen + NandGeometry::kMain - 1) / NandGeometry::kMain);
    run->floorPages += pages;
    run->floorBlocks += (pages + NandGeometry::kPagesPerBlock - 1) / NandGeometry::kPagesPerBlock;
  }
  for (const CarriedImage& img : images) {
    if (img.name != "dtb" || !kernel_ok) continue;
    run->programmed += img.header.ImgLen;
    const uint64_t pages = std::max<uint64_t>(1, (img.header.ImgLen + NandGeometry::kMain - 1) / NandGeometry::kMain);
    run->floorPages += pages;
    run->floorBlocks += (pages + NandGeometry::kPagesPerBlock - 1) / NandGeometry::kPagesPerBlock;
  }
}

std::unique_ptr<Board> freshBoard(const ImageSet& set, const board::NandChip* start) {
  std::string err;
  auto b = bench::loadBoard(set.image, set.elf, &err);
  if (!b) {
    std::fprintf(stderr, "fwbench: %s\n", err.c_str());
    std::exit(2);
  }
  if (start) bench::copyFlash(*start, b->nandChip());
  return b;
}

// Where each block lies, for the breakdown of the erases: the image
// partitions' ranges, the partition table's, the hibernation partition's
// (erased after the system software and the kernel), the top blocks where
// the bad block table lives, and the rest. The firmware layout comes from
// the run's own record of it.
enum Region { kImageRanges, kTableRange, kHibernation, kTopBlocks, kOther, kRegions };
const char* const kRegionNames[kRegions] = {"image ranges", "partition table", "hibernation",
                                             "bad block table", "elsewhere"};

std::vector<int> regions(const Board& b) {
  std::vector<int> region(NandGeometry::kBlocks, kOther);
  for (uint32_t blk = NandGeometry::kBlocks - 64; blk < NandGeometry::kBlocks; ++blk) region[blk] = kTopBlocks;
  const auto layout = b.findSym("SivoNAND_FwPartInfo");
  if (!layout) return region;
  for (uint32_t id = 0; id < 10; ++id) {
    const uint32_t start = b.read32(*layout + 4 * id), count = b.read32(*layout + 40 + 4 * id);
    const int r = id == 1 ? kTableRange : id == 9 ? kHibernation : kImageRanges;
    for (uint32_t blk = start; blk < start + count && blk < NandGeometry::kBlocks; ++blk) region[blk] = r;
  }
  return region;
}

// One run from `start` (null: blank). Leaves the board in *out for the next
// run to start from.
Run measure(const ImageSet& set, const std::string& chip_name, const board::NandChip* start,
            std::unique_ptr<Board>* out, std::unique_ptr<FlashCost>* cost) {
  Run run;
  run.set = set.name;
  run.chip = chip_name;

  auto b = freshBoard(set, start);
  const std::vector<bool> erased_at_start = bench::erasedBlocks(b->nandChip());
  const auto t0 = std::chrono::steady_clock::now();
  const board::RunResult r = b->runImage();
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  run.finished = r.finished();
  run.outcome = r.describe();
  run.instructions = r.instructions;
  run.violations = b->violations();

  if (!*cost) *cost = std::make_unique<FlashCost>(bench::timingWords(*b), bench::nandControllerHz(*b));
  countImages(*b, bench::carriedImages(*b), &run);
  run.log = bench::summarize(b->nandChip().log(), **cost, erased_at_start, regions(*b));
  run.floor = (*cost)->floor(run.floorPages, run.floorBlocks);
  *out = std::move(b);
  return run;
}

// Instructions per byte of the firmware's own routines that every image byte
// must pass through at least: the CRC-32 of the header check, the copy into
// the bounce buffer, and the compare of the read-back.
struct Primitives {
  double crc = 0, copy = 0, compare = 0;
  std::string copyName, compareName;
  double sum() const { return crc + copy + compare; }
};

double perByte(Board& b, const std::string& fn, const std::vector<uint32_t>& args, uint32_t bytes) {
  b.restore();
  const Board::Call c = b.call(fn, args);
  if (!c.ok()) {
    std::fprintf(stderr, "fwbench: %s: %s\n", fn.c_str(), c.run.describe().c_str());
    return NAN;
  }
  return static_cast<double>(c.run.instructions) / bytes;
}

Primitives measurePrimitives(const ImageSet& set) {
  Primitives p;
  auto b = freshBoard(set, nullptr);
  const board::RunResult boot = b->bootToMain();
  if (!boot.finished()) {
    std::fprintf(stderr, "fwbench: boot to main: %s\n", boot.describe().c_str());
    return p;
  }
  // Page-sized, 8-byte aligned buffers, as the image writer moves them.
  constexpr uint32_t kBytes = 64 * NandGeometry::kMain;
  const uint32_t src = b->alloc(kBytes, 2048), dst = b->alloc(kBytes, 2048);
  for (uint32_t i = 0; i < kBytes; i += 4) b->write32(src + i, i * 2654435761u);
  b->writeBytes(dst, b->ram() + src, kBytes);
  b->snapshot();
  p.crc = perByte(*b, "SivoUtility_Crc32", {src, kBytes}, kBytes);
  // Per page: the copy and the compare go one page at a time.
  for (const char* fn : {"SivoRTSL_FioMemcpyToAlign", "memcpy"}) {
    if (!b->findSym(fn)) continue;
    p.copyName = fn;
    p.copy = perByte(*b, fn, {dst, src, NandGeometry::kMain}, NandGeometry::kMain);
    break;
  }
  for (const char* fn : {"memcmp"}) {
    if (!b->findSym(fn)) continue;
    p.compareName = fn;
    p.compare = perByte(*b, fn, {dst, src, NandGeometry::kMain}, NandGeometry::kMain);
  }
  return p;
}

void printRows(const std::vector<Run>& runs) {
  std::printf("| set | chip | carried B | host s | instructions | instr/B | reads | programs | erases "
              "| busy s | floor s | ratio |\n");
  std::printf("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const Run& r : runs) {
    const double ipb = r.programmed ? static_cast<double>(r.instructions) / r.programmed : NAN;
    std::printf("| %s | %s | %llu | %.3f | %llu | %.1f | %llu | %llu | %llu | %.3f | %.3f | %.2f |\n",
                r.set.c_str(), r.chip.c_str(), static_cast<unsigned long long>(r.carried), r.seconds,
                static_cast<unsigned long long>(r.instructions), ipb,
                static_cast<unsigned long long>(r.log.reads),
                static_cast<unsigned long long>(r.log.programs),
                static_cast<unsigned long long>(r.log.erases), r.log.busy, r.floor,
                r.floor > 0 ? r.log.busy / r.floor : NAN);
  }
}

void printNotes(const std::vector<Run>& runs, const FlashCost& cost, const Primitives& p) {
  const auto& t = cost.cycles();
  std::printf("\nCost model: NAND controller at %.0f MHz; write cycle tWP+tWH = %u+%u cycles (%.1f ns), "
              "read cycle tRP+tREH = %u+%u cycles (%.1f ns), tWB %u, tRR %u, tWHR %u cycles; "
              "tR %.0f us, tPROG %.0f us, tBERS %.1f ms.\n",
              cost.controllerHz() / 1e6, t.wp, t.wh, cost.writeCycle() * 1e9, t.rp, t.reh,
              cost.readCycle() * 1e9, t.wb, t.rr, t.whr, cost.sheet().tR * 1e6,
              cost.sheet().tPROG * 1e6, cost.sheet().tBERS * 1e3);
  std::printf("A page read with ECC costs %.1f us, a page program %.1f us, a block erase %.3f ms.\n",
              cost.read(NandGeometry::kPageBytes) * 1e6, cost.program(NandGeometry::kPageBytes) * 1e6,
              cost.erase() * 1e3);
  std::printf("\nInstructions per byte that each image byte needs at least: CRC-32 %.2f (SivoUtility_Crc32)",
              p.crc);
  if (!p.copyName.empty()) std::printf(" + copy %.2f (%s)", p.copy, p.copyName.c_str());
  if (!p.compareName.empty()) std::printf(" + compare %.2f (%s)", p.compare, p.compareName.c_str());
  std::printf(" = %.2f.\n", p.sum());
  std::printf("\n| set | chip | programmed B | instr/B / minimum | floor pages | floor blocks | busy: reads s "
              "| programs s | erases s | erases of erased blocks (s): by region | outcome |\n");
  std::printf("|---|---|---:|---:|---:|---:|---:|---:|---:|---|---|\n");
  for (const Run& r : runs) {
    const double ipb = r.programmed ? static_cast<double>(r.instructions) / r.programmed : NAN;
    std::string outcome = r.finished ? "finished" : r.outcome;
    if (!r.violations.empty()) outcome += ", " + std::to_string(r.violations.size()) + " violations";
    std::string by;
    for (size_t i = 0; i < r.log.erasesOfErasedIn.size(); ++i) {
      if (r.log.erasesOfErasedIn[i] == 0) continue;
      by += std::string(by.empty() ? "" : ", ") + kRegionNames[i] + " " + std::to_string(r.log.erasesOfErasedIn[i]);
    }
    std::printf("| %s | %s | %llu | %.2f | %llu | %llu | %.3f | %.3f | %.3f | %llu (%.3f): %s | %s |\n",
                r.set.c_str(), r.chip.c_str(), static_cast<unsigned long long>(r.programmed),
                p.sum() > 0 ? ipb / p.sum() : NAN, static_cast<unsigned long long>(r.floorPages),
                static_cast<unsigned long long>(r.floorBlocks), r.log.readTime, r.log.programTime,
                r.log.eraseTime, static_cast<unsigned long long>(r.log.erasesOfErased),
                r.log.erasesOfErasedTime, by.c_str(), outcome.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<ImageSet> sets;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t eq = arg.find('=');
    if (arg == "-h" || arg == "--help" || eq == std::string::npos || eq == 0) {
      std::fprintf(arg == "-h" || arg == "--help" ? stdout : stderr,
                   "usage: fwbench NAME=IMAGE.bin [NAME=IMAGE.bin ...]\n"
                   "Runs each image on a blank chip and again on the flash it left; one row per run.\n");
      return arg == "-h" || arg == "--help" ? 0 : 64;
    }
    ImageSet s{arg.substr(0, eq), arg.substr(eq + 1), ""};
    s.elf = bench::elfBeside(s.image);
    if (s.elf.empty()) {
      std::fprintf(stderr, "fwbench: no ELF file beside %s\n", s.image.c_str());
      return 64;
    }
    sets.push_back(s);
  }
  if (sets.empty()) {
    std::fprintf(stderr, "fwbench: no image given (see --help)\n");
    return 64;
  }

  std::vector<Run> runs;
  std::unique_ptr<FlashCost> cost;
  bool all_ok = true;
  for (const ImageSet& set : sets) {
    std::unique_ptr<Board> first, second;
    runs.push_back(measure(set, "blank", nullptr, &first, &cost));
    runs.push_back(measure(set, "again", &first->nandChip(), &second, &cost));
  }
  for (const Run& r : runs) all_ok = all_ok && r.finished && r.violations.empty();
  const Primitives p = measurePrimitives(sets.front());
  printRows(runs);
  printNotes(runs, *cost, p);
  return all_ok ? 0 : 1;
}
