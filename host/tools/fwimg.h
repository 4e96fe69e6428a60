// Carried firmware images on the host: building one (header + payload) and
// checking one the way the utility will.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fwimg {

// CRC-32 computed bit by bit (no table), so that it is independent of the
// firmware's table-driven routine it is compared with.
uint32_t crc32(const uint8_t* data, size_t size);

// Deterministic pseudo-random bytes (splitmix64) for sample images.
std::vector<uint8_t> randomPayload(size_t size, uint64_t seed);

struct HeaderFields {
  uint32_t version = 0;  // major 31-24, minor 23-16, patch 15-0
  uint32_t date = 0;     // year 31-16, month 15-8, day 7-0
  uint32_t mem_addr = 0;
  uint32_t flag = 0;
};

// The image file: the 256-byte header, then the payload.
std::vector<uint8_t> build(const std::vector<uint8_t>& payload, const HeaderFields& fields);

// Everything wrong with an image file; empty when the utility would accept it.
std::vector<std::string> verify(const std::vector<uint8_t>& file);

// "1.2.3", "2026/12/17", and unsigned numbers in C notation (0x.., decimal).
bool parseVersion(const std::string& text, uint32_t* out);
bool parseDate(const std::string& text, uint32_t* out);
bool parseU32(const std::string& text, uint32_t* out);
bool parseU64(const std::string& text, uint64_t* out);

}  // namespace fwimg
