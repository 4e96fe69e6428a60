// The generator: a seed's scenario, and its description.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "campaign.h"
#include "campaign_internal.h"

namespace campaign {

using namespace internal;

namespace {

// Seeds in a hundred that also fail a block unmarked: a table copy's block,
// and a block of an image's range. Rare enough that most seeds run as before.
constexpr unsigned kTableCopyUnmarkedPercent = 8;
constexpr unsigned kImageRangeUnmarkedPercent = 10;
// Seeds in a hundred whose table copy's page 0 is weak where the pattern
// lies: a raw read sees another spare than the cells hold.
constexpr unsigned kTableCopyWeakPercent = 10;
// Used chips in a hundred whose earlier run had faults of its own (about one
// seed in seven); of those, how many in a hundred also fail this run's table
// copy without markers, which keeps the earlier run's copy in the search's way.
constexpr unsigned kEarlierRunFaultsPercent = 40;
constexpr unsigned kEarlierFaultsStaleCopyPercent = 35;
// Seeds in a hundred whose table copy's page 0 stores another table, its
// block's marker program failing.
constexpr unsigned kTableCopyAlteredPercent = 7;
// Used chips in a hundred whose earlier run left a table copy that holds a
// factory-bad block late-bad, without markers on the copy's block; and, when
// no drawn factory-bad block is one this run's erases reach, how many in a
// hundred make such a block factory-bad rather than take another drawn one.
constexpr unsigned kEarlierCopyMisstatesFactoryBadPercent = 20;
constexpr unsigned kMisstatedBlockReachedPercent = 85;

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


// A block whose erase and marker program both fail: its failure reaches no
// markers (the marking programs the spares of pages 2 and 3 at once, so a
// failing page 2 fails it), and only a bad block table copy can keep a
// reader off it.
void addUnmarkedFailure(Scenario& s, uint32_t block) {
  if (std::binary_search(s.factoryBad.begin(), s.factoryBad.end(), block)) return;  // never touched
  if (std::find(s.failErase.begin(), s.failErase.end(), block) == s.failErase.end()) s.failErase.push_back(block);
  const bool marker_fails = std::any_of(s.failProgram.begin(), s.failProgram.end(), [&](const PageFault& f) {
    return f.block == block && f.page == 2;
  });
  if (!marker_fails) s.failProgram.push_back({block, 2});
}

// One of the `among` highest blocks not factory-bad: the table's copies go
// to the highest two on a chip's first bring-up, and on down from there.
uint32_t highBlock(Rng& r, const std::vector<uint32_t>& factory_bad, size_t among) {
  std::vector<uint32_t> top;
  for (uint32_t blk = G::kBlocks - 1; top.size() < among && blk >= G::kBlocks - kBbtWindow; --blk)
    if (!std::binary_search(factory_bad.begin(), factory_bad.end(), blk)) top.push_back(blk);
  return top[r.below(static_cast<uint32_t>(top.size()))];
}

// The block of the main or the mirror copy of the bad block table.
uint32_t tableCopyBlock(Rng& r, const std::vector<uint32_t>& factory_bad) { return highBlock(r, factory_bad, 2); }

// Flips in sector 0 of page 0 of one of the highest three blocks not
// factory-bad, where the table's copies go: two or more flips invert a bit
// of spare byte 2, inside the pattern, so a search that reads raw passes the
// copy by while the cells still hold it. As many as the ECC corrects, or more.
void addWeakTablePage(Rng& r, Scenario& s) {
  const uint32_t block = highBlock(r, s.factoryBad, 3);
  const uint32_t nbits = r.chance(50) ? r.range(2, 6) : r.range(7, 12);
  // The chip keeps one weakness a sector: an earlier draw for it stands.
  const bool drawn = std::any_of(s.flips.begin(), s.flips.end(), [&](const Flip& f) {
    return f.block == block && f.page == 0 && f.sector == 0;
  });
  if (!drawn) s.flips.push_back({block, 0, 0, nbits});
}

// A block of an admitted image's range: one its image will occupy, or one
// of the range past the image's end, which the writer only erases (the
// range's last block, whose erase result is the writer's, more often).
std::optional<uint32_t> imageRangeBlock(Rng& r, const std::vector<ImagePlan>& images) {
  std::vector<const ImagePlan*> written;
  bool tree = false;
  for (const ImagePlan& img : images) {
    if (isTree(img.slot)) tree = tree || img.tree == Tree::kValid;
    else if (img.damage == Damage::kNone) written.push_back(&img);
  }
  if (written.empty()) return std::nullopt;
  const ImagePlan& img = *written[r.below(static_cast<uint32_t>(written.size()))];
  const int part = slotPartition(img.slot);
  const uint32_t count = kPartBlocks[part] - (isKernel(img.slot) && tree ? 1 : 0);  // the tree's block
  const uint32_t blocks = std::min(blocksOf(img.size), count);
  if (blocks == count || r.chance(50)) return kPartStart[part] + r.below(blocks);
  if (r.chance(30)) return kPartStart[part] + count - 1;
  return kPartStart[part] + blocks + r.below(count - blocks);
}

// A block the earlier run wrote: one this run writes as well, more often,
// where the earlier run's failures meet this run's shares.
uint32_t earlierDataBlock(Rng& r, const std::vector<uint32_t>& earlier, const std::vector<uint32_t>& now) {
  std::vector<uint32_t> shared;
  for (uint32_t blk : earlier)
    if (std::find(now.begin(), now.end(), blk) != now.end()) shared.push_back(blk);
  const std::vector<uint32_t>& from = !shared.empty() && r.chance(70) ? shared : earlier;
  return from[r.below(static_cast<uint32_t>(from.size()))];
}

void addOnce(std::vector<PageFault>& list, PageFault f) {
  const bool listed = std::any_of(list.begin(), list.end(), [&](const PageFault& g) {
    return g.block == f.block && g.page == f.page;
  });
  if (!listed) list.push_back(f);
}

void addOnce(std::vector<uint32_t>& list, uint32_t blk) {
  if (std::find(list.begin(), list.end(), blk) == list.end()) list.push_back(blk);
}

// One failure of the earlier run in a block of an image's range or of the
// partition-table partition: a page's program or the block's erase, its
// marking then failing or not (the late markers go to page 2, so a failing
// page 2 leaves the block without them).
void addEarlierBlockFailure(Rng& r, Scenario& s, uint32_t block) {
  const bool unmarked = r.chance(50);
  const bool program = r.chance(60);
  const uint32_t page = pickPage(r, block);
  if (std::binary_search(s.factoryBad.begin(), s.factoryBad.end(), block)) return;  // never touched
  if (program) addOnce(s.previousFailProgram, {block, page});
  else addOnce(s.previousFailErase, block);
  if (unmarked) addOnce(s.previousFailProgram, {block, 2});
}

// One failure of the earlier run in a table copy's block: its erase (marked
// or not), or the copy's page and the marker program with it.
void addEarlierTableBlockFailure(Rng& r, Scenario& s, uint32_t block) {
  switch (r.pick({30, 40, 30})) {
    case 0: addOnce(s.previousFailErase, block); break;
    case 1:
      addOnce(s.previousFailErase, block);
      addOnce(s.previousFailProgram, {block, 2});
      break;
    default:
      addOnce(s.previousFailProgram, {block, 0});
      addOnce(s.previousFailProgram, {block, 2});
      break;
  }
}

// The earlier run on a used chip fails blocks of its own: in the images'
// ranges (mostly those this run writes too), in the partition-table
// partition, now and then in a table copy's block. Its tables then hold
// marks that this run may clear, and, when this run's own table write fails
// in the main copy's block, the earlier copy stays there for the next
// bring-up to find.
void addEarlierRunFaults(Rng& r, Scenario& s) {
  if (s.start != Start::kUsed || !r.chance(kEarlierRunFaultsPercent)) return;
  const std::vector<uint32_t> earlier = dataBlocks(s.previous), now = dataBlocks(s.images);
  for (size_t n = 1 + r.pick({50, 35, 15}); n > 0; --n) {
    switch (r.pick({earlier.empty() ? 0u : 65u, 20, 15})) {
      case 0: addEarlierBlockFailure(r, s, earlierDataBlock(r, earlier, now)); break;
      case 1: addEarlierBlockFailure(r, s, kPartStart[kTablePart] + r.below(kPartBlocks[kTablePart])); break;
      default: addEarlierTableBlockFailure(r, s, tableCopyBlock(r, s.factoryBad)); break;
    }
  }
  if (r.chance(kEarlierFaultsStaleCopyPercent)) addUnmarkedFailure(s, tableCopyBlock(r, s.factoryBad));
}

// A table copy's page 0 that stores another table: one inverted bit in a
// byte that holds the fields of blocks this run writes (byte i holds blocks
// 4i..4i+3, and the inverted bit is block 4i's), as a valid codeword, so the
// copy's read-back finds other data. The block's marker program fails as
// well, so the block keeps that copy, pattern and all, without markers. The
// byte's first block is not factory-bad (the checker holds every copy's
// fields of those to the factory's state).
void addAlteredTableCopy(Rng& r, Scenario& s) {
  std::vector<uint32_t> bytes;
  for (uint32_t blk : dataBlocks(s.images)) {
    const uint32_t first = blk - blk % 4;
    if (!std::binary_search(s.factoryBad.begin(), s.factoryBad.end(), first)) bytes.push_back(first / 4);
  }
  if (bytes.empty()) return;
  const uint32_t byte = bytes[r.below(static_cast<uint32_t>(bytes.size()))];
  const uint32_t copy = tableCopyBlock(r, s.factoryBad);
  // The chip keeps one alteration a page: this one replaces an earlier draw's.
  s.alters.erase(std::remove_if(s.alters.begin(), s.alters.end(),
                                [&](const Alter& a) { return a.block == copy && a.page == 0; }),
                 s.alters.end());
  s.alters.push_back({copy, 0, byte});
  addOnce(s.failProgram, {copy, 2});
}


// Blocks whose field is bit 0 of its table byte (multiples of 4), other
// than block 0, which no table records bad.
bool fieldAtBitZero(uint32_t blk) { return blk != 0 && blk % 4 == 0; }

// The blocks this run's erases reach: the whole range of each image the
// writer takes (it erases past the image to the range's end), and the
// hibernation partition, which a written kernel or system software erases.
std::vector<uint32_t> erasedByThisRun(const std::vector<ImagePlan>& images) {
  std::vector<uint32_t> blocks;
  bool hibernation = false;
  for (const ImagePlan& img : images) {
    if (img.damage != Damage::kNone) continue;
    const int part = slotPartition(img.slot);
    hibernation = hibernation || part == 4 || part == kKernelPart;
    for (uint32_t blk = kPartStart[part]; blk < kPartStart[part] + kPartBlocks[part]; ++blk) blocks.push_back(blk);
  }
  if (hibernation)
    for (uint32_t blk = kPartStart[kHibernationPart]; blk < kPartStart[kHibernationPart] + kPartBlocks[kHibernationPart];
         ++blk)
      blocks.push_back(blk);
  return blocks;
}

// The factory-bad block whose field the earlier run's copy misstates: a
// drawn one this run's erases reach, else (mostly) a block they reach made
// factory-bad, else a drawn one anywhere, else any block of the firmware
// partitions made factory-bad.
uint32_t misstatedFactoryBadBlock(Rng& r, Scenario& s) {
  std::vector<uint32_t> reached;
  for (uint32_t blk : erasedByThisRun(s.images))
    if (fieldAtBitZero(blk)) reached.push_back(blk);
  std::vector<uint32_t> drawn, drawn_reached;
  for (uint32_t blk : s.factoryBad) {
    if (!fieldAtBitZero(blk)) continue;
    drawn.push_back(blk);
    if (std::find(reached.begin(), reached.end(), blk) != reached.end()) drawn_reached.push_back(blk);
  }
  const auto any = [&r](const std::vector<uint32_t>& v) { return v[r.below(static_cast<uint32_t>(v.size()))]; };
  if (!drawn_reached.empty()) return any(drawn_reached);
  uint32_t blk;
  if (!reached.empty() && (drawn.empty() || r.chance(kMisstatedBlockReachedPercent))) blk = any(reached);
  else if (!drawn.empty()) return any(drawn);
  else blk = 4 * r.range(1, (kFirmwareEnd - 1) / 4);
  s.factoryBad.insert(std::lower_bound(s.factoryBad.begin(), s.factoryBad.end(), blk), blk);
  return blk;
}

// The earlier run's table copy stores a factory-bad block's field one bit
// off (bit 0 of the byte: factory 3 reads as late 2), as a valid codeword,
// and its block's marker program fails: the block keeps that copy, pattern
// and all, without markers, and this run's bring-up finds it first. A
// writer that trusts it erases the factory-bad block.
void addEarlierCopyMisstatingFactoryBad(Rng& r, Scenario& s) {
  const uint32_t blk = misstatedFactoryBadBlock(r, s);
  // Mostly the main copy's block, which the bring-up searches first.
  const uint32_t copy = highBlock(r, s.factoryBad, r.chance(70) ? 1 : 2);
  s.previousAlters.push_back({copy, 0, blk / 4});
  addOnce(s.previousFailProgram, {copy, 2});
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

Scenario generate(uint64_t seed, const Draws& draws) {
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
  // Unmarked failures, in a stream of their own too: appended to the faults drawn above.
  Rng unmarked(seed ^ 0x5eed0f0a11ed0003ull);
  if (unmarked.chance(kTableCopyUnmarkedPercent)) addUnmarkedFailure(s, tableCopyBlock(unmarked, s.factoryBad));
  if (unmarked.chance(kImageRangeUnmarkedPercent))
    if (const auto block = imageRangeBlock(unmarked, s.images)) addUnmarkedFailure(s, *block);
  // A weak table page, in a stream of its own as well.
  Rng weak(seed ^ 0x5eed0f0a11ed0004ull);
  if (weak.chance(kTableCopyWeakPercent)) addWeakTablePage(weak, s);
  // The earlier run's own faults and an altered table copy, each in a stream of its own.
  Rng earlier_faults(seed ^ 0x5eed0f0a11ed0005ull);
  addEarlierRunFaults(earlier_faults, s);
  Rng altered(seed ^ 0x5eed0f0a11ed0006ull);
  if (altered.chance(kTableCopyAlteredPercent)) addAlteredTableCopy(altered, s);
  Rng misstated(seed ^ 0x5eed0f0a11ed0007ull);
  if (draws.earlierCopyMisstatesFactoryBad && s.start == Start::kUsed &&
      misstated.chance(kEarlierCopyMisstatesFactoryBadPercent))
    addEarlierCopyMisstatingFactoryBad(misstated, s);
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
    for (uint32_t b : s.previousFailErase) d += ", its fail-erase " + std::to_string(b);
    for (const PageFault& f : s.previousFailProgram)
      d += ", its fail-program " + std::to_string(f.block) + ":" + std::to_string(f.page);
    for (const Alter& a : s.previousAlters)
      d += ", its alter-program " + std::to_string(a.block) + ":" + std::to_string(a.page) + ":" +
           std::to_string(a.offset);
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

}  // namespace campaign
