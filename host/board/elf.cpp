/*
 * Parses an ELF32 file held whole in memory and keeps its loadable bytes with their physical
 * addresses and its symbols with two lookups by name. load() reads the section names before the
 * symbols, because a symbol copies its section's name from that table. The lookups and symbolize()
 * then work on the stored results and need no file.
 */
#include "elf.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace board {

namespace {

constexpr uint32_t kPtLoad = 1;
constexpr uint32_t kShtSymtab = 2;
constexpr uint8_t kSttFunc = 2;
constexpr uint16_t kShnUndef = 0;
constexpr uint16_t kShnLoReserve = 0xff00;  // from here up: absolute, common, ...
constexpr uint16_t kEmArm = 40;

// Returns false and leaves *out untouched when the value would run past the end, so callers that
// ignore the result keep their zero initialiser. Comparing the remaining length instead of off +
// sizeof(T) keeps a huge offset from wrapping.
template <typename T>
bool readAt(const std::vector<uint8_t>& f, size_t off, T* out) {
  if (off > f.size() || f.size() - off < sizeof(T)) return false;
  std::memcpy(out, f.data() + off, sizeof(T));
  return true;
}

std::vector<uint8_t> readFile(const std::string& path, bool* ok) {
  std::ifstream in(path, std::ios::binary);
  *ok = static_cast<bool>(in);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

bool ElfFile::isElf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char magic[4] = {};
  in.read(magic, 4);
  // The literal is split because E is a hex digit and would otherwise join the \x7f escape. A file
  // shorter than four bytes puts the stream in its fail state and yields false.
  return in && std::memcmp(magic, "\x7f" "ELF", 4) == 0;
}

bool ElfFile::load(const std::string& path, std::string* err) {
  bool ok = false;
  const std::vector<uint8_t> f = readFile(path, &ok);
  if (!ok) { *err = "cannot read " + path; return false; }
  // 52 bytes is the full ELF32 header, so the unchecked header reads below cannot run short.
  if (f.size() < 52 || std::memcmp(f.data(), "\x7f" "ELF", 4) != 0 || f[4] != 1 || f[5] != 1) {
    *err = path + ": not a little-endian ELF32 file";
    return false;
  }
  uint16_t machine = 0, phentsize = 0, phnum = 0, shentsize = 0, shnum = 0, shstrndx = 0;
  uint32_t phoff = 0, shoff = 0;
  readAt(f, 18, &machine);
  readAt(f, 28, &phoff);
  readAt(f, 32, &shoff);
  readAt(f, 42, &phentsize);
  readAt(f, 44, &phnum);
  readAt(f, 46, &shentsize);
  readAt(f, 48, &shnum);
  readAt(f, 50, &shstrndx);
  if (machine != kEmArm) { *err = path + ": not an ARM ELF file"; return false; }

  segments_.clear();
  for (uint32_t i = 0; i < phnum; ++i) {
    const size_t ph = phoff + size_t{i} * phentsize;
    uint32_t type = 0, offset = 0, paddr = 0, filesz = 0;
    if (!readAt(f, ph, &type) || !readAt(f, ph + 4, &offset) || !readAt(f, ph + 12, &paddr) ||
        !readAt(f, ph + 16, &filesz)) {
      *err = path + ": truncated program headers";
      return false;
    }
    if (type != kPtLoad || filesz == 0) continue;
    if (size_t{offset} + filesz > f.size()) { *err = path + ": truncated segment"; return false; }
    segments_.push_back({paddr, std::vector<uint8_t>(f.begin() + offset, f.begin() + offset + filesz)});
  }

  // Section names, from the section-name string table.
  std::vector<std::string> section_names(shnum);
  uint32_t names_off = 0, names_size = 0;
  // With an index out of range names_size stays 0, so the loop below rejects each name and the
  // sections keep empty ones.
  if (shstrndx < shnum) {
    readAt(f, shoff + size_t{shstrndx} * shentsize + 16, &names_off);
    readAt(f, shoff + size_t{shstrndx} * shentsize + 20, &names_size);
  }
  if (size_t{names_off} + names_size <= f.size()) {
    for (uint32_t i = 0; i < shnum; ++i) {
      uint32_t name = 0;
      if (!readAt(f, shoff + size_t{i} * shentsize, &name) || name >= names_size) continue;
      const char* p = reinterpret_cast<const char*>(f.data() + names_off + name);
      section_names[i].assign(p, strnlen(p, names_size - name));
    }
  }

  symbols_.clear();
  by_name_.clear();
  section_by_name_.clear();
  for (uint32_t i = 0; i < shnum; ++i) {
    const size_t sh = shoff + size_t{i} * shentsize;
    uint32_t type = 0, offset = 0, size = 0, link = 0, entsize = 0;
    if (!readAt(f, sh + 4, &type) || type != kShtSymtab) continue;
    readAt(f, sh + 16, &offset);
    readAt(f, sh + 20, &size);
    readAt(f, sh + 24, &link);
    readAt(f, sh + 36, &entsize);
    uint32_t str_off = 0, str_size = 0;
    const size_t strsh = shoff + size_t{link} * shentsize;
    readAt(f, strsh + 16, &str_off);
    readAt(f, strsh + 20, &str_size);
    // A zero entry size would keep the loop below from advancing. A malformed table ends the scan,
    // yet load() still succeeds with the symbols read so far.
    if (entsize == 0 || size_t{offset} + size > f.size() || size_t{str_off} + str_size > f.size()) break;
    for (uint32_t s = 0; s + entsize <= size; s += entsize) {
      uint32_t name = 0, value = 0, symsize = 0;
      uint8_t info = 0;
      uint16_t shndx = 0;
      readAt(f, offset + s, &name);
      readAt(f, offset + s + 4, &value);
      readAt(f, offset + s + 8, &symsize);
      readAt(f, offset + s + 12, &info);
      readAt(f, offset + s + 14, &shndx);
      if (name == 0 || name >= str_size) continue;
      const char* p = reinterpret_cast<const char*>(f.data() + str_off + name);
      std::string sym(p, strnlen(p, str_size - name));
      if (sym.empty() || sym[0] == '$') continue;  // mapping symbols ($a, $d, $t)
      const bool is_func = (info & 0xf) == kSttFunc;
      const std::string section =
          shndx != kShnUndef && shndx < kShnLoReserve && shndx < shnum ? section_names[shndx] : "";
      // Undefined and duplicate symbols stay in this list; only the lookup by name leaves them
      // out.
      symbols_.push_back({sym, value, symsize, is_func, section});
      // Prefer defined symbols; the first definition wins.
      if (shndx != kShnUndef && by_name_.emplace(sym, value).second && !section.empty())
        section_by_name_.emplace(sym, section);
    }
  }
  return true;
}

// The value comes back as stored, so a Thumb function keeps bit 0 set, unlike in symbolize().
std::optional<uint32_t> ElfFile::symbol(const std::string& name) const {
  const auto it = by_name_.find(name);
  if (it == by_name_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> ElfFile::sectionOf(const std::string& name) const {
  const auto it = section_by_name_.find(name);
  if (it == section_by_name_.end()) return std::nullopt;
  return it->second;
}

// Bit 0 marks Thumb code and is cleared first: value 0x100101 with size 0x10 covers 0x100100 to
// 0x10010f. A function whose range holds addr returns its bare name at once; otherwise the highest
// symbol at or below addr is used with an offset, such as name+0x24. Symbols below 0x100000 are
// left out of that fallback.
std::string ElfFile::symbolize(uint32_t addr) const {
  const ElfSymbol* best = nullptr;
  for (const auto& s : symbols_) {
    const uint32_t start = s.value & ~1u;
    if (s.is_function && addr >= start && addr < start + s.size) return s.name;
    if (start <= addr && start >= 0x100000 && (!best || start > (best->value & ~1u))) best = &s;
  }
  if (!best) return "?";
  char buf[32];
  std::snprintf(buf, sizeof buf, "+0x%x", addr - (best->value & ~1u));
  return best->name + buf;
}

}  // namespace board
