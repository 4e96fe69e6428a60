// NAND array model: sparse cells, AND-programming, block erase, per-sector
// BCH, the faults tests inject (factory-bad blocks, failing program or erase,
// programs that store another codeword, weak pages, chosen bit flips, write
// protection), and the rules software
// must keep (factory-bad blocks untouched, no factory markers written, the
// partial-program limit).
#include "nand_chip.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "bch.h"

namespace board {

namespace {

using G = NandGeometry;

constexpr uint32_t kSectorCodeBytes = G::kSectorMain + G::kSlot;  // as one stream
constexpr uint32_t kMainBits = G::kSectorMain * 8;

// load() uses this to leave erased blocks unallocated.
bool allErased(const uint8_t* p, size_t n) {
  return std::all_of(p, p + n, [](uint8_t b) { return b == 0xFF; });
}

// Byte offset within the page of byte i (0..527) of sector s's code stream:
// its 512 main bytes followed by its 16 slot bytes.
uint32_t sectorByte(uint32_t sector, uint32_t i) {
  // Example: byte 514 of sector 1 is slot byte 2, at page offset 2048 + 16 + 2 = 2066.
  return i < G::kSectorMain ? sector * G::kSectorMain + i
                            : G::kMain + sector * G::kSlot + (i - G::kSectorMain);
}

// One shared block of 0xFF, built on first use, stands in for the unallocated blocks when whole
// blocks are saved or compared.
const uint8_t* erasedBlock() {
  static const std::vector<uint8_t> ff(G::kBlockBytes, 0xFF);
  return ff.data();
}

// Reads errno, so it has to be called straight after the failing call, before another library call
// can change it.
std::string ioError(const char* what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}

}  // namespace

NandChip::NandChip()
    : blocks_(G::kBlocks), programs_(size_t{G::kBlocks} * G::kPagesPerBlock, 0) {}
NandChip::~NandChip() = default;

// --- cells ------------------------------------------------------------------

uint8_t* NandChip::blockCells(uint32_t block) {
  // A null entry means an erased block. The first write allocates it and must fill it with 0xFF,
  // because programming can only clear bits.
  auto& cells = blocks_[block];
  if (!cells) {
    cells.reset(new uint8_t[G::kBlockBytes]);
    std::memset(cells.get(), 0xFF, G::kBlockBytes);
  }
  return cells.get();
}

// Returns null for an unallocated block, which callers have to treat as all 0xFF. The address is
// not checked here.
const uint8_t* NandChip::pageCells(uint32_t block, uint32_t page) const {
  const auto& cells = blocks_[block];
  return cells ? cells.get() + page * G::kPageBytes : nullptr;
}

void NandChip::readRaw(uint32_t block, uint32_t page, uint8_t out[G::kPageBytes]) const {
  const uint8_t* cells = pageCells(block, page);
  if (cells) {
    std::memcpy(out, cells, G::kPageBytes);
  } else {
    std::memset(out, 0xFF, G::kPageBytes);
  }
}

NandPageCells NandChip::cells(uint32_t block, uint32_t page) const {
  NandPageCells p;
  readRaw(block, page, p.data());
  return p;
}

void NandChip::writeRaw(uint32_t block, uint32_t page, const uint8_t in[G::kPageBytes]) {
  // Replaces the cells outright: no AND with the old content, no program count and no log entry.
  // The factory-bad state of the block is then worked out again from its markers.
  std::memcpy(blockCells(block) + page * G::kPageBytes, in, G::kPageBytes);
  noteFactoryMarker(block);
}

size_t NandChip::allocatedBlocks() const {
  return std::count_if(blocks_.begin(), blocks_.end(),
                       [](const auto& b) { return b != nullptr; });
}

// --- helpers for the operations ----------------------------------------------

uint32_t NandChip::record(NandOp op, uint32_t block, uint32_t page, int area,
                          uint32_t status, bool ecc, int data_areas) {
  // Hands the status back so that an operation can log itself and answer in one return statement.
  log_.push_back({op, block, page, area, status, ecc, data_areas});
  return status;
}

bool NandChip::addressValid(const char* what, uint32_t block, uint32_t page) {
  // Has to come before any use of the address as an index, since the cell and count arrays are not
  // bounds-checked.
  if (block < G::kBlocks && page < G::kPagesPerBlock) return true;
  violations_.push_back(std::string(what) + " outside the device: block " +
                        std::to_string(block) + " page " + std::to_string(page));
  return false;
}

bool NandChip::carriesFactoryMarker(uint32_t block) const {
  // A marker in either of the first two pages is enough. An unallocated block has none, as its
  // cells count as 0xFF.
  for (uint32_t page : {0u, 1u}) {
    const uint8_t* cells = pageCells(block, page);
    if (cells && cells[G::kBadBlockMarker] != 0xFF) return true;
  }
  return false;
}

// Set-up only: a block whose cells say factory-bad before the run is one.
void NandChip::noteFactoryMarker(uint32_t block) {
  if (carriesFactoryMarker(block)) {
    factoryBad_.insert(block);
  } else {
    factoryBad_.erase(block);
  }
}

// Software must skip blocks the factory marked; touching one is a driver bug
// even though the chip carries the operation out.
void NandChip::checkFactoryBad(const char* what, uint32_t block) {
  if (isFactoryBad(block)) {
    violations_.push_back(std::string(what) + " of factory-bad block " +
                          std::to_string(block));
  }
}

// The rules of a program the chip carries out anyway: the system never writes
// a factory marker, and a page takes a limited number of programs per erase.
void NandChip::checkProgram(uint32_t block, uint32_t page, const uint8_t* data) {
  // The same two pages that carriesFactoryMarker() looks at; spare byte 0 of later pages is free
  // for other use.
  if (page < 2 && data[G::kBadBlockMarker] != 0xFF) {
    char text[112];
    std::snprintf(text, sizeof text,
                  "program of block %u page %u writes 0x%02x to spare byte 0, a factory marker",
                  block, page, data[G::kBadBlockMarker]);
    violations_.push_back(text);
  }
  uint8_t& count = programs_[size_t{block} * G::kPagesPerBlock + page];
  // The count stops at 255 instead of wrapping to 0, which would make a worn page look fresh. The
  // equality test below reports the program that crosses the limit rather than repeating the
  // message for the ones after it.
  if (count < 255) ++count;
  if (count == G::kMaxProgramsPerPage + 1) {
    violations_.push_back("block " + std::to_string(block) + " page " + std::to_string(page) +
                          " programmed more than " + std::to_string(G::kMaxProgramsPerPage) +
                          " times since its erase");
  }
}

// True if a fault is armed at key; a once-only fault is disarmed by firing.
bool NandChip::takeFault(std::map<PageKey, bool>& faults, PageKey key) {
  auto it = faults.find(key);
  if (it == faults.end()) return false;
  if (it->second) faults.erase(it);
  return true;
}

// --- device operations ---------------------------------------------------------

// The chip keeps no command state between operations, so RESET only answers.
uint32_t NandChip::reset() {
  return record(NandOp::Reset, 0, 0, NandArea::kNone, NandStatus::kOk);
}

uint32_t NandChip::readId(uint8_t out[sizeof kId]) {
  std::memcpy(out, kId, sizeof kId);
  return record(NandOp::ReadId, 0, 0, NandArea::kNone, NandStatus::kOk);
}

uint32_t NandChip::program(uint32_t block, uint32_t page, const uint8_t in[G::kPageBytes],
                           bool ecc, int area) {
  // A program refused for its address or for write protection returns before the rule checks, so
  // it neither adds to the page's program count nor uses up an armed fault.
  if (!addressValid("program", block, page)) {
    return record(NandOp::Program, block, page, area, NandStatus::kFail);
  }
  if (writeProtect_) {
    return record(NandOp::Program, block, page, area, NandStatus::kProtected);
  }
  checkFactoryBad("program", block);
  checkProgram(block, page, in);

  // Work on a copy, since the injected alteration and the parity change the data while the
  // caller's buffer is const.
  uint8_t data[G::kPageBytes];
  std::memcpy(data, in, G::kPageBytes);
  // The logged areas are taken from the caller's bytes, not the copy. An all-0xFF area counts as
  // not written, because ANDing with 0xFF changes no cell.
  int data_areas = std::all_of(in, in + G::kMain, [](uint8_t b) { return b == 0xFF; })
                       ? NandArea::kNone : NandArea::kMain;
  for (uint32_t i = 0; i < G::kSpare; ++i) {
    // With ECC on, slot bytes from kSlotData upward are replaced by computed parity, so what the
    // caller put there does not count as spare data.
    const bool parity = ecc && i % G::kSlot >= G::kSlotData;
    if (!parity && in[G::kMain + i] != 0xFF) {
      data_areas |= NandArea::kSpare;
      break;
    }
  }
  if (ecc) {
    // Applied only with ECC on; a once-only alteration stays armed through programs without it.
    applyAlter(block, page, data);
    for (uint32_t s = 0; s < G::kSectors; ++s) {
      uint8_t code[kSectorCodeBytes];
      for (uint32_t i = 0; i < kSectorCodeBytes; ++i) code[i] = data[sectorByte(s, i)];
      // The parity goes into the page copy, over whatever the caller supplied in those bytes, and
      // reaches the cells with the rest of the page.
      uint8_t* parity = data + G::kMain + s * G::kSlot + G::kSlotData;
      bch6().encode(code, parity);
    }
  }

  // A failing program is interrupted half way: the first half of the page
  // reaches the cells, the rest stays as it was.
  const bool fail = takeFault(failProgram_, {block, page});
  // Half of 2112 bytes is 1056: sectors 0 and 1 get their main bytes, sector 2 only its first 32,
  // and no spare byte, parity included, is programmed.
  const uint32_t programmed = fail ? G::kPageBytes / 2 : G::kPageBytes;
  uint8_t* cells = blockCells(block) + page * G::kPageBytes;
  // Bits only go from 1 to 0: programming 0xF0 over a cell of 0x3C leaves 0x30. Only an erase
  // brings ones back.
  for (uint32_t i = 0; i < programmed; ++i) cells[i] &= data[i];
  return record(NandOp::Program, block, page, area,
                fail ? NandStatus::kFail : NandStatus::kOk, ecc, data_areas);
}

uint32_t NandChip::erase(uint32_t block) {
  if (!addressValid("erase", block, 0)) {
    return record(NandOp::Erase, block, 0, NandArea::kNone, NandStatus::kFail);
  }
  if (writeProtect_) {
    return record(NandOp::Erase, block, 0, NandArea::kNone, NandStatus::kProtected);
  }
  checkFactoryBad("erase", block);
  // A failing erase returns before anything changes, so the old cells and program counts stay.
  if (takeFault(failErase_, {block, 0})) {
    return record(NandOp::Erase, block, 0, NandArea::kNone, NandStatus::kFail);
  }
  // Freeing the storage is the erase, as a null block reads as 0xFF. factoryBad_ is left alone, so
  // a factory-bad block stays known as one even though its marker cells are gone.
  blocks_[block].reset();
  std::fill_n(programs_.begin() + size_t{block} * G::kPagesPerBlock, G::kPagesPerBlock, 0);
  return record(NandOp::Erase, block, 0, NandArea::kNone, NandStatus::kOk);
}

uint32_t NandChip::read(uint32_t block, uint32_t page, uint8_t out[G::kPageBytes],
                        bool ecc, EccOutcome* ecc_out, int area) {
  // Cleared before the address check, so a refused read or one without ECC does not leave an
  // earlier outcome with the caller.
  if (ecc_out) *ecc_out = EccOutcome{};
  if (!addressValid("read", block, page)) {
    std::memset(out, 0xFF, G::kPageBytes);
    return record(NandOp::Read, block, page, area, NandStatus::kFail);
  }
  // Reading a factory-bad block is no violation, unlike programming or erasing it. The flips below
  // go into the output buffer only; the cells keep their stored value.
  readRaw(block, page, out);
  applyFlips(block, page, out);
  if (ecc) {
    EccOutcome outcome;
    decodeSectors(out, &outcome);
    if (ecc_out) *ecc_out = outcome;
  }
  // The status is kOk even when a sector could not be corrected; that shows only in ecc_out.
  return record(NandOp::Read, block, page, area, NandStatus::kOk, ecc);
}

void NandChip::decodeSectors(uint8_t* bytes, EccOutcome* outcome) const {
  for (uint32_t s = 0; s < G::kSectors; ++s) {
    uint8_t code[kSectorCodeBytes];
    // Gathers main and slot bytes into one stream, since the code covers both and the page stores
    // them apart.
    for (uint32_t i = 0; i < kSectorCodeBytes; ++i) code[i] = bytes[sectorByte(s, i)];
    int fixed = bch6().decode(code, code + Bch6::kDataBytes);
    if (fixed < 0) {
      outcome->uncorrectable = true;
      outcome->failedSectorMask |= 1u << s;
      continue;  // the raw bytes stay in the buffer
    }
    if (fixed == 0) continue;
    // Slot and parity bytes are copied back too, so the caller sees the whole corrected codeword.
    for (uint32_t i = 0; i < kSectorCodeBytes; ++i) bytes[sectorByte(s, i)] = code[i];
    outcome->corrected = true;
    outcome->correctedSectorMask |= 1u << s;
    outcome->correctedBits += static_cast<uint32_t>(fixed);
    outcome->sectorBits[s] = static_cast<uint8_t>(fixed);
  }
}

// --- fault injection ----------------------------------------------------------

void NandChip::markFactoryBad(uint32_t block) {
  factoryBad_.insert(block);
  uint8_t* cells = blockCells(block);
  // Sets the cells directly, so marking a block adds no log entry, violation or program count.
  for (uint32_t page : {0u, 1u}) cells[page * G::kPageBytes + G::kBadBlockMarker] = 0x00;
}

void NandChip::flipBits(uint32_t block, uint32_t page, uint32_t offset, uint8_t mask, bool once) {
  const ByteKey key{block, page, offset};
  // A zero mask disarms the flip at this byte. A second call with another mask replaces the first
  // one rather than combining with it.
  if (mask == 0) {
    bitFlips_.erase(key);
    return;
  }
  bitFlips_[key] = BitFlip{mask, once};
}

void NandChip::alterProgram(uint32_t block, uint32_t page, uint32_t offset, bool once) {
  // The offset wraps into the main area: 2050 becomes 2. One alteration is kept per page, the
  // latest.
  alterProgram_[{block, page}] = Alter{offset % G::kMain, once};
}

// Disarms the injected faults only. Factory-bad blocks, cells, program counts, the log and
// recorded violations stay.
void NandChip::clearFaults() {
  failProgram_.clear();
  failErase_.clear();
  flips_.clear();
  bitFlips_.clear();
  alterProgram_.clear();
  writeProtect_ = false;
}

// Before the parity is computed, so that what is stored is a codeword.
void NandChip::applyAlter(uint32_t block, uint32_t page, uint8_t* data) {
  auto it = alterProgram_.find({block, page});
  if (it == alterProgram_.end()) return;
  data[it->second.offset] ^= 0x01;
  if (it->second.once) alterProgram_.erase(it);
}

void NandChip::failProgram(uint32_t block, uint32_t page, bool once) {
  failProgram_[{block, page}] = once;
}

void NandChip::failErase(uint32_t block, bool once) {
  // Erase works on whole blocks, so page 0 fills the page part of the key here and in erase().
  failErase_[{block, 0}] = once;
}

void NandChip::addFlips(uint32_t block, uint32_t page, uint32_t sector, uint32_t nbits,
                        bool once) {
  SectorKey key{block, page, sector};
  if (nbits == 0) {
    flips_.erase(key);
    return;
  }
  // Counts above kMaxFlips are cut to it without notice.
  flips_[key] = Flip{std::min(nbits, kMaxFlips), once};
}

// Spreads n flips over one sector: the first in the parity, the second in the slot, the others at
// the midpoints of equal parts of the main area. For n = 4 the last two land on bits 4096/4 = 1024
// and 3 x 4096/4 = 3072. The positions must differ, as two flips of one bit cancel out.
uint32_t NandChip::flipPosition(uint32_t k, uint32_t n) {
  constexpr uint32_t kInParity = Bch6::kDataBits + 37;  // parity byte 4
  constexpr uint32_t kInSlot = kMainBits + 19;          // slot byte 2
  if (k == 0) return kInParity;
  if (k == 1) return kInSlot;
  // Reached only with k of 2 or more, so n is at least 3 and the divisor is not zero.
  const uint32_t spread = n - 2, j = k - 2;
  return static_cast<uint32_t>((uint64_t{2 * j + 1} * kMainBits) / (2 * spread));
}

void NandChip::applyFlips(uint32_t block, uint32_t page, uint8_t* bytes) {
  // Keys sort by block, page, sector, so the page's entries are adjacent and the loop stops at the
  // first key of another page.
  auto it = flips_.lower_bound({block, page, 0});
  while (it != flips_.end() && std::get<0>(it->first) == block &&
         std::get<1>(it->first) == page) {
    const uint32_t sector = std::get<2>(it->first);
    const Flip& flip = it->second;
    for (uint32_t k = 0; k < flip.nbits; ++k) {
      const uint32_t pos = flipPosition(k, flip.nbits);
      // Bit 0 is the top bit of a byte. Position 4115 is byte 514 with mask 0x10, as 4115 = 514 x
      // 8 + 3.
      bytes[sectorByte(sector, pos / 8)] ^= static_cast<uint8_t>(0x80u >> (pos % 8));
    }
    // erase() returns the next entry; stepping from an erased iterator would be invalid. The
    // reference flip must not be used after this.
    it = flip.once ? flips_.erase(it) : std::next(it);
  }
  auto bit = bitFlips_.lower_bound({block, page, 0});
  while (bit != bitFlips_.end() && std::get<0>(bit->first) == block &&
         std::get<1>(bit->first) == page) {
    const uint32_t offset = std::get<2>(bit->first);
    // An offset beyond the page flips nothing, but a once-only entry for it is still used up.
    if (offset < G::kPageBytes) bytes[offset] ^= bit->second.mask;
    bit = bit->second.once ? bitFlips_.erase(bit) : std::next(bit);
  }
}

// --- dump ---------------------------------------------------------------------

bool NandChip::load(const std::string& path, std::string* err) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (err) *err = ioError("cannot open", path);
    return false;
  }
  // Closes the file on every return below.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(f, std::fclose);

  if (std::fseek(f, 0, SEEK_END) != 0) {
    if (err) *err = ioError("cannot seek", path);
    return false;
  }
  const long long size = std::ftell(f);
  // The size is checked before any block is read, so a short or overlong file is refused with the
  // chip unchanged.
  if (size != static_cast<long long>(G::kDeviceBytes)) {
    if (err) {
      *err = path + ": size " + std::to_string(size) + " bytes, a dump is exactly " +
             std::to_string(G::kDeviceBytes);
    }
    return false;
  }
  std::rewind(f);

  // Blocks are read into separate storage and swapped in only when all have arrived, so a read
  // error half way leaves the old contents.
  Storage loaded(G::kBlocks);
  std::vector<uint8_t> buf(G::kBlockBytes);
  for (uint32_t b = 0; b < G::kBlocks; ++b) {
    if (std::fread(buf.data(), 1, buf.size(), f) != buf.size()) {
      if (err) *err = ioError("cannot read", path);
      return false;
    }
    if (allErased(buf.data(), buf.size())) continue;
    loaded[b].reset(new uint8_t[G::kBlockBytes]);
    std::memcpy(loaded[b].get(), buf.data(), buf.size());
  }
  blocks_.swap(loaded);
  // What the dump's cells say is what the factory and earlier runs left.
  factoryBad_.clear();
  for (uint32_t b = 0; b < G::kBlocks; ++b) {
    if (carriesFactoryMarker(b)) factoryBad_.insert(b);
  }
  // A dump holds cells only, so the program counts start again at 0. Armed faults and the log are
  // not touched.
  std::fill(programs_.begin(), programs_.end(), 0);
  return true;
}

// Written beside the target and renamed over it, so an interrupted save never
// leaves a truncated dump that the next load would reject.
bool NandChip::save(const std::string& path, std::string* err) const {
  const std::string tmp = path + ".tmp";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    if (err) *err = ioError("cannot create", tmp);
    return false;
  }
  bool ok = true;
  for (uint32_t b = 0; b < G::kBlocks && ok; ++b) {
    const uint8_t* cells = blocks_[b] ? blocks_[b].get() : erasedBlock();
    ok = std::fwrite(cells, 1, G::kBlockBytes, f) == G::kBlockBytes;
  }
  if (!ok && err) *err = ioError("cannot write", tmp);
  // fclose() flushes buffered data, so a write error may show only here. It is called even after a
  // failed write, to release the file, and then the first error message is kept.
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    if (err) *err = ioError("cannot write", tmp);
  }
  // Comes after the close, so that the complete file is what replaces the target.
  if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) {
    ok = false;
    if (err) *err = ioError("cannot rename to", path);
  }
  if (!ok) std::remove(tmp.c_str());
  return ok;
}

bool NandChip::contentsEqual(const NandChip& other) const {
  for (uint32_t b = 0; b < G::kBlocks; ++b) {
    // Compares cells only, not counts, faults or logs. An unallocated block equals an allocated
    // one full of 0xFF.
    const uint8_t* mine = blocks_[b].get();
    const uint8_t* theirs = other.blocks_[b].get();
    if (!mine && !theirs) continue;
    if (std::memcmp(mine ? mine : erasedBlock(), theirs ? theirs : erasedBlock(),
                    G::kBlockBytes) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace board
