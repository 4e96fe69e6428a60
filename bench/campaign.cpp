#include "campaign.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "SivoFwProg.h"
#include "SivoImgHeader.h"
#include "SivoNandPtb.h"
#include "bench_board.h"
#include "board.h"
#include "flash_records.h"
#include "fwimg.h"
#include "nand_chip.h"

namespace campaign {

namespace {

using board::Board;
using board::NandChip;
using G = board::NandGeometry;

constexpr uint32_t kBlockBytes = G::kMain * G::kPagesPerBlock;

// The firmware partitions' blocks: laid end to end from block 0, whatever
// the bad blocks, so the same on every chip.
constexpr uint32_t kPartStart[10] = {0, 1, 3, 5, 21, 277, 317, 701, 781, 1261};
constexpr uint32_t kPartBlocks[10] = {1, 2, 2, 16, 256, 40, 384, 80, 480, 240};
constexpr int kTablePart = 1, kKernelPart = 7, kHibernationPart = 9;
// The bad block table's copies live among the top blocks.
constexpr uint32_t kBbtWindow = 64;

// The media partitions 10-14, laid out below the blocks the bad block table
// keeps at the top, in blocks of their sizes (Storage2 has none), each with
// its least reserve.
constexpr uint32_t kFirmwareEnd = 1501;
const char* const kMediaName[5] = {"Storage1", "Storage2", "Index for Video Recording", "User Settings",
                                   "Calibration Data"};
constexpr int kMediaBlocks[5] = {0, 0, 96, 2, 8};
constexpr int kMediaMinRsv[5] = {24, 24, 24, 5, 5};

const char* const kPartName[10] = {"Bootstrap",       "Partition Table",  "Bootloader",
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

struct MediaLayout {
  std::array<uint32_t, 5> start{}, num{};
  bool operator==(const MediaLayout&) const = default;
};

// Zones of at most 1000 blocks, 24 spare blocks per 1000 in each, at least min_rsv.
std::pair<int, int> mediaReserve(int blocks, int min_rsv) {
  int zones = 1;
  while (zones * 1000 < blocks) ++zones;
  const int r = (blocks / zones * 24 + 999) / 1000;
  return {zones, std::max(r, min_rsv)};
}

// The media layout bring-up computes from the blocks' states (0 good, 1
// initial, 2 late): the table keeps the top blocks down to its second good
// one; below them partitions 14, 13, 12 and 11 in turn, each its blocks plus
// reserve, grown over the initial-bad blocks it covers; then partition 10 in
// the gap down to the firmware partitions, ending below a multiple of its
// zone count.
MediaLayout mediaLayout(const std::vector<int>& state) {
  MediaLayout l;
  int kept = 2;
  for (int i = 0; i < kept; ++i)
    if (state[G::kBlocks - 1 - i] != 0) ++kept;
  int end = static_cast<int>(G::kBlocks) - kept;
  if (end <= static_cast<int>(kFirmwareEnd)) return l;
  for (int m : {4, 3, 2, 1}) {
    if (kMediaBlocks[m] > 0) {
      const auto [zones, rsv] = mediaReserve(kMediaBlocks[m], kMediaMinRsv[m]);
      int num = rsv * zones + kMediaBlocks[m];
      for (int i = 0; i < num && end - 1 - i >= 0; ++i)
        if (state[end - 1 - i] == 1) ++num;
      l.num[m] = num;
      end -= num;
    }
    l.start[m] = end;
    if (end < static_cast<int>(kFirmwareEnd)) return l;
  }
  const int top = static_cast<int>(l.start[1]);
  const int gap = top - static_cast<int>(kFirmwareEnd);
  if (gap > 0) {
    const auto [zones, rsv] = mediaReserve(gap, kMediaMinRsv[0]);
    const int count = gap - top % zones;
    if (rsv * zones < count) {
      l.start[0] = kFirmwareEnd;
      l.num[0] = count;
    }
  }
  return l;
}

std::string describeMedia(const MediaLayout& l) {
  std::string d;
  for (int m = 0; m < 5; ++m) d += (m ? ", " : "") + std::to_string(l.start[m]) + "+" + std::to_string(l.num[m]);
  return d;
}

const char* slotName(int slot) { return bench::kImageSlots[slot].name; }
int slotPartition(int slot) { return bench::kImageSlots[slot].partition; }
bool isTree(int slot) { return std::string(slotName(slot)) == "dtb"; }
bool isKernel(int slot) { return std::string(slotName(slot)) == "lnx"; }

uint32_t pagesOf(uint32_t bytes) { return std::max<uint32_t>(1, (bytes + G::kMain - 1) / G::kMain); }
uint32_t blocksOf(uint32_t bytes) { return (pagesOf(bytes) + G::kPagesPerBlock - 1) / G::kPagesPerBlock; }

// ---------------------------------------------------------------------------
// The generator.

uint32_t imageSize(Rng& r, int slot) {
  const std::string name = slotName(slot);
  if (name == "bst") {
    switch (r.pick({10, 10, 20, 60})) {
      case 0: return r.below(100);
      case 1: return 2048;
      case 2: return r.range(512, 2048);
      default: return r.range(1, 2048);
    }
  }
  if (name == "dtb") return r.range(64, 4096);
  const uint32_t limit = name == "bld" ? 2 * kBlockBytes : name == "sys" ? 5 * kBlockBytes : 3 * kBlockBytes;
  switch (r.pick({15, 10, 75})) {
    case 0: return kBlockBytes * r.range(1, limit / kBlockBytes);  // whole blocks
    case 1: return kBlockBytes * r.range(1, limit / kBlockBytes - 1) + r.range(1, 2);
    default: return r.range(1, limit);
  }
}

// A kernel around the longest that leaves the partition's last block to the
// device tree: 79 blocks (the longest), a little less, one byte more, or up
// to a whole block more (the partition's size: refused all the same).
uint32_t kernelAtReserve(Rng& r) {
  const uint32_t longest = (kPartBlocks[kKernelPart] - 1) * kBlockBytes;
  switch (r.pick({30, 25, 25, 20})) {
    case 0: return longest;
    case 1: return longest - r.range(1, kBlockBytes - 1);
    case 2: return longest + 1;
    default: return longest + r.range(2, kBlockBytes);
  }
}

std::vector<ImagePlan> randomImages(Rng& r, bool damage) {
  static constexpr unsigned kCarried[bench::kNumImageSlots] = {70, 60, 40, 70, 40, 40, 35, 0, 25};
  std::vector<ImagePlan> images;
  bool kernel = false;
  for (int slot = 0; slot < bench::kNumImageSlots; ++slot) {
    const bool carried = isTree(slot) ? r.chance(kernel ? 80 : 10) : r.chance(kCarried[slot]);
    if (!carried) continue;
    ImagePlan img;
    img.slot = slot;
    img.size = imageSize(r, slot);
    img.seed = r.next();
    if (isKernel(slot)) kernel = true;
    if (isTree(slot)) {
      img.tree = static_cast<Tree>(r.pick({75, 15, 10}));
    } else if (damage && r.chance(12)) {
      const std::string name = slotName(slot);
      const bool oversize_ok = name == "bst" || name == "bld";
      img.damage = static_cast<Damage>(
          1 + r.pick({10, 10, 10, 10, 10, 10, 3, static_cast<unsigned>(oversize_ok ? 10 : 0)}));
      switch (img.damage) {
        case Damage::kCrc: img.damageArg = r.below(32); break;
        case Damage::kLenShort: img.damageArg = r.range(1, 4096); break;
        case Damage::kLenPastRegion: img.damageArg = r.range(1, 4096); break;
        case Damage::kLenHuge: img.damageArg = 0x40000000u + r.below(0xBFFFFF00u); break;
        case Damage::kOversize:
          img.size = name == "bst" ? r.range(2049, 4096) : 2 * kBlockBytes + r.range(1, 40000);
          break;
        default: break;
      }
    }
    images.push_back(img);
  }
  return images;
}

// Blocks a run of these images will write: from each partition's start, the
// blocks its image needs and a couple more (for those that fail).
std::vector<uint32_t> dataBlocks(const std::vector<ImagePlan>& images) {
  std::vector<uint32_t> blocks;
  for (const ImagePlan& img : images) {
    const int part = slotPartition(img.slot);
    if (isTree(img.slot)) {
      blocks.push_back(kPartStart[part] + kPartBlocks[part] - 1);
      continue;
    }
    const uint32_t n = std::min(blocksOf(img.size) + 2, kPartBlocks[part]);
    for (uint32_t i = 0; i < n; ++i) blocks.push_back(kPartStart[part] + i);
  }
  return blocks;
}

uint32_t pickBlock(Rng& r, const std::vector<uint32_t>& data, unsigned data_w, unsigned table_w,
                   unsigned top_w, unsigned hib_w, unsigned any_w) {
  static constexpr uint32_t kInteresting[] = {0,   1,   2,   3,   4,    5,    6,    20,   21,
                                              22,  276, 277, 278, 316,  317,  700,  701,  702,
                                              779, 780, 781, 1260, 1261, 1262, 1500, 4095, 4094,
                                              4093, 4092, 4091, 4064, 4033, 4032, 4031};
  switch (r.pick({data.empty() ? 0 : data_w, table_w, top_w, hib_w, any_w, 10})) {
    case 0: return data[r.below(static_cast<uint32_t>(data.size()))];
    case 1: return 1 + r.below(2);
    case 2: return G::kBlocks - 1 - r.below(4);
    case 3: return kPartStart[kHibernationPart] + r.below(kPartBlocks[kHibernationPart]);
    case 4: return r.below(G::kBlocks);
    default: return kInteresting[r.below(sizeof kInteresting / sizeof kInteresting[0])];
  }
}

// A page of the block that the run is likely to program or read.
uint32_t pickPage(Rng& r, uint32_t block) {
  if (block >= G::kBlocks - kBbtWindow) return r.chance(80) ? 0 : r.below(4);
  if (block == 1 || block == 2) return r.chance(80) ? r.below(3) : r.range(2, 3);
  switch (r.pick({20, 50, 30})) {
    case 0: return r.range(2, 3);  // the bad-block markers' pages
    case 1: return r.below(4);
    default: return r.below(G::kPagesPerBlock);
  }
}

}  // namespace

const char* damageName(Damage d) {
  switch (d) {
    case Damage::kNone: return "none";
    case Damage::kMagic: return "magic";
    case Damage::kVersion: return "version";
    case Damage::kDate: return "date";
    case Damage::kCrc: return "crc";
    case Damage::kLenShort: return "len-short";
    case Damage::kLenPastRegion: return "len-past-region";
    case Damage::kLenHuge: return "len-huge";
    case Damage::kOversize: return "oversize";
  }
  return "?";
}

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

std::string Outcome::findingsText() const {
  std::string s;
  for (const auto& f : findings) s += std::string(kindName(f.kind)) + ": " + f.text + "\n";
  return s;
}

Scenario generate(uint64_t seed) {
  Rng r(seed);
  Scenario s;
  s.seed = seed;
  s.start = static_cast<Start>(r.pick({40, 35, 25}));
  s.images = randomImages(r, true);
  if (s.start == Start::kUsed) s.previous = randomImages(r, false);
  if (s.start == Start::kGarbage) s.garbageSeed = r.next();

  const std::vector<uint32_t> data = dataBlocks(s.images);
  static constexpr size_t kCounts[] = {0, 1, 2, 3, 4, 6};
  for (size_t n = kCounts[r.pick({35, 25, 15, 10, 8, 7})]; n > 0; --n)
    s.factoryBad.push_back(pickBlock(r, data, 45, 10, 10, 5, 10));
  for (size_t n = r.pick({50, 30, 15, 5}); n > 0; --n)
    s.failErase.push_back(pickBlock(r, data, 40, 15, 15, 15, 5));
  for (size_t n = r.pick({45, 30, 15, 10}); n > 0; --n) {
    const uint32_t block = pickBlock(r, data, 50, 20, 15, 0, 5);
    s.failProgram.push_back({block, pickPage(r, block)});
  }
  for (size_t n = r.pick({40, 30, 15, 10, 5}); n > 0; --n) {
    const uint32_t block = pickBlock(r, data, 50, 20, 15, 0, 5);
    const uint32_t nbits = r.chance(50) ? r.range(1, 6) : r.range(7, 12);
    s.flips.push_back({block, pickPage(r, block), r.below(G::kSectors), nbits});
  }
  std::sort(s.factoryBad.begin(), s.factoryBad.end());
  s.factoryBad.erase(std::unique(s.factoryBad.begin(), s.factoryBad.end()), s.factoryBad.end());

  // Drawn apart, so that adding them left every earlier seed's scenario as it was.
  Rng more(seed ^ 0x5eed0f0a11ed0001ull);
  if (s.start == Start::kUsed && more.chance(30)) s.previousBudget = more.range(1'000'000, 30'000'000);
  Rng wider(seed ^ 0x5eed0f0a11ed0002ull);
  for (ImagePlan& img : s.images)
    if (isKernel(img.slot) && wider.chance(30)) img.size = kernelAtReserve(wider);
  const std::vector<uint32_t> written = dataBlocks(s.images);
  for (size_t n = wider.pick({55, 30, 15}); n > 0; --n) {
    const uint32_t block = pickBlock(wider, written, 50, 20, 15, 0, 5);
    const uint32_t page = pickPage(wider, block);
    // Half of them in the last sector, which a compare of part of the page misses.
    const uint32_t offset = wider.chance(50) ? wider.range(3 * G::kSectorMain, G::kMain - 1) : wider.below(G::kMain);
    s.alters.push_back({block, page, offset});
  }
  return s;
}

std::string describe(const Scenario& s) {
  static const char* const kStart[] = {"blank", "used", "garbage"};
  std::string d = "seed " + std::to_string(s.seed) + ": " + kStart[static_cast<int>(s.start)] + " chip; images";
  auto images = [](const std::vector<ImagePlan>& list) {
    std::string t;
    for (const ImagePlan& img : list) {
      t += std::string(" ") + slotName(img.slot) + ":" + std::to_string(img.size);
      if (img.damage != Damage::kNone) t += std::string("(") + damageName(img.damage) + ")";
      if (isTree(img.slot) && img.tree != Tree::kValid)
        t += img.tree == Tree::kVersion16 ? "(v16)" : "(bad magic)";
    }
    return t.empty() ? std::string(" none") : t;
  };
  d += images(s.images);
  if (s.start == Start::kUsed) {
    d += "; earlier run" + images(s.previous);
    if (s.previousBudget) d += " cut short after " + std::to_string(s.previousBudget) + " instructions";
  }
  if (!s.factoryBad.empty()) {
    d += "; factory-bad";
    for (uint32_t b : s.factoryBad) d += " " + std::to_string(b);
  }
  for (uint32_t b : s.failErase) d += "; fail-erase " + std::to_string(b);
  for (const PageFault& f : s.failProgram)
    d += "; fail-program " + std::to_string(f.block) + ":" + std::to_string(f.page);
  for (const Flip& f : s.flips)
    d += "; flip " + std::to_string(f.block) + ":" + std::to_string(f.page) + ":" +
         std::to_string(f.sector) + ":" + std::to_string(f.nbits);
  for (const Alter& a : s.alters)
    d += "; alter-program " + std::to_string(a.block) + ":" + std::to_string(a.page) + ":" +
         std::to_string(a.offset);
  return d;
}

// ---------------------------------------------------------------------------
// Setting up a run.

namespace {

struct Placed {
  ImagePlan plan;
  std::string name;
  int partition = -1;
  uint32_t begin = 0, end = 0;
  SIVO_IMG_HEADER header{};
  std::vector<uint8_t> payload;  // the bytes after the header, as placed
  bool treeFound = false;        // device tree the utility must recognise
};

std::vector<uint8_t> treePayload(const ImagePlan& img) {
  std::vector<uint8_t> p = fwimg::randomPayload(img.size, img.seed);
  auto be32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4 && at + i < p.size(); ++i) p[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  };
  be32(0, img.tree == Tree::kBadMagic ? 0xd00dfeedu ^ 0x100u : 0xd00dfeedu);
  be32(4, static_cast<uint32_t>(p.size()));
  be32(20, img.tree == Tree::kVersion16 ? 16 : 17);
  return p;
}

// The image file with its damage, placed at *at (a 2 KiB boundary in the
// free RAM above the utility) with zero fill up to the next page and a zero
// page after; *at moves past it.
Placed place(Board& b, const ImagePlan& img, uint32_t* at) {
  Placed p;
  p.plan = img;
  p.name = slotName(img.slot);
  p.partition = slotPartition(img.slot);
  p.payload = isTree(img.slot) ? treePayload(img) : fwimg::randomPayload(img.size, img.seed);
  fwimg::HeaderFields fields;
  fields.version = SIVO_IMG_VERSION(1, img.slot, img.seed & 0xffff);
  fields.date = SIVO_IMG_DATE(2026, 1 + img.seed % 12, 1 + (img.seed >> 8) % 28);
  fields.mem_addr = 0x00100000u * (img.slot + 1);
  fields.flag = static_cast<uint32_t>(img.seed >> 16) & 0xffff;
  std::vector<uint8_t> file = fwimg::build(p.payload, fields);
  SIVO_IMG_HEADER h;
  std::memcpy(&h, file.data(), sizeof h);
  switch (img.damage) {
    case Damage::kMagic: h.Magic ^= 0x00010000u; break;
    case Damage::kVersion: h.VerNum = 0; break;
    case Damage::kDate: h.VerDate = 0; break;
    case Damage::kCrc: h.Crc32 ^= 1u << img.damageArg; break;
    case Damage::kLenShort: h.ImgLen -= std::min(h.ImgLen, img.damageArg); break;
    case Damage::kLenPastRegion: h.ImgLen += img.damageArg + 2048; break;
    case Damage::kLenHuge: h.ImgLen = img.damageArg; break;
    default: break;
  }
  std::memcpy(file.data(), &h, sizeof h);
  p.header = h;
  const uint32_t region = static_cast<uint32_t>((file.size() + G::kMain - 1) / G::kMain * G::kMain);
  file.resize(region + G::kMain, 0);
  if (*at + file.size() > Board::kResultAddr) {
    std::fprintf(stderr, "campaign: the carried images overflow the free RAM\n");
    std::abort();
  }
  b.writeBytes(*at, file.data(), file.size());
  p.begin = *at;
  p.end = p.begin + region;
  *at += static_cast<uint32_t>(file.size());
  p.treeFound = isTree(img.slot) && img.tree == Tree::kValid;
  return p;
}

// Points the utility's image table at the placed images; the others are
// not carried.
void patchTable(Board& b, const std::vector<Placed>& placed) {
  for (const bench::ImageSlot& slot : bench::kImageSlots) {
    uint32_t begin = 0, end = 0;
    for (const Placed& p : placed)
      if (p.name == slot.name) begin = p.begin, end = p.end;
    b.write32(b.sym(std::string("begin_") + slot.name + "_image"), begin);
    b.write32(b.sym(std::string("end_") + slot.name + "_image"), end);
  }
}

std::vector<Placed> placeAll(Board& b, const std::vector<ImagePlan>& images) {
  std::vector<Placed> placed;
  // Between the utility's end and its result record: room for a kernel as
  // long as its partition besides the other images.
  uint32_t at = (b.sym("end") + 0xffff) & ~0xffffu;
  for (const ImagePlan& img : images) placed.push_back(place(b, img, &at));
  patchTable(b, placed);
  return placed;
}

// Left-over contents of some other use: pages of data with the controller's
// ECC, raw pages, and now and then a block marked bad in use. No page gets a
// factory marker (that would make the block factory-bad) or a table pattern.
void writeGarbage(NandChip& chip, uint64_t seed) {
  Rng r(seed);
  std::vector<uint32_t> blocks;
  for (int i = 0; i < 4; ++i) blocks.push_back(r.below(8));
  for (int i = 0; i < 6; ++i) blocks.push_back(kPartStart[r.below(10)] + r.below(3));
  for (int i = 0; i < 4; ++i) blocks.push_back(G::kBlocks - 1 - r.below(kBbtWindow));
  for (int i = 0; i < 10; ++i) blocks.push_back(r.below(G::kBlocks));
  // Each block written once after an erase, as the other software left it:
  // no page of it programmed more often than the chip allows.
  std::sort(blocks.begin(), blocks.end());
  blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
  uint8_t page[G::kPageBytes];
  for (uint32_t block : blocks) {
    chip.erase(block);
    const uint32_t pages = r.chance(30) ? G::kPagesPerBlock : r.range(1, 8);
    const bool raw = r.chance(30);
    for (uint32_t p = 0; p < pages; ++p) {
      const std::vector<uint8_t> bytes = fwimg::randomPayload(G::kPageBytes, r.next());
      std::memcpy(page, bytes.data(), sizeof page);
      if (!raw) std::memset(page + G::kMain, 0xFF, G::kSpare);
      page[G::kMain] = 0xFF;
      if (raw && p == 0) std::memset(page + G::kMain + 1, 0xA5, 4);  // never a table pattern
      if (raw) chip.writeRaw(block, p, page);
      else chip.program(block, p, page, true);
    }
    if (r.chance(10)) {  // marked bad in use by the other software
      chip.readRaw(block, 2, page);
      page[G::kMain] = 0x00;
      chip.writeRaw(block, 2, page);
    }
  }
  chip.clearLog();
}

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

// ---------------------------------------------------------------------------
// The console.

struct Section {
  std::string name;
  std::string text;
};

// The text printed for each announced image, from its "code found" line up
// to the next one or the report.
std::vector<Section> sections(const std::string& console) {
  static const std::string kFound = " code found in firmware!\n";
  const size_t report = console.find("------ Report ------");
  std::vector<Section> out;
  size_t at = 0;
  while ((at = console.find(kFound, at)) != std::string::npos && at < report) {
    // The line opens with "\r " ("\r\n " for the bootstrap).
    const size_t line = console.find_last_of("\r\n", at) + 1;
    Section s;
    s.name = console.substr(line + 1, at - line - 1);
    const size_t next = std::min(console.find(kFound, at + kFound.size()), report);
    s.text = console.substr(at, next == std::string::npos ? std::string::npos : next - at);
    out.push_back(s);
    at += kFound.size();
  }
  return out;
}

bool contains(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

// A failure's code and the console lines that give its reason.
const std::vector<const char*>& reasonsFor(uint32_t code) {
  static const std::map<uint32_t, std::vector<const char*>> kReasons = {
      {1, {"wrong magic!", "program failed. <block", "read failed. <block", "check failed. <block",
           "erase failed. <block", "bad block found. <block", "mark bad block failed. <block"}},
      {2, {"length is bigger", "Please reserve 1 block", "invalid image length!"}},
      {3, {" failed!", "Set ptb failed"}},
      {4, {"invalid version!", "set meta failed"}},
      {5, {"invalid date!"}},
  };
  static const std::vector<const char*> kNone;
  const auto it = kReasons.find(code);
  return it == kReasons.end() ? kNone : it->second;
}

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

// The hibernation partition erased and its entry reset ("Done" after the
// erase's opening line; the CRC check's line ends in " Done" as well).
const char kHibernationErase[] = "\r\nerase Linux Hibernation Image ...";

bool hibernationDone(const std::string& section) {
  const size_t erase = section.find(kHibernationErase);
  return erase != std::string::npos && section.find("Done", erase) != std::string::npos;
}

// Lines by which the bad block table says that a copy could not be written.
bool tableWriteFailed(const std::string& console) {
  for (const char* line : {"No space left to write bad block table.", "Erase failed. <block",
                           "Program failed. <block", "Read failed. <block", "Check failed. <block",
                           "Check spare failed. <block", "Update BBT failed!"})
    if (contains(console, line)) return true;
  return false;
}

// ---------------------------------------------------------------------------
// The checker.

class Checker {
 public:
  // start_marks: each block's state by its markers before the run.
  Checker(const Scenario& s, Board& b, const std::vector<Placed>& placed, std::vector<int> start_marks,
          Outcome* out)
      : s_(s), b_(b), chip_(b.nandChip()), placed_(placed), startMarks_(std::move(start_marks)), out_(out) {
    for (const PageFault& f : s.failProgram) faulty_.insert(f.block);
    for (const Alter& a : s.alters) faulty_.insert(a.block);
    for (uint32_t blk : s.failErase) faulty_.insert(blk);
    for (const Flip& f : s.flips)
      if (f.nbits > 6) faulty_.insert(f.block);
    for (uint32_t blk : s.factoryBad) faulty_.insert(blk);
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
    checkReport();
    checkPartitions();
    checkLeftovers();
    checkHibernation();
    const Bbt bbt = checkTable();
    checkRecords(bbt);
  }

 private:
  struct Bbt {
    bool found = false;
    std::vector<int> states;  // per block, from the main copy (else the mirror)
  };

  void add(Kind k, const std::string& text) { out_->findings.push_back({k, text}); }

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

  void checkViolations() {
    for (const auto& v : b_.violations()) add(Kind::kViolation, v);
    const std::set<uint32_t> factory(s_.factoryBad.begin(), s_.factoryBad.end());
    std::set<std::pair<int, uint32_t>> seen;
    for (const auto& e : chip_.log()) {
      if ((e.op != board::NandOp::Erase && e.op != board::NandOp::Program) || !factory.count(e.block))
        continue;
      if (!seen.insert({static_cast<int>(e.op), e.block}).second) continue;
      add(Kind::kViolation, std::string(e.op == board::NandOp::Erase ? "erase" : "program") +
                                " of factory-bad block " + std::to_string(e.block));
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
      if (said_ok == said_failed || said_ok != (c == 0))
        add(Kind::kReport, name + ": outcome line disagrees with code " + std::to_string(c));
      char line[64];
      std::snprintf(line, sizeof line, "\r%-26s:\t%s", name.c_str(), c == 0 ? "success\n" : "FAILED!\n");
      if (!contains(con.substr(std::min(con.size(), con.find("------ Report ------"))), line))
        add(Kind::kReport, name + ": report line missing or wrong for code " + std::to_string(c));
      if (c != 0) {
        bool reason = false;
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

  // A block of the range with a fault and no markers in its cells.
  bool unmarkedFailure(uint32_t start, uint32_t count) const {
    for (uint32_t blk = start; blk < start + count; ++blk)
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
    // A block that failed without its markers reaching the cells may be
    // recorded bad nowhere on flash, which fails the image even with the
    // image written.
    if (c == 1 && unmarkedFailure(kPartStart[part], count)) return;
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

  bool blockBad(uint32_t blk, const Bbt* bbt) const {
    if (fwtest::markerState(chip_, blk) != 0) return true;
    return bbt && bbt->found && bbt->states[blk] != 0;
  }

  // The image as a reader finds it: the range's blocks in order, skipping
  // those marked bad in the cells or the table, whole pages until its length.
  std::vector<uint8_t> readBack(uint32_t start, uint32_t count, uint32_t len, const Bbt* bbt) const {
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

  void checkPartitions() {
    const Bbt bbt = loadBbt();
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
        if (blockBad(tblk, &bbt) || !samePrefix(readBack(tblk, 1, tlen, &bbt), t->payload, tlen))
          add(Kind::kSilentCorruption, "Linux Kernel reported a success, but its device tree is not in block " +
                                           std::to_string(tblk));
      }
      if (!samePrefix(readBack(kPartStart[part], count, len, &bbt), img->payload, len))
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

  // A copy: from the top down, the first block not marked bad whose page 0
  // holds the pattern in spare bytes 1-4. A block marked bad keeps a copy
  // whose write failed (its erase failed), which no search takes. The
  // pattern is read from the cells: flips that a raw read would add to it
  // hide the copy from a search, not from the flash.
  std::optional<uint32_t> findCopy(const char* pattern) {
    for (uint32_t blk = G::kBlocks - 1; blk >= G::kBlocks - kBbtWindow; --blk) {
      if (fwtest::markerState(chip_, blk) != 0) continue;
      const std::vector<uint8_t> page = pageCells(chip_, blk, 0);
      if (std::memcmp(&page[G::kMain + 1], pattern, 4) == 0) return blk;
    }
    return std::nullopt;
  }

  std::optional<std::vector<int>> decodeCopy(uint32_t blk) {
    std::vector<uint8_t> page(G::kPageBytes);
    board::EccOutcome ecc;
    chip_.read(blk, 0, page.data(), true, &ecc);
    if (ecc.uncorrectable) return std::nullopt;
    std::vector<int> states(G::kBlocks);
    for (uint32_t b = 0; b < G::kBlocks; ++b) states[b] = fwtest::tableCopyState(page, b);
    return states;
  }

  Bbt loadBbt() {
    Bbt bbt;
    for (const char* pattern : {"Bbt2", "3tbB"}) {
      const auto blk = findCopy(pattern);
      if (!blk) continue;
      if (auto states = decodeCopy(*blk)) {
        bbt.found = true;
        bbt.states = *states;
        return bbt;
      }
    }
    return bbt;
  }

  // Blocks whose state the table may record either way: a marker page that
  // cannot be programmed, flips that reach a marker as the utility reads it,
  // and block 0, which the table cannot record as bad.
  bool ambiguous(uint32_t blk) {
    if (blk == 0) return true;
    for (const PageFault& f : s_.failProgram)
      if (f.block == blk && (f.page == 2 || f.page == 3)) return true;
    for (const Flip& f : s_.flips)
      if (f.block == blk && f.page < 4 && f.sector == 0) return readMarkers(chip_, blk) != fwtest::markerState(chip_, blk);
    return false;
  }

  void checkFactoryMarks(const std::vector<int>* states, bool cells_only) {
    for (uint32_t blk : s_.factoryBad) {
      if (fwtest::markerState(chip_, blk) != 1)
        add(Kind::kLostFactoryMark, "block " + std::to_string(blk) + " lost its factory marker in the cells");
      if (!cells_only && states && (*states)[blk] != 1)
        add(Kind::kLostFactoryMark, "a table copy records factory-bad block " + std::to_string(blk) +
                                        " as state " + std::to_string((*states)[blk]));
    }
  }

  bool programmedPage0(uint32_t blk) const {
    for (const auto& e : chip_.log())
      if (e.op == board::NandOp::Program && e.block == blk && e.page == 0) return true;
    return false;
  }

  Bbt checkTable() {
    const bool relaxed = tableWriteFailed(out_->console);
    checkFactoryMarks(nullptr, true);
    Bbt first;
    for (const char* pattern : {"Bbt2", "3tbB"}) {
      const auto blk = findCopy(pattern);
      if (!blk) {
        if (!relaxed) add(Kind::kTable, std::string("no copy with pattern ") + pattern);
        continue;
      }
      const auto states = decodeCopy(*blk);
      if (!states) {
        // A copy left by an earlier run may sit on a page that reads badly
        // now; one written by this run was read back.
        if (!relaxed && programmedPage0(*blk))
          add(Kind::kTable, std::string("copy ") + pattern + " in block " + std::to_string(*blk) + " unreadable");
        continue;
      }
      if (!first.found) first = Bbt{true, *states};
      checkFactoryMarks(&*states, false);
      if (relaxed) continue;
      int reported = 0;
      for (uint32_t b = 0; b < G::kBlocks; ++b) {
        if (chip_.isFactoryBad(b)) continue;  // counted as lost factory marks above
        const int truth = fwtest::markerState(chip_, b) == 0 ? 0 : 2;
        if ((*states)[b] == truth || ambiguous(b)) continue;
        if (reported++ < 4)
          add(Kind::kTable, std::string("copy ") + pattern + " in block " + std::to_string(*blk) + ": block " +
                                std::to_string(b) + " recorded as " + std::to_string((*states)[b]) +
                                ", its marks say " + std::to_string(truth));
      }
    }
    return first;
  }

  static SIVO_NAND_PART_s entryFor(const SIVO_IMG_HEADER& h) {
    return SIVO_NAND_PART_s{h.Crc32, h.VerNum, h.VerDate, h.ImgLen, h.MemAddr, h.Flag, SIVO_NAND_PTB_MAGIC};
  }

  void checkRecords(const Bbt& bbt) {
    // Which partitions were processed since the table was last lost (a
    // failed write, or a read that failed and rebuilt it): their entries
    // must stand in the table, and the last write must have worked.
    std::vector<int> after;
    bool any_write = false, last_write_ok = true, hibernation_cleared = false;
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
        after.clear();
        last_write_ok = false;
        hibernation_cleared = false;
        continue;
      }
      if (contains(sec.text, "Can't get ptb")) {
        after.clear();
        hibernation_cleared = false;
      }
      if (succeeded(part)) {
        after.push_back(part);
        any_write = last_write_ok = true;
      }
      if (hibernationDone(sec.text)) any_write = last_write_ok = hibernation_cleared = true;
    }
    if (!any_write || !last_write_ok) return;
    std::optional<uint32_t> tblk;
    for (uint32_t blk = kPartStart[kTablePart]; blk < kPartStart[kTablePart] + kPartBlocks[kTablePart]; ++blk)
      if (!blockBad(blk, &bbt)) {
        tblk = blk;
        break;
      }
    if (!tblk) {
      add(Kind::kRecords, "no usable block in the partition-table partition");
      return;
    }
    const SIVO_NAND_PART_TABLE_s t = fwtest::decodePartTable(chip_, *tblk);
    const SIVO_NAND_PART_META_s m = fwtest::decodeMeta(chip_, *tblk);
    const std::string where = " (table block " + std::to_string(*tblk) + ")";
    for (int part : after) {
      const Placed* img = imageFor(part);
      const SIVO_NAND_PART_s want = entryFor(img->header);
      if (std::memcmp(&t.Part[part], &want, sizeof want) != 0)
        add(Kind::kSilentCorruption, std::string(kPartName[part]) + " reported a success, but its table entry differs" + where);
    }
    for (int part = 0; part < 10; ++part)
      if (t.Part[part].Magic != SIVO_NAND_PTB_MAGIC)
        add(Kind::kRecords, "table entry " + std::to_string(part) + " without its magic" + where);
    const SIVO_NAND_PART_s empty{0, 0, 0, 0, 0, 0, SIVO_NAND_PTB_MAGIC};
    if (hibernation_cleared && std::memcmp(&t.Part[kHibernationPart], &empty, sizeof empty) != 0)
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
    checkErasedAfter(kPartName[kTablePart], kPartStart[kTablePart], kPartBlocks[kTablePart],
                     fwtest::kMetaFirstPage + fwtest::kMetaPages, bbt);
  }

  // The media entries as bring-up laid them out from the table it began
  // with. A block's state then is what its markers said before the run,
  // with two kinds of exception. A late mark may have gone: the bad block
  // table's copies may go to a late-bad block among the top ones, whose
  // clean erase makes it good. And a fault in a block may have marked it
  // during the bring-up, late or (failing twice) initial. Every layout
  // those states allow will do.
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
      if (chip_.isFactoryBad(blk)) continue;
      if (faulty_.count(blk)) unsure.push_back({blk, {0, 1, 2}});
      else if (startMarks_[blk] == 2) unsure.push_back({blk, {0, 2}});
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
  void checkErasedAfter(const std::string& name, uint32_t start, uint32_t count, uint32_t pages, const Bbt& bbt) {
    const std::set<uint32_t> failing_erase(s_.failErase.begin(), s_.failErase.end());
    uint32_t blk = start;
    for (; blk < start + count && pages > 0; ++blk)
      if (!blockBad(blk, &bbt)) pages -= std::min(pages, G::kPagesPerBlock);
    for (; blk < start + count; ++blk) {
      if (chip_.isFactoryBad(blk) || failing_erase.count(blk)) continue;
      if (bbt.found && bbt.states[blk] == 1 && faulty_.count(blk)) continue;
      if (fwtest::blockErased(chip_, blk)) continue;
      add(Kind::kWrongOutcome, name + ": block " + std::to_string(blk) + ", past the block with the last page, is not erased");
      return;
    }
  }

  // Every range an image was written to: the image's pages, then erased blocks.
  void checkLeftovers() {
    const Bbt bbt = loadBbt();
    for (int part = 0; part < 10; ++part) {
      const Placed* img = imageFor(part);
      if (!img || admissionCode(part, *img) != 0) continue;
      const uint32_t c = code(part);
      if (c != 0 && c != 3 && c != 4) continue;  // the write failed, or the table update after it
      uint32_t count = kPartBlocks[part];
      if (part == kKernelPart && tree() && tree()->treeFound) --count;
      checkErasedAfter(kPartName[part], kPartStart[part], count, pagesOf(img->header.ImgLen), bbt);
    }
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
  Outcome* out_;
  SIVO_FWPROG_RESULT_s result_{};
  std::set<uint32_t> faulty_;
  bool hibernationErased_ = false;
};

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
  if (s.start == Start::kUsed) {
    // The same utility ran on this chip before, with other images.
    auto earlier = newBoard(opt);
    NandChip& before = earlier->nandChip();
    for (uint32_t blk : s.factoryBad) before.markFactoryBad(blk);
    placeAll(*earlier, s.previous);
    earlier->runImage(s.previousBudget ? s.previousBudget : opt.budget);
    bench::copyFlash(before, chip);
  }
  for (uint32_t blk : s.factoryBad) chip.markFactoryBad(blk);
  chip.clearLog();
  const std::vector<Placed> placed = placeAll(*b, s.images);
  for (const PageFault& f : s.failProgram) chip.failProgram(f.block, f.page);
  for (uint32_t blk : s.failErase) chip.failErase(blk);
  for (const Flip& f : s.flips) chip.addFlips(f.block, f.page, f.sector, f.nbits);
  for (const Alter& a : s.alters) chip.alterProgram(a.block, a.page, a.offset);

  std::vector<int> start_marks(G::kBlocks);
  for (uint32_t blk = 0; blk < G::kBlocks; ++blk) start_marks[blk] = fwtest::markerState(chip, blk);

  const board::RunResult r = b->runImage(opt.budget);
  if (opt.afterRun) opt.afterRun(*b);
  out.stop = r.describe();
  out.console = b->console();
  out.violations = b->violations();
  Checker(s, *b, placed, std::move(start_marks), &out).check(r);
  return out;
}

}  // namespace campaign
