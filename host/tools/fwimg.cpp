/*
 * Builds and checks firmware image files, and parses the text forms of the numbers their headers
 * hold. build and verify mirror each other: both place a SIVO_IMG_HEADER ahead of the payload and
 * run the same crc32 over the payload alone, so the header's own fields are not covered by the
 * CRC. The parsers return false on bad text and write their result only on success, so a caller's
 * default survives a failed parse.
 */
#include "fwimg.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SivoImgHeader.h"

namespace fwimg {

uint32_t crc32(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint32_t crc = 0xffffffffu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // The subtraction turns the low bit into a mask: 1 gives 0xffffffff and applies the
    // polynomial, 0 gives 0 and leaves a plain shift.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::vector<uint8_t> randomPayload(size_t size, uint64_t seed) {
  std::vector<uint8_t> out(size);
  uint64_t state = seed;
  for (size_t i = 0; i < size; i += 8) {
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    // Low byte first whatever the host's byte order; the second test clips the last word, so size
    // 10 takes 8 bytes and then 2.
    for (size_t b = 0; b < 8 && i + b < size; ++b) out[i + b] = static_cast<uint8_t>(z >> (8 * b));
  }
  return out;
}

std::vector<uint8_t> build(const std::vector<uint8_t>& payload, const HeaderFields& fields) {
  SIVO_IMG_HEADER h{};
  h.Crc32 = crc32(payload.data(), payload.size());
  h.VerNum = fields.version;
  h.VerDate = fields.date;
  h.ImgLen = static_cast<UINT32>(payload.size());
  h.MemAddr = fields.mem_addr;
  h.Flag = fields.flag;
  h.Magic = SIVO_IMG_HEADER_MAGIC;
  std::vector<uint8_t> out(sizeof h + payload.size());
  std::memcpy(out.data(), &h, sizeof h);
  std::memcpy(out.data() + sizeof h, payload.data(), payload.size());
  return out;
}

std::vector<std::string> verify(const std::vector<uint8_t>& file) {
  std::vector<std::string> problems;
  if (file.size() < sizeof(SIVO_IMG_HEADER)) {
    problems.push_back("file of " + std::to_string(file.size()) +
                       " bytes is shorter than the 256-byte header");
    return problems;
  }
  SIVO_IMG_HEADER h;
  std::memcpy(&h, file.data(), sizeof h);
  char text[128];
  if (h.Magic != SIVO_IMG_HEADER_MAGIC) {
    std::snprintf(text, sizeof text, "wrong magic 0x%08x (expected 0x%08x)", h.Magic, SIVO_IMG_HEADER_MAGIC);
    problems.push_back(text);
  }
  if (h.VerNum == 0) problems.push_back("version is 0");
  if (h.VerDate == 0) problems.push_back("date is 0");
  const size_t payload = file.size() - sizeof h;
  if (h.ImgLen != payload) {
    std::snprintf(text, sizeof text, "ImgLen %u does not match the %zu payload bytes in the file",
                  h.ImgLen, payload);
    problems.push_back(text);
  }
  // A length beyond the file would make crc32 read past the buffer. A shorter one is still
  // checked: with ImgLen 100 and 104 payload bytes, the CRC covers the first 100.
  if (h.ImgLen <= payload) {
    const uint32_t crc = crc32(file.data() + sizeof h, h.ImgLen);
    if (crc != h.Crc32) {
      std::snprintf(text, sizeof text, "CRC-32 0x%08x of the payload differs from the header's 0x%08x",
                    crc, h.Crc32);
      problems.push_back(text);
    }
  }
  return problems;
}

namespace {

bool parseField(const char*& p, unsigned long max, unsigned long* out) {
  // strtoul would skip spaces and accept a sign, so a field must open with a digit.
  if (*p < '0' || *p > '9') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long v = std::strtoul(p, &end, 10);
  if (errno != 0 || v > max) return false;
  *out = v;
  p = end;
  return true;
}

bool parseTriple(const std::string& text, char sep, const unsigned long max[3], unsigned long v[3]) {
  const char* p = text.c_str();
  for (int i = 0; i < 3; ++i) {
    if (!parseField(p, max[i], &v[i])) return false;
    // Steps over the separator after the first two fields; for "1.2" the terminator is met here
    // instead and the text is refused.
    if (i < 2 && *p++ != sep) return false;
  }
  return *p == '\0';
}

}  // namespace

bool parseVersion(const std::string& text, uint32_t* out) {
  static const unsigned long max[3] = {0xff, 0xff, 0xffff};
  unsigned long v[3];
  if (!parseTriple(text, '.', max, v)) return false;
  *out = SIVO_IMG_VERSION(v[0], v[1], v[2]);
  return true;
}

bool parseDate(const std::string& text, uint32_t* out) {
  static const unsigned long max[3] = {0xffff, 12, 31};
  unsigned long v[3];
  if (!parseTriple(text, '/', max, v)) return false;
  *out = SIVO_IMG_DATE(v[0], v[1], v[2]);
  return true;
}

bool parseU64(const std::string& text, uint64_t* out) {
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
  errno = 0;
  char* end = nullptr;
  // Base 0 reads a 0x prefix as hex and a leading 0 as octal, so 010 gives 8.
  const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (errno != 0 || *end != '\0') return false;
  *out = v;
  return true;
}

bool parseU32(const std::string& text, uint32_t* out) {
  uint64_t v = 0;
  // Checked before the cast, which would turn 0x100000000 into 0.
  if (!parseU64(text, &v) || v > 0xffffffffull) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

}  // namespace fwimg
