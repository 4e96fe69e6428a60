// BCH(8191, 8113, t=6) over GF(2^13), shortened to one NAND sector.
// See bch.h for the bit order. Decoding: syndromes from the received word's
// remainder, Berlekamp-Massey for the error locator, Chien search restricted
// to the shortened length.
#include "bch.h"

#include <cassert>
#include <cstring>
#include <vector>

namespace board {

namespace {

constexpr unsigned kN = Bch6::kFieldOrder;

// Carry-less product of two binary polynomials held as bit masks.
template <typename P>
P clmul(P a, P b) {
  P r = 0;
  for (unsigned i = 0; b != 0; ++i, b >>= 1) {
    if (b & 1) r ^= a << i;
  }
  return r;
}

}  // namespace

Bch6::Bch6() {
  // Field tables; exp_ is doubled so that a sum of two logs needs no reduction.
  uint32_t x = 1;
  for (unsigned i = 0; i < kN; ++i) {
    exp_[i] = exp_[i + kN] = static_cast<uint16_t>(x);
    log_[x] = static_cast<uint16_t>(i);
    x <<= 1;
    if (x & (1u << kFieldBits)) x ^= kPrimitivePoly;
  }

  // Generator: product of the distinct minimal polynomials of alpha^1..alpha^2t.
  // Even powers share the cyclotomic coset of an odd one, so only odd i count.
  std::vector<bool> covered(kN, false);
  Poly g = 1;
  for (unsigned i = 1; i < 2 * kT; i += 2) {
    if (covered[i]) continue;
    // m_i(x) = prod over the coset of (x + alpha^c), computed in GF(2^13);
    // its coefficients come out as 0 or 1.
    std::vector<uint16_t> m{1};
    unsigned c = i;
    do {
      covered[c] = true;
      std::vector<uint16_t> next(m.size() + 1, 0);
      for (size_t k = 0; k < m.size(); ++k) {
        next[k + 1] ^= m[k];
        next[k] ^= mul(m[k], exp_[c]);
      }
      m.swap(next);
      c = (c * 2) % kN;
    } while (c != i);
    Poly mi = 0;
    for (size_t k = 0; k < m.size(); ++k) {
      assert(m[k] <= 1);
      if (m[k]) mi |= Poly{1} << k;
    }
    g = clmul(g, mi);
  }
  assert((g >> kParityBits) == 1);

  // Bytewise LFSR table: feeding byte b into a zero remainder adds b(x)*x^78.
  for (unsigned b = 0; b < 256; ++b) {
    Poly r = Poly{b} << kParityBits;
    for (int deg = kParityBits + 7; deg >= static_cast<int>(kParityBits); --deg) {
      if ((r >> deg) & 1) r ^= g << (deg - kParityBits);
    }
    byteTable_[b] = r;
  }
}

uint16_t Bch6::mul(uint16_t a, uint16_t b) const {
  if (a == 0 || b == 0) return 0;
  return exp_[log_[a] + log_[b]];
}

uint16_t Bch6::inv(uint16_t a) const {
  return exp_[kN - log_[a]];
}

// data(x) * x^78 mod g(x): the parity an encoder would emit for this data.
Bch6::Poly Bch6::remainder(const uint8_t* data) const {
  constexpr Poly kMask = (Poly{1} << kParityBits) - 1;
  Poly r = 0;
  for (size_t i = 0; i < kDataBytes; ++i) {
    unsigned top = static_cast<unsigned>(r >> (kParityBits - 8)) ^ data[i];
    r = ((r << 8) & kMask) ^ byteTable_[top];
  }
  return r;
}

// The 78 parity bits as stored, pad bits dropped.
Bch6::Poly Bch6::parityBits(const uint8_t parity[kParityBytes]) {
  Poly v = 0;
  for (size_t i = 0; i < kParityBytes; ++i) v = (v << 8) | parity[i];
  return v >> (kParityBytes * 8 - kParityBits);
}

void Bch6::encode(const uint8_t* data, uint8_t parity[kParityBytes]) const {
  constexpr unsigned kPad = kParityBytes * 8 - kParityBits;
  Poly v = (remainder(data) << kPad) | ((Poly{1} << kPad) - 1);
  for (int i = kParityBytes - 1; i >= 0; --i) {
    parity[i] = static_cast<uint8_t>(v);
    v >>= 8;
  }
}

// S_i = r(alpha^i) for i = 1..2t; r is the received word reduced modulo g,
// which has the same values at the generator's roots.
void Bch6::syndromes(Poly rem, uint16_t s[2 * kT + 1]) const {
  for (unsigned i = 0; i <= 2 * kT; ++i) s[i] = 0;
  for (unsigned k = 0; k < kParityBits; ++k) {
    if (!((rem >> k) & 1)) continue;
    for (unsigned i = 1; i < 2 * kT; i += 2) s[i] ^= exp_[i * k];
  }
  // Over GF(2), S_2i = S_i^2.
  for (unsigned i = 2; i <= 2 * kT; i += 2) s[i] = mul(s[i / 2], s[i / 2]);
}

// Berlekamp-Massey. Returns the locator's degree L, or -1 if it exceeds t.
int Bch6::errorLocator(const uint16_t s[2 * kT + 1], uint16_t lambda[kT + 1]) const {
  constexpr unsigned kLen = 2 * kT + 2;
  uint16_t c[kLen] = {1}, b[kLen] = {1}, t[kLen];
  int len = 0;       // current LFSR length L
  unsigned gap = 1;  // steps since b was last updated
  uint16_t bDisc = 1;
  for (unsigned n = 0; n < 2 * kT; ++n) {
    uint16_t d = s[n + 1];
    for (int i = 1; i <= len; ++i) d ^= mul(c[i], s[n + 1 - i]);
    if (d == 0) {
      ++gap;
      continue;
    }
    uint16_t scale = mul(d, inv(bDisc));
    std::memcpy(t, c, sizeof c);
    for (unsigned j = 0; j + gap < kLen; ++j) c[j + gap] ^= mul(scale, b[j]);
    if (2 * len <= static_cast<int>(n)) {
      len = static_cast<int>(n) + 1 - len;
      std::memcpy(b, t, sizeof b);
      bDisc = d;
      gap = 1;
    } else {
      ++gap;
    }
  }
  if (len > static_cast<int>(kT)) return -1;
  for (unsigned j = kT + 1; j < kLen; ++j) {
    if (c[j]) return -1;
  }
  for (unsigned j = 0; j <= kT; ++j) lambda[j] = c[j];
  return lambda[len] ? len : -1;
}

// Chien search over the code bits that exist in the shortened code: an error
// at degree d is a root alpha^-d of the locator. Roots beyond the shortened
// length show up as missing roots here, which makes the word uncorrectable.
int Bch6::findErrorDegrees(const uint16_t lambda[kT + 1], int degree,
                           unsigned degrees[kT]) const {
  unsigned term[kT + 1];  // log of lambda_j * alpha^(-j*d), updated per step
  for (int j = 1; j <= degree; ++j) term[j] = lambda[j] ? log_[lambda[j]] : 0;
  int found = 0;
  for (unsigned d = 0; d < kCodeBits && found < degree; ++d) {
    uint16_t sum = lambda[0];
    for (int j = 1; j <= degree; ++j) {
      if (!lambda[j]) continue;
      sum ^= exp_[term[j]];
      term[j] += kN - j;
      if (term[j] >= kN) term[j] -= kN;
    }
    if (sum == 0) degrees[found++] = d;
  }
  return found;
}

void Bch6::flipCodeBit(unsigned degree, uint8_t* data, uint8_t* parity) {
  unsigned pos = kCodeBits - 1 - degree;  // position in the serial stream
  uint8_t* bytes = data;
  if (pos >= kDataBits) {
    bytes = parity;
    pos -= kDataBits;
  }
  bytes[pos / 8] ^= static_cast<uint8_t>(0x80u >> (pos % 8));
}

int Bch6::decode(uint8_t* data, uint8_t parity[kParityBytes]) const {
  Poly rem = remainder(data) ^ parityBits(parity);
  if (rem == 0) return 0;

  uint16_t s[2 * kT + 1];
  syndromes(rem, s);
  uint16_t lambda[kT + 1];
  int count = errorLocator(s, lambda);
  if (count <= 0) return -1;
  unsigned degrees[kT];
  if (findErrorDegrees(lambda, count, degrees) != count) return -1;

  for (int i = 0; i < count; ++i) flipCodeBit(degrees[i], data, parity);
  // A locator with all its roots in range already implies a codeword; this
  // check guards the promise that a failed decode leaves the buffers intact.
  if (remainder(data) != parityBits(parity)) {
    for (int i = 0; i < count; ++i) flipCodeBit(degrees[i], data, parity);
    return -1;
  }
  return count;
}

const Bch6& bch6() {
  static const Bch6 instance;
  return instance;
}

}  // namespace board
