// Binary BCH code used by the NAND controller model for its per-sector ECC.
//
// Field GF(2^13) built on x^13 + x^4 + x^3 + x + 1; the generator is the
// product of the minimal polynomials of alpha^1, alpha^3, ..., alpha^11, so
// the code corrects t = 6 bit errors with 78 parity bits. The full code length
// 8191 is shortened to the 518 data bytes of one sector (512 main bytes and
// spare-slot bytes 0-5) plus the parity: 4144 + 78 = 4222 code bits.
//
// Bit order: the code bits form one serial stream, data byte 0 bit 7 first,
// data byte 517 bit 0 last, then parity byte 0 bit 7 through parity byte 9
// bit 2. Stream bit i is the coefficient of x^(4221 - i) in the codeword
// polynomial, so the data is the high-order part and the parity the
// remainder of data(x) * x^78 modulo the generator. The two remaining bits of
// parity byte 9 (bits 1 and 0) are padding: written as 1, never looked at.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace board {

class Bch6 {
 public:
  static constexpr unsigned kFieldBits = 13;
  static constexpr unsigned kFieldOrder = (1u << kFieldBits) - 1;  // 8191
  static constexpr uint32_t kPrimitivePoly = 0x201B;
  static constexpr unsigned kT = 6;
  static constexpr unsigned kParityBits = 78;
  static constexpr size_t kDataBytes = 518, kParityBytes = 10;
  static constexpr unsigned kDataBits = kDataBytes * 8;           // 4144
  static constexpr unsigned kCodeBits = kDataBits + kParityBits;  // 4222

  Bch6();

  void encode(const uint8_t* data, uint8_t parity[kParityBytes]) const;

  // Corrects data and parity in place. Returns the number of corrected bits
  // (0..6) or -1 when the word is uncorrectable, in which case data and parity
  // are left exactly as given.
  int decode(uint8_t* data, uint8_t parity[kParityBytes]) const;

 private:
  __extension__ typedef unsigned __int128 Poly;  // 78-bit remainders

  Poly remainder(const uint8_t* data) const;
  static Poly parityBits(const uint8_t parity[kParityBytes]);
  void syndromes(Poly rem, uint16_t s[2 * kT + 1]) const;
  int errorLocator(const uint16_t s[2 * kT + 1], uint16_t lambda[kT + 1]) const;
  int findErrorDegrees(const uint16_t lambda[kT + 1], int degree,
                       unsigned degrees[kT]) const;
  static void flipCodeBit(unsigned degree, uint8_t* data, uint8_t* parity);

  uint16_t mul(uint16_t a, uint16_t b) const;
  uint16_t inv(uint16_t a) const;

  std::array<uint16_t, 2 * kFieldOrder> exp_{};
  std::array<uint16_t, kFieldOrder + 1> log_{};
  std::array<Poly, 256> byteTable_{};  // (b(x) * x^78) mod g(x) per byte b
};

// One instance shared by every user; the tables are built on first use.
const Bch6& bch6();

}  // namespace board
