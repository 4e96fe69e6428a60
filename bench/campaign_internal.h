// The fault campaign's own pieces, shared between its files (generator,
// placement, console reader, checker and runner): the flash layout the
// utility keeps, the seeded numbers, the images as placed and the sections
// of the console. Not for the campaign's users: campaign.h is theirs.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "SivoImgHeader.h"
#include "bench_board.h"
#include "board.h"
#include "campaign.h"
#include "nand_chip.h"

namespace campaign::internal {

using board::Board;
using board::NandChip;
using G = board::NandGeometry;

inline constexpr uint32_t kBlockBytes = G::kMain * G::kPagesPerBlock;

// The firmware partitions' blocks: laid end to end from block 0, whatever
// the bad blocks, so the same on every chip.
inline constexpr uint32_t kPartStart[10] = {0, 1, 3, 5, 21, 277, 317, 701, 781, 1261};
inline constexpr uint32_t kPartBlocks[10] = {1, 2, 2, 16, 256, 40, 384, 80, 480, 240};
inline constexpr int kTablePart = 1, kKernelPart = 7, kHibernationPart = 9;
// The bad block table's copies live among the top blocks.
inline constexpr uint32_t kBbtWindow = 64;

// The media partitions 10-14, laid out below the blocks the bad block table
// keeps at the top, in blocks of their sizes (Storage2 has none), each with
// its least reserve.
inline constexpr uint32_t kFirmwareEnd = 1501;
inline constexpr const char* kMediaName[5] = {"Storage1", "Storage2", "Index for Video Recording",
                                              "User Settings", "Calibration Data"};
inline constexpr int kMediaBlocks[5] = {0, 0, 96, 2, 8};
inline constexpr int kMediaMinRsv[5] = {24, 24, 24, 5, 5};

inline constexpr const char* kPartName[10] = {"Bootstrap",       "Partition Table",  "Bootloader",
                                              "SD Firmware Update Code", "System Software", "DSP uCode",
                                              "System ROM Data", "Linux Kernel",     "Linux Root FS",
                                              "Linux Hibernation Image"};

// splitmix64: the same numbers on every host and library.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  uint32_t below(uint32_t n) { return n ? static_cast<uint32_t>(next() % n) : 0; }
  uint32_t range(uint32_t lo, uint32_t hi) { return lo + below(hi - lo + 1); }  // inclusive
  bool chance(unsigned percent) { return below(100) < percent; }
  // Index by weight.
  size_t pick(std::initializer_list<unsigned> weights) {
    unsigned total = 0;
    for (unsigned w : weights) total += w;
    unsigned x = below(total);
    size_t i = 0;
    for (unsigned w : weights) {
      if (x < w) return i;
      x -= w;
      ++i;
    }
    return 0;
  }

 private:
  uint64_t state_;
};

inline const char* slotName(int slot) { return bench::kImageSlots[slot].name; }
inline int slotPartition(int slot) { return bench::kImageSlots[slot].partition; }
inline bool isTree(int slot) { return std::string(slotName(slot)) == "dtb"; }
inline bool isKernel(int slot) { return std::string(slotName(slot)) == "lnx"; }

inline uint32_t pagesOf(uint32_t bytes) { return std::max<uint32_t>(1, (bytes + G::kMain - 1) / G::kMain); }
inline uint32_t blocksOf(uint32_t bytes) { return (pagesOf(bytes) + G::kPagesPerBlock - 1) / G::kPagesPerBlock; }

// ---------------------------------------------------------------------------
// The media layout (campaign_media.cpp).

struct MediaLayout {
  std::array<uint32_t, 5> start{}, num{};
  bool operator==(const MediaLayout&) const = default;
};

MediaLayout mediaLayout(const std::vector<int>& state);
std::string describeMedia(const MediaLayout& l);

// ---------------------------------------------------------------------------
// Setting up a run (campaign_place.cpp).

struct Placed {
  ImagePlan plan;
  std::string name;
  int partition = -1;
  uint32_t begin = 0, end = 0;
  SIVO_IMG_HEADER header{};
  std::vector<uint8_t> payload;  // the bytes after the header, as placed
  bool treeFound = false;        // device tree the utility must recognise
};

// The images placed in the board's RAM and the utility's image table
// pointed at them.
std::vector<Placed> placeAll(Board& b, const std::vector<ImagePlan>& images);

// Left-over contents of some other use, on a chip the run finds holding garbage.
void writeGarbage(NandChip& chip, uint64_t seed);

// ---------------------------------------------------------------------------
// The console (campaign_console.cpp).

struct Section {
  std::string name;
  std::string text;
};

// The text printed for each announced image, from its "code found" line up
// to the next one or the report.
std::vector<Section> sections(const std::string& console);

inline bool contains(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

// A failure's code and the console lines that give its reason.
const std::vector<const char*>& reasonsFor(uint32_t code);

// The hibernation partition erased and its entry reset ("Done" after the
// erase's opening line; the CRC check's line ends in " Done" as well).
inline constexpr char kHibernationErase[] = "\r\nerase Linux Hibernation Image ...";
// Lines of the judgement that ends a run: an image, or the partition table,
// that a reader at the next start-up would not find where it was written.
inline constexpr char kNotFoundWhole[] = ": a reader at the next start-up would not find it whole";
inline constexpr char kPtbMisplaced[] = "\r\nPtb misplaced: ";
// The judgement could not be made: a read of a table block failed. Each
// image written then fails with its own line.
inline constexpr char kTableUntold[] = "\r\nCan't tell the bad block table the next start-up loads: ";
inline constexpr char kUntoldWhole[] = ": can't tell whether a reader at the next start-up would find it whole";

bool hibernationDone(const std::string& section);

// Lines by which the bad block table says that a copy could not be written.
bool tableWriteFailed(const std::string& console);

// ---------------------------------------------------------------------------
// The checker (campaign_check.cpp).

// What the earlier run on a used chip left besides the flash: the board
// model's violations and the chip's operations.
struct EarlierRun {
  std::vector<std::string> violations;
  std::vector<board::NandLogEntry> log;
};

// Judges a finished or stopped run from what the host sees afterwards and
// adds the findings to *out. start_marks: each block's state by its markers
// before the run.
void check(const Scenario& s, Board& b, const std::vector<Placed>& placed, std::vector<int> start_marks,
           const EarlierRun& earlier, const board::RunResult& r, Outcome* out);

}  // namespace campaign::internal
