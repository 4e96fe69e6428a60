// A small reader for the firmware's ELF32 file: its loadable segments and its
// symbol table, with the output section that holds each defined symbol.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace board {

struct ElfSegment {
  uint32_t paddr;
  std::vector<uint8_t> bytes;  // file bytes only; the rest of the segment is NOBITS
};

struct ElfSymbol {
  std::string name;
  uint32_t value;
  uint32_t size;
  bool is_function;
  std::string section;  // the section that holds it (".text", ".data", ...); empty if none
};

class ElfFile {
 public:
  // Returns false and fills *err when the file is missing or not a
  // little-endian ARM ELF32 file.
  bool load(const std::string& path, std::string* err);

  const std::vector<ElfSegment>& segments() const { return segments_; }
  std::optional<uint32_t> symbol(const std::string& name) const;
  // The section that holds a defined symbol, or nothing when the symbol is
  // missing or not in a section of the file (absolute, undefined).
  std::optional<std::string> sectionOf(const std::string& name) const;
  // The name of the function (or, failing that, the nearest symbol) at addr.
  std::string symbolize(uint32_t addr) const;
  const std::vector<ElfSymbol>& symbols() const { return symbols_; }

  static bool isElf(const std::string& path);

 private:
  std::vector<ElfSegment> segments_;
  std::vector<ElfSymbol> symbols_;
  std::map<std::string, uint32_t> by_name_;
  std::map<std::string, std::string> section_by_name_;
};

}  // namespace board
