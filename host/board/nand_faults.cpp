/*
 * Turns fault options given as text into a list of NAND faults and later arms them on the model.
 * Each option value is split at its separators, converted to numbers and checked against the
 * chip's geometry before it is stored, so apply() passes on block, page and offset values without
 * checking them again. Parsing touches no hardware model. One apply() arms the faults that live in
 * the chip; the board-wide one calls it and then adds those that belong to the flash I/O and the
 * controller.
 */
#include "nand_faults.h"

#include <cctype>

#include "board.h"
#include "fio.h"
#include "nand_chip.h"
#include "nand_ctrl.h"

namespace board {

namespace {

using G = NandGeometry;

// One number, decimal or 0x hexadecimal, with nothing else around it.
bool parseNumber(const std::string& text, uint64_t* out) {
  size_t i = 0;
  int base = 10;
  // A bare "0x" is too short for this test, stays decimal and is refused at the 'x'.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    i = 2;
  }
  if (i >= text.size()) return false;
  uint64_t v = 0;
  for (; i < text.size(); ++i) {
    // The ctype functions need a value in unsigned char range; a plain char may be negative.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    int digit;
    if (std::isdigit(c)) digit = c - '0';
    else if (base == 16 && std::isxdigit(c)) digit = std::tolower(c) - 'a' + 10;
    else return false;
    v = v * base + static_cast<uint64_t>(digit);
    // Checking after every digit keeps v within 32 bits, so the next multiply cannot overflow 64
    // bits however long the text is.
    if (v > 0xFFFFFFFFull) return false;
  }
  *out = v;
  return true;
}

// Empty parts are kept: "3::1" gives "3", "" and "1", and an empty text gives one empty part,
// which parseNumber() then refuses.
std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(sep, start);
    // For the last part end is npos, and substr() cuts the oversized count at the end of the text.
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

struct Field {
  const char* name;
  uint64_t min, limit;  // min <= value < limit
};

// Parses "a:b:..." into fields, each checked against its range.
bool parseFields(const std::string& option, const std::string& value, const std::string& form,
                 const std::vector<Field>& fields, std::vector<uint32_t>* out, std::string* err) {
  const std::vector<std::string> parts = split(value, ':');
  if (parts.size() != fields.size()) {
    *err = option + " takes " + form + ", not \"" + value + "\"";
    return false;
  }
  // A failure further down can leave some values in out, so callers use it only after a true
  // return.
  out->clear();
  for (size_t i = 0; i < parts.size(); ++i) {
    uint64_t v = 0;
    if (!parseNumber(parts[i], &v)) {
      *err = option + ": " + fields[i].name + " \"" + parts[i] + "\" is not a number";
      return false;
    }
    if (v < fields[i].min || v >= fields[i].limit) {
      *err = option + ": " + fields[i].name + " " + parts[i] + " out of range (" +
             std::to_string(fields[i].min) + " to " + std::to_string(fields[i].limit - 1) + ")";
      return false;
    }
    out->push_back(static_cast<uint32_t>(v));
  }
  return true;
}

const Field kBlock{"block", 0, G::kBlocks};
const Field kPage{"page", 0, G::kPagesPerBlock};
const Field kSector{"sector", 0, G::kSectors};
const Field kMainByte{"main byte", 0, G::kMain};
// The limit is exclusive, so this accepts 1 to 4098 flips: 2 + 512 * 8.
const Field kFlips{"flip count", 1, NandChip::kMaxFlips + 1};

}  // namespace

bool NandFaultList::isOption(const std::string& option) {
  return option == "--factory-bad" || option == "--fail-program" || option == "--fail-erase" ||
         option == "--alter-program" || option == "--flip" || option == "--dma-error" ||
         option == "--write-protect";
}

// Also true for unknown options, which add() therefore rejects itself.
bool NandFaultList::takesValue(const std::string& option) { return option != "--write-protect"; }

bool NandFaultList::add(const std::string& option, const char* value, std::string* err) {
  if (!takesValue(option) && isOption(option)) {
    write_protect_ = true;
    return true;
  }
  if (!value || !*value) {
    *err = option + " needs a value";
    return false;
  }
  const std::string text = value;
  std::vector<uint32_t> f;
  if (option == "--factory-bad") {
    // Collected apart so that a list is taken whole or not at all: with "5,9999" the second block
    // is out of range and block 5 is not added either.
    std::vector<uint32_t> blocks;
    for (const std::string& part : split(text, ',')) {
      if (!parseFields(option, part, "B[,B...]", {kBlock}, &f, err)) return false;
      blocks.push_back(f[0]);
    }
    factory_bad_.insert(factory_bad_.end(), blocks.begin(), blocks.end());
  } else if (option == "--fail-program") {
    if (!parseFields(option, text, "B:P", {kBlock, kPage}, &f, err)) return false;
    fail_program_.push_back({f[0], f[1]});
  } else if (option == "--fail-erase") {
    if (!parseFields(option, text, "B", {kBlock}, &f, err)) return false;
    fail_erase_.push_back(f[0]);
  } else if (option == "--alter-program") {
    if (!parseFields(option, text, "B:P:O", {kBlock, kPage, kMainByte}, &f, err)) return false;
    alter_program_.push_back({f[0], f[1], f[2]});
  } else if (option == "--flip") {
    if (!parseFields(option, text, "B:P:S:N", {kBlock, kPage, kSector, kFlips}, &f, err)) {
      return false;
    }
    flips_.push_back({f[0], f[1], f[2], f[3]});
  } else if (option == "--dma-error") {
    if (!parseFields(option, text, "B:P", {kBlock, kPage}, &f, err)) return false;
    dma_errors_.push_back({f[0], f[1]});
  } else {
    *err = "unknown NAND fault option " + option;
    return false;
  }
  return true;
}

// The faults are armed without "once", so they keep firing. Entries go in the order given; for two
// flips in the same sector the later one replaces the earlier.
void NandFaultList::apply(NandChip& chip) const {
  for (uint32_t b : factory_bad_) chip.markFactoryBad(b);
  for (const auto& p : fail_program_) chip.failProgram(p.block, p.page);
  for (uint32_t b : fail_erase_) chip.failErase(b);
  for (const auto& a : alter_program_) chip.alterProgram(a.block, a.page, a.offset);
  for (const auto& f : flips_) chip.addFlips(f.block, f.page, f.sector, f.nbits);
}

void NandFaultList::apply(Board& board) const {
  apply(board.nandChip());
  for (const auto& p : dma_errors_) board.flashIo().injectDmaError(p.block, p.page);
  // Set on the controller because it rewrites the chip's own write-protect flag before each
  // program and erase.
  if (write_protect_) board.nandCtrl().setWriteProtect(true);
}

}  // namespace board
