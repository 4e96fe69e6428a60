// Setting up a run: the carried images built on the host and placed in
// the board's RAM, and the garbage a chip may start with.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "campaign_internal.h"
#include "fwimg.h"

namespace campaign::internal {

namespace {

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
  // Shortening an empty image's length leaves its header as it was: no damage to refuse it for.
  if (img.damage == Damage::kLenShort && std::memcmp(file.data(), &h, sizeof h) == 0) p.plan.damage = Damage::kNone;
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

}  // namespace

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

}  // namespace campaign::internal
