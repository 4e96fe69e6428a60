// The NAND flash array and its fault injection, without any register
// interface: the NAND controller model turns its commands into the calls below
// and reports the returned status word as its own.
//
// 4096 blocks x 64 pages x (2048 main + 64 spare) bytes. A page is handled as
// 2112 bytes, main first, then spare. Storage is sparse: a block gets a buffer
// when first programmed and loses it when erased, so an untouched device costs
// almost nothing.
#pragma once

#include <cstdint>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace board {

struct NandGeometry {
  static constexpr uint32_t kMain = 2048, kSpare = 64, kPageBytes = kMain + kSpare;
  static constexpr uint32_t kPagesPerBlock = 64, kBlocks = 4096;
  static constexpr uint32_t kBlockBytes = kPageBytes * kPagesPerBlock;
  static constexpr uint64_t kDeviceBytes = uint64_t{kBlockBytes} * kBlocks;
  // ECC sector k: main bytes 512k..512k+511 plus spare slot k (16 bytes at
  // spare 16k). Slot bytes 0-5 are covered data, 6-15 hold the parity.
  static constexpr uint32_t kSectors = 4, kSectorMain = 512, kSlot = 16;
  static constexpr uint32_t kSlotData = 6, kSlotParity = 10;
  static constexpr uint32_t kBadBlockMarker = kMain;  // spare byte 0
  // The chip's partial-program limit: programs of one page between erases.
  static constexpr uint32_t kMaxProgramsPerPage = 4;
};

// A page's cells as stored: main bytes 0-2047, then spare bytes 0-63.
using NandPageCells = std::array<uint8_t, NandGeometry::kPageBytes>;

// Status words as the controller reports them.
struct NandStatus {
  static constexpr uint32_t kOk = 0x000000E0;
  static constexpr uint32_t kFail = 0x800000E1;
  static constexpr uint32_t kProtected = 0x80000060;
};

enum class NandOp { Reset, ReadId, Read, Program, Erase };

// Parts of a page, as bits: recorded in the log only.
struct NandArea {
  static constexpr int kNone = 0, kMain = 1, kSpare = 2, kBoth = 3;
};

struct NandLogEntry {
  NandOp op;
  uint32_t block, page;
  int area;         // what the controller moved (split transfers move both)
  uint32_t status;
  bool ecc = false; // BCH on for this page
  // Program only: the areas whose bytes programmed any bit, i.e. held a byte
  // other than 0xFF (with ECC the parity the controller computes does not
  // count). A raw marker write shows kSpare; a main-only program from the
  // driver's erased spare scratch shows kMain.
  int dataAreas = NandArea::kNone;
};

struct EccOutcome {
  bool corrected = false;      // at least one sector needed correction
  bool uncorrectable = false;  // at least one sector could not be decoded
  uint32_t failedSectorMask = 0;
  uint32_t correctedSectorMask = 0;
  uint32_t correctedBits = 0;  // total over the page
  uint8_t sectorBits[NandGeometry::kSectors] = {};
};

class NandChip {
 public:
  using G = NandGeometry;
  static constexpr uint8_t kId[5] = {0x01, 0xDC, 0x90, 0x95, 0x54};

  NandChip();
  ~NandChip();
  NandChip(const NandChip&) = delete;
  NandChip& operator=(const NandChip&) = delete;

  // Cell access for tests and set-up: no ECC, no faults, no log. A raw write
  // is set-up (what the device held before the run): a factory marker it
  // leaves in page 0 or 1 makes the block factory-bad.
  void readRaw(uint32_t block, uint32_t page, uint8_t out[G::kPageBytes]) const;
  NandPageCells cells(uint32_t block, uint32_t page) const;
  void writeRaw(uint32_t block, uint32_t page, const uint8_t in[G::kPageBytes]);
  // Decodes a page's bytes in place, sector by sector, as an ECC read does:
  // corrected where it can be, raw and reported uncorrectable where not.
  void decodeSectors(uint8_t* bytes, EccOutcome* outcome) const;

  // Device operations; each returns a NandStatus word and appends to the log.
  uint32_t reset();
  uint32_t readId(uint8_t out[sizeof kId]);
  // ANDs the page into the cells. With ecc, slot bytes 6-15 of every sector
  // are replaced by the parity computed over the sector before programming.
  uint32_t program(uint32_t block, uint32_t page, const uint8_t in[G::kPageBytes],
                   bool ecc, int area = NandArea::kBoth);
  uint32_t erase(uint32_t block);
  // Delivers the cells with injected flips applied. With ecc every sector is
  // decoded: up to 6 errors are corrected, otherwise the raw bytes are kept
  // and the sector is reported in failedSectorMask (an erased sector is not a
  // codeword, so it lands there too).
  uint32_t read(uint32_t block, uint32_t page, uint8_t out[G::kPageBytes], bool ecc,
                EccOutcome* ecc_out = nullptr, int area = NandArea::kBoth);

  // Fault injection. "once" faults disarm after they have fired.
  // Writes the factory markers (0x00 at spare byte 0 of pages 0 and 1).
  void markFactoryBad(uint32_t block);
  void failProgram(uint32_t block, uint32_t page, bool once = false);
  void failErase(uint32_t block, bool once = false);
  // nbits flipped code bits in one sector on every read of the page; the
  // weakness belongs to the page, not its contents, so it survives erase and
  // program. A later call for the same sector replaces the earlier one.
  void addFlips(uint32_t block, uint32_t page, uint32_t sector, uint32_t nbits,
                bool once = false);
  // Chosen bits: every read of the page delivers byte `offset` (0-2111, main
  // then spare) XORed with `mask`. Like addFlips it belongs to the page and
  // survives erase and program; a later call for the same byte replaces the
  // earlier one, mask 0 removes it.
  void flipBits(uint32_t block, uint32_t page, uint32_t offset, uint8_t mask, bool once = false);
  // A program of the page with ECC stores other data than it was given:
  // main byte `offset` (0-2047) with its lowest bit inverted, the parity
  // computed over what is stored. The page then reads back as another valid
  // codeword, without a correction, and the status says success: only a
  // compare with the data meant for it tells. Programs without ECC store
  // what they are given. A later call for the same page replaces the
  // earlier one.
  void alterProgram(uint32_t block, uint32_t page, uint32_t offset, bool once = false);
  void setWriteProtect(bool on) { writeProtect_ = on; }
  // Every injected fault disarmed, write protection included: the same chip
  // taken to a run of its own. Factory-bad blocks stay what they are.
  void clearFaults();
  // Factory-bad: the cells carried a factory marker when the run started
  // (markFactoryBad, a loaded dump, a raw set-up write). Program and erase
  // of such a block are violations, whatever the cells hold later.
  bool isFactoryBad(uint32_t block) const { return factoryBad_.count(block) != 0; }

  // Serial position (0..4221, see bch.h) of the k-th injected flip in a sector
  // with n flips: flip 0 lands in the parity, flip 1 in slot bytes 0-5, the
  // rest are spread evenly over the 512 main bytes.
  static uint32_t flipPosition(uint32_t k, uint32_t n);
  static constexpr uint32_t kMaxFlips = 2 + G::kSectorMain * 8;

  // Raw dump: every page of every block in order, 2112 bytes each, erased
  // bytes 0xFF; exactly kDeviceBytes long. A failed load leaves the array as
  // it was. A missing file is reported like any other failure to open; the
  // caller decides whether that means a blank device.
  bool load(const std::string& path, std::string* err);
  bool save(const std::string& path, std::string* err) const;
  bool contentsEqual(const NandChip& other) const;
  size_t allocatedBlocks() const;

  const std::vector<NandLogEntry>& log() const { return log_; }
  void clearLog() { log_.clear(); }
  const std::vector<std::string>& violations() const { return violations_; }

 private:
  struct Flip {
    uint32_t nbits;
    bool once;
  };
  using PageKey = std::pair<uint32_t, uint32_t>;
  using SectorKey = std::tuple<uint32_t, uint32_t, uint32_t>;
  using Storage = std::vector<std::unique_ptr<uint8_t[]>>;

  struct BitFlip {
    uint8_t mask;
    bool once;
  };
  using ByteKey = std::tuple<uint32_t, uint32_t, uint32_t>;

  struct Alter {
    uint32_t offset;
    bool once;
  };

  bool addressValid(const char* what, uint32_t block, uint32_t page);
  uint8_t* blockCells(uint32_t block);  // allocates on first use
  const uint8_t* pageCells(uint32_t block, uint32_t page) const;  // null if erased
  bool carriesFactoryMarker(uint32_t block) const;
  void noteFactoryMarker(uint32_t block);
  void checkFactoryBad(const char* what, uint32_t block);
  void checkProgram(uint32_t block, uint32_t page, const uint8_t* data);
  bool takeFault(std::map<PageKey, bool>& faults, PageKey key);
  void applyFlips(uint32_t block, uint32_t page, uint8_t* bytes);
  void applyAlter(uint32_t block, uint32_t page, uint8_t* data);
  uint32_t record(NandOp op, uint32_t block, uint32_t page, int area, uint32_t status,
                  bool ecc = false, int data_areas = NandArea::kNone);

  Storage blocks_;
  std::set<uint32_t> factoryBad_;
  std::map<PageKey, bool> failProgram_;  // value: once
  std::map<PageKey, bool> failErase_;    // keyed (block, 0)
  std::map<SectorKey, Flip> flips_;
  std::map<ByteKey, BitFlip> bitFlips_;
  std::map<PageKey, Alter> alterProgram_;
  std::vector<uint8_t> programs_;  // per page: programs since its block's erase
  bool writeProtect_ = false;
  std::vector<NandLogEntry> log_;
  std::vector<std::string> violations_;
};

}  // namespace board
