// BCH sector code: correction up to six bit errors anywhere in the code bits,
// detection beyond that, and the shortened-length and padding corner cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bch.h"

namespace board {
namespace {

constexpr unsigned kCodeBits = Bch6::kCodeBits;
constexpr unsigned kDataBits = Bch6::kDataBits;

struct Word {
  std::vector<uint8_t> data = std::vector<uint8_t>(Bch6::kDataBytes);
  std::array<uint8_t, Bch6::kParityBytes> parity{};
  bool operator==(const Word&) const = default;
};

Word randomCodeword(uint32_t seed) {
  std::mt19937 rng(seed);
  Word w;
  for (auto& b : w.data) b = static_cast<uint8_t>(rng());
  bch6().encode(w.data.data(), w.parity.data());
  return w;
}

// Stream position: data byte 0 bit 7 is 0, the last parity bit is 4221.
void flipStreamBit(Word& w, unsigned pos) {
  uint8_t* bytes = w.data.data();
  if (pos >= kDataBits) {
    bytes = w.parity.data();
    pos -= kDataBits;
  }
  bytes[pos / 8] ^= static_cast<uint8_t>(0x80u >> (pos % 8));
}

std::vector<unsigned> distinctPositions(std::mt19937& rng, unsigned n) {
  std::set<unsigned> picked;
  std::uniform_int_distribution<unsigned> pos(0, kCodeBits - 1);
  while (picked.size() < n) picked.insert(pos(rng));
  return {picked.begin(), picked.end()};
}

int decode(Word& w) { return bch6().decode(w.data.data(), w.parity.data()); }

// ---------------------------------------------------------------------------

class BchCorrectable : public ::testing::TestWithParam<unsigned> {};

TEST_P(BchCorrectable, RandomPositionsDecodeToOriginal) {
  const unsigned nerr = GetParam();
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    const Word original = randomCodeword(seed);
    std::mt19937 rng(seed * 7919 + nerr);
    Word w = original;
    for (unsigned pos : distinctPositions(rng, nerr)) flipStreamBit(w, pos);
    ASSERT_EQ(decode(w), static_cast<int>(nerr)) << "seed " << seed;
    ASSERT_EQ(w, original) << "seed " << seed;
  }
}

std::string errorCountName(const ::testing::TestParamInfo<unsigned>& info) {
  return std::to_string(info.param) + "Errors";
}

INSTANTIATE_TEST_SUITE_P(ZeroToSix, BchCorrectable, ::testing::Range(0u, 7u), errorCountName);

class BchUncorrectable : public ::testing::TestWithParam<unsigned> {};

// Beyond t the decoder must say so and hand back the word untouched; a
// "correction" here would deliver different data as if it were good.
TEST_P(BchUncorrectable, ReportedAndLeftAsGiven) {
  const unsigned nerr = GetParam();
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    const Word original = randomCodeword(seed);
    std::mt19937 rng(seed * 104729 + nerr);
    Word w = original;
    for (unsigned pos : distinctPositions(rng, nerr)) flipStreamBit(w, pos);
    const Word received = w;
    ASSERT_EQ(decode(w), -1) << "seed " << seed;
    ASSERT_EQ(w, received) << "seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(SevenAndMore, BchUncorrectable,
                         ::testing::Values(7u, 8u, 9u, 12u, 13u, 20u, 64u), errorCountName);

// ---------------------------------------------------------------------------

struct PlacedErrors {
  const char* name;
  std::vector<unsigned> positions;
};
void PrintTo(const PlacedErrors& p, std::ostream* os) { *os << p.name; }

class BchPlacedErrors : public ::testing::TestWithParam<PlacedErrors> {};

TEST_P(BchPlacedErrors, Corrected) {
  const auto& p = GetParam();
  for (uint32_t seed : {11u, 12u, 13u}) {
    const Word original = randomCodeword(seed);
    Word w = original;
    for (unsigned pos : p.positions) flipStreamBit(w, pos);
    EXPECT_EQ(decode(w), static_cast<int>(p.positions.size()));
    EXPECT_EQ(w, original);
  }
}

// Main bytes are data 0..511, slot bytes 0-5 are data 512..517 (bits 4096..4143).
INSTANTIATE_TEST_SUITE_P(
    Boundaries, BchPlacedErrors,
    ::testing::Values(
        PlacedErrors{"FirstDataBit", {0}},
        PlacedErrors{"LastMainBit", {4095}},
        PlacedErrors{"SlotBytes", {4096, 4103, 4120, 4143}},
        PlacedErrors{"FirstParityBit", {kDataBits}},
        PlacedErrors{"LastParityBit", {kCodeBits - 1}},
        PlacedErrors{"AllInParity", {4144, 4150, 4170, 4200, 4210, 4221}},
        PlacedErrors{"AdjacentBurst", {2000, 2001, 2002, 2003, 2004, 2005}},
        PlacedErrors{"BothEnds", {0, 1, 2, 4219, 4220, 4221}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

TEST(Bch, PadBitsAreWrittenAsOnesAndIgnored) {
  Word w = randomCodeword(5);
  EXPECT_EQ(w.parity[9] & 0x03, 0x03);

  Word padFlipped = w;
  padFlipped.parity[9] ^= 0x03;
  const Word given = padFlipped;
  EXPECT_EQ(decode(padFlipped), 0);
  EXPECT_EQ(padFlipped, given);

  // Pad bits do not use up any of the six correctable errors.
  std::mt19937 rng(99);
  for (unsigned pos : distinctPositions(rng, 6)) flipStreamBit(padFlipped, pos);
  EXPECT_EQ(decode(padFlipped), 6);
  EXPECT_EQ(padFlipped, given);
}

TEST(Bch, ErasedSectorIsUncorrectable) {
  Word w;
  std::fill(w.data.begin(), w.data.end(), 0xFF);
  w.parity.fill(0xFF);
  const Word given = w;
  EXPECT_EQ(decode(w), -1);
  EXPECT_EQ(w, given);
}

// ---------------------------------------------------------------------------
// An error pattern whose syndromes are those of a single error at a degree the
// shortened code does not have (>= 4222). The full-length decoder would place
// an error there; the shortened one must refuse rather than "correct" bits it
// does own. x^d mod g(x) lands entirely in the parity, so adding it to the
// parity bits yields exactly those syndromes.

using Rem = std::bitset<Bch6::kParityBits>;

// x^78 mod g(x) is what the encoder emits for data holding only degree 78,
// which is the last data bit.
Rem generatorLowBits() {
  Word w;
  w.data.back() = 0x01;
  bch6().encode(w.data.data(), w.parity.data());
  Rem r;
  for (unsigned k = 0; k < Bch6::kParityBits; ++k) {
    unsigned pos = Bch6::kParityBits - 1 - k;
    r[k] = (w.parity[pos / 8] >> (7 - pos % 8)) & 1;
  }
  return r;
}

Rem monomialRemainder(unsigned degree) {
  const Rem gLow = generatorLowBits();
  Rem r = gLow;  // x^78
  for (unsigned d = Bch6::kParityBits; d < degree; ++d) {
    bool carry = r[Bch6::kParityBits - 1];
    r <<= 1;
    if (carry) r ^= gLow;
  }
  return r;
}

void addToParity(Word& w, const Rem& r) {
  for (unsigned k = 0; k < Bch6::kParityBits; ++k) {
    if (r[k]) flipStreamBit(w, kCodeBits - 1 - k);
  }
}

struct OutOfRange {
  unsigned degree;
  unsigned inRangeErrors;
};
std::string nameOf(const OutOfRange& p) {
  return "Degree" + std::to_string(p.degree) + "With" + std::to_string(p.inRangeErrors) + "Errors";
}
void PrintTo(const OutOfRange& p, std::ostream* os) { *os << nameOf(p); }

class BchBeyondShortenedLength : public ::testing::TestWithParam<OutOfRange> {};

TEST_P(BchBeyondShortenedLength, Uncorrectable) {
  const auto& p = GetParam();
  const Word original = randomCodeword(p.degree);
  Word w = original;
  addToParity(w, monomialRemainder(p.degree));
  std::mt19937 rng(p.degree + p.inRangeErrors);
  for (unsigned pos : distinctPositions(rng, p.inRangeErrors)) flipStreamBit(w, pos);
  const Word received = w;
  EXPECT_EQ(decode(w), -1);
  EXPECT_EQ(w, received);
}

INSTANTIATE_TEST_SUITE_P(
    Degrees, BchBeyondShortenedLength,
    ::testing::Values(OutOfRange{kCodeBits, 0}, OutOfRange{kCodeBits + 1, 0},
                      OutOfRange{6000, 0}, OutOfRange{Bch6::kFieldOrder - 1, 0},
                      OutOfRange{kCodeBits, 5}, OutOfRange{7000, 3},
                      OutOfRange{Bch6::kFieldOrder - 1, 5}),
    [](const auto& info) { return nameOf(info.param); });

// The test's own construction is only meaningful if a monomial inside the
// shortened range, built the same way, is a correctable single error.
TEST(Bch, MonomialConstructionMatchesAnInRangeError) {
  const Word original = randomCodeword(3);
  Word w = original;
  addToParity(w, monomialRemainder(1000));  // degree 1000: stream bit 3221
  flipStreamBit(w, kCodeBits - 1 - 1000);   // plus that bit: a codeword again
  EXPECT_EQ(decode(w), 0);
  Word single = original;
  addToParity(single, monomialRemainder(1000));
  EXPECT_EQ(decode(single), 1);
  EXPECT_EQ(single, w);  // the decoder supplied exactly the degree-1000 bit
}

}  // namespace
}  // namespace board
