#include "qrbill/qrcode.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <span>

namespace qrbill {

namespace {

// The symbol is built here rather than by a general QR library: such a library
// computes the error correction bit by bit and tries the masks on nested bit
// vectors, which takes most of a millisecond. Here the code words are placed
// once, and the eight masks are scored on rows and columns of 64-bit words.

constexpr int kMaxSize = 177;  // version 40
constexpr size_t kLineWords = 3;
using Line = std::array<std::uint64_t, kLineWords>;  // bit x of a row is module x

constexpr bool Bit(const Line& line, int i) {
  return (line[static_cast<size_t>(i) / 64] >> (i % 64)) & 1;
}

constexpr void SetBit(Line& line, int i, bool on) {
  const std::uint64_t b = std::uint64_t{1} << (i % 64);
  std::uint64_t& word = line[static_cast<size_t>(i) / 64];
  word = on ? word | b : word & ~b;
}

Line operator^(const Line& a, const Line& b) { return {a[0] ^ b[0], a[1] ^ b[1], a[2] ^ b[2]}; }

Line operator&(const Line& a, const Line& b) { return {a[0] & b[0], a[1] & b[1], a[2] & b[2]}; }

Line operator~(const Line& a) { return {~a[0], ~a[1], ~a[2]}; }

// Bit i of the result is bit i + 1 of the line.
Line Next(const Line& a) { return {a[0] >> 1 | a[1] << 63, a[1] >> 1 | a[2] << 63, a[2] >> 1}; }

// The first count bits set.
Line FirstBits(int count) {
  Line line{};
  for (int i = 0; i < count; ++i) SetBit(line, i, true);
  return line;
}

// The set bits of a word, counted in its halves, nibbles and bytes: without
// an instruction for it in the target, std::popcount is a library call.
constexpr int CountBits(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555;
  x = (x & 0x3333333333333333) + ((x >> 2) & 0x3333333333333333);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0f;
  return static_cast<int>((x * 0x0101010101010101) >> 56);
}

int Popcount(const Line& a) { return CountBits(a[0]) + CountBits(a[1]) + CountBits(a[2]); }

constexpr bool MaskBit(int mask, int x, int y) {
  switch (mask) {
    case 0:
      return (x + y) % 2 == 0;
    case 1:
      return y % 2 == 0;
    case 2:
      return x % 3 == 0;
    case 3:
      return (x + y) % 3 == 0;
    case 4:
      return (x / 3 + y / 2) % 2 == 0;
    case 5:
      return x * y % 2 + x * y % 3 == 0;
    case 6:
      return (x * y % 2 + x * y % 3) % 2 == 0;
    default:
      return ((x + y) % 2 + x * y % 3) % 2 == 0;
  }
}

// The eight mask patterns over the largest symbol, as rows and as columns.
struct MaskPatterns {
  std::array<std::array<Line, kMaxSize>, 8> rows{}, columns{};
};

// Every mask repeats after 12 modules along either axis.
constexpr int kMaskPeriod = 12;

// The line of mask bits at a position along the other axis: bits x (along a
// row at y, for rows) or y (along a column at x), up to the largest symbol.
constexpr Line MaskLine(int mask, int at, bool row) {
  Line line{};
  for (int i = 0; i < kMaxSize; ++i) {
    const bool on = row ? MaskBit(mask, i % kMaskPeriod, at) : MaskBit(mask, at, i % kMaskPeriod);
    line[static_cast<size_t>(i) / 64] |= static_cast<std::uint64_t>(on) << (i % 64);
  }
  return line;
}

// Built by the compiler: the program starts with it in its read-only data.
constexpr MaskPatterns kMaskPatterns = [] {
  MaskPatterns p;
  for (int mask = 0; mask < 8; ++mask) {
    const auto m = static_cast<size_t>(mask);
    for (int at = 0; at < kMaskPeriod; ++at) {
      const Line row = MaskLine(mask, at, true);
      const Line column = MaskLine(mask, at, false);
      for (int n = at; n < kMaxSize; n += kMaskPeriod) {
        p.rows[m][static_cast<size_t>(n)] = row;
        p.columns[m][static_cast<size_t>(n)] = column;
      }
    }
  }
  return p;
}();

// Centres of the alignment patterns along either axis.
std::vector<int> AlignmentPositions(int version, int size) {
  if (version == 1) return {};
  const int count = version / 7 + 2;
  const int step = version == 32 ? 26 : (version * 4 + count * 2 + 1) / (count * 2 - 2) * 2;
  std::vector<int> positions(static_cast<size_t>(count));
  positions[0] = 6;
  for (int i = count - 1, pos = size - 7; i >= 1; --i, pos -= step) {
    positions[static_cast<size_t>(i)] = pos;
  }
  return positions;
}

// The modules as rows and as columns.
struct Modules {
  std::vector<Line> rows, columns;

  explicit Modules(int size)
      : rows(static_cast<size_t>(size)), columns(static_cast<size_t>(size)) {}

  void set(int x, int y, bool dark) {
    SetBit(rows[static_cast<size_t>(y)], x, dark);
    SetBit(columns[static_cast<size_t>(x)], y, dark);
  }
};

// The modules that carry no data and are never masked: finder patterns with
// their separators and the format areas, timing, alignment and version areas.
Modules FunctionModules(int version, int size) {
  Modules marks(size);
  const auto fill = [&](int x0, int y0, int width, int height) {
    for (int y = y0; y < y0 + height; ++y) {
      for (int x = x0; x < x0 + width; ++x) marks.set(x, y, true);
    }
  };
  fill(0, 0, 9, 9);
  fill(size - 8, 0, 8, 9);
  fill(0, size - 8, 9, 8);
  fill(6, 0, 1, size);
  fill(0, 6, size, 1);
  const std::vector<int> centres = AlignmentPositions(version, size);
  const size_t last = centres.size() - 1;
  for (size_t i = 0; i < centres.size(); ++i) {
    for (size_t j = 0; j < centres.size(); ++j) {
      const bool onFinder = (i == 0 && j == 0) || (i == 0 && j == last) || (i == last && j == 0);
      if (!onFinder) fill(centres[i] - 2, centres[j] - 2, 5, 5);
    }
  }
  if (version >= 7) {
    fill(size - 11, 0, 3, 6);
    fill(0, size - 11, 6, 3);
  }
  return marks;
}

// Level M, by version (index 0 unused): the error-correction code words of
// each block, and the number of blocks.
constexpr std::array<int, 41> kEccPerBlock = {
    0,  10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
    26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28};
constexpr std::array<int, 41> kBlocks = {0,  1,  1,  1,  2,  2,  4,  4,  4,  5,  5,  5,  8,  9,
                                         9,  10, 10, 11, 13, 14, 16, 17, 17, 18, 20, 21, 23, 25,
                                         26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49};

// The modules that carry code words: all but the function patterns and the
// format and version areas.
constexpr int RawDataModules(int version) {
  int result = (16 * version + 128) * version + 64;
  if (version >= 2) {
    const int alignments = version / 7 + 2;
    result -= (25 * alignments - 10) * alignments - 55;
    if (version >= 7) result -= 36;
  }
  return result;
}

constexpr int DataCodewords(int version) {
  return RawDataModules(version) / 8 -
         kEccPerBlock[static_cast<size_t>(version)] * kBlocks[static_cast<size_t>(version)];
}

// The bits of a byte-mode segment of this many bytes, with its mode and count.
constexpr int SegmentBits(int version, size_t bytes) {
  return 4 + (version <= 9 ? 8 : 16) + static_cast<int>(bytes) * 8;
}

constexpr size_t kMaxBytes = static_cast<size_t>(DataCodewords(40) * 8 - SegmentBits(40, 0)) / 8;

// Arithmetic in GF(256) over the polynomial x^8 + x^4 + x^3 + x^2 + 1.
struct Field {
  std::array<std::uint8_t, 512> exp{};  // twice over, so that a sum of two logs needs no modulo
  std::array<size_t, 256> log{};
};

constexpr Field kField = [] {
  Field f;
  int x = 1;
  for (size_t i = 0; i < 255; ++i) {
    f.exp[i] = f.exp[i + 255] = static_cast<std::uint8_t>(x);
    f.log[static_cast<size_t>(x)] = i;
    x <<= 1;
    if (x & 0x100) x ^= 0x11D;
  }
  return f;
}();

std::uint8_t Multiply(std::uint8_t a, std::uint8_t b) {
  if (a == 0 || b == 0) return 0;
  return kField.exp[kField.log[a] + kField.log[b]];
}

// The Reed-Solomon generator of this degree, (x - 1)(x - 2)...(x - 2^(degree-1)),
// its coefficients from the highest power down, the leading 1 left out.
std::vector<std::uint8_t> Generator(int degree) {
  std::vector<std::uint8_t> result(static_cast<size_t>(degree));
  result.back() = 1;
  std::uint8_t root = 1;
  for (int i = 0; i < degree; ++i) {
    for (size_t j = 0; j < result.size(); ++j) {
      result[j] = Multiply(result[j], root);
      if (j + 1 < result.size()) result[j] ^= result[j + 1];
    }
    root = Multiply(root, 2);
  }
  return result;
}

// The error-correction code words of one block: the remainder of the data
// times x^degree divided by the generator.
void Remainder(std::span<const std::uint8_t> data, const std::vector<std::uint8_t>& generator,
               std::span<std::uint8_t> out) {
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  for (const std::uint8_t byte : data) {
    const std::uint8_t factor = byte ^ out[0];
    std::copy(out.begin() + 1, out.end(), out.begin());
    out.back() = 0;
    if (factor == 0) continue;
    const size_t logFactor = kField.log[factor];
    for (size_t i = 0; i < out.size(); ++i) {
      if (generator[i] != 0) {
        out[i] ^= kField.exp[kField.log[generator[i]] + logFactor];
      }
    }
  }
}

// The data code words of a byte-mode segment: mode, count, bytes, up to four
// zero bits as the terminator, zero bits up to a whole byte, then the pad bytes.
std::vector<std::uint8_t> DataCodewordsOf(int version, std::string_view bytes) {
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<size_t>(DataCodewords(version)));
  const int countBits = version <= 9 ? 8 : 16;
  // Mode 0100 and the count, then each byte shifted by four bits.
  std::uint32_t pending = 0x4;
  int pendingBits = 4;
  const auto put = [&](std::uint32_t value, int bits) {
    pending = pending << bits | value;
    pendingBits += bits;
    while (pendingBits >= 8) {
      pendingBits -= 8;
      out.push_back(static_cast<std::uint8_t>(pending >> pendingBits));
    }
    pending &= (1U << pendingBits) - 1;
  };
  put(static_cast<std::uint32_t>(bytes.size()), countBits);
  for (const char c : bytes) put(static_cast<std::uint8_t>(c), 8);
  // Four bits are pending, and a version that holds the segment has room for
  // at least four more: the terminator, which ends the last byte.
  put(0, 4);
  const auto capacity = static_cast<size_t>(DataCodewords(version));
  for (bool first = true; out.size() < capacity; first = !first) out.push_back(first ? 0xEC : 0x11);
  return out;
}

// The code words in the order they are placed: the data split into blocks,
// the short blocks first, each block's error correction after it, then the
// blocks interleaved code word by code word.
std::vector<std::uint8_t> Codewords(int version, std::string_view bytes) {
  const std::vector<std::uint8_t> data = DataCodewordsOf(version, bytes);
  const auto blocks = static_cast<size_t>(kBlocks[static_cast<size_t>(version)]);
  const auto eccLength = static_cast<size_t>(kEccPerBlock[static_cast<size_t>(version)]);
  const auto raw = static_cast<size_t>(RawDataModules(version) / 8);
  const size_t shortBlocks = blocks - raw % blocks;
  const size_t shortData = raw / blocks - eccLength;
  const std::vector<std::uint8_t> generator = Generator(static_cast<int>(eccLength));
  std::vector<std::uint8_t> ecc(blocks * eccLength);
  std::vector<size_t> starts(blocks);
  for (size_t b = 0, at = 0; b < blocks; ++b) {
    const size_t length = shortData + (b < shortBlocks ? 0 : 1);
    starts[b] = at;
    Remainder(std::span(data).subspan(at, length), generator,
              std::span(ecc).subspan(b * eccLength, eccLength));
    at += length;
  }
  std::vector<std::uint8_t> out;
  out.reserve(raw);
  for (size_t i = 0; i <= shortData; ++i) {
    for (size_t b = 0; b < blocks; ++b) {
      if (i < shortData || b >= shortBlocks) out.push_back(data[starts[b] + i]);
    }
  }
  for (size_t i = 0; i < eccLength; ++i) {
    for (size_t b = 0; b < blocks; ++b) out.push_back(ecc[b * eccLength + i]);
  }
  return out;
}

// Draws the finder, timing and alignment patterns, the dark module and the
// version information; the format information is drawn with each mask.
void DrawFunctionPatterns(Modules& modules, int version, int size) {
  for (int i = 0; i < size; ++i) {
    modules.set(6, i, i % 2 == 0);
    modules.set(i, 6, i % 2 == 0);
  }
  const auto finder = [&](int cx, int cy) {
    for (int dy = -4; dy <= 4; ++dy) {
      for (int dx = -4; dx <= 4; ++dx) {
        const int x = cx + dx, y = cy + dy;
        const int distance = std::max(std::abs(dx), std::abs(dy));
        if (x >= 0 && x < size && y >= 0 && y < size) {
          modules.set(x, y, distance != 2 && distance != 4);
        }
      }
    }
  };
  finder(3, 3);
  finder(size - 4, 3);
  finder(3, size - 4);
  const std::vector<int> centres = AlignmentPositions(version, size);
  const size_t last = centres.size() - 1;
  for (size_t i = 0; i < centres.size(); ++i) {
    for (size_t j = 0; j < centres.size(); ++j) {
      if ((i == 0 && j == 0) || (i == 0 && j == last) || (i == last && j == 0)) continue;
      for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
          modules.set(centres[i] + dx, centres[j] + dy, std::max(std::abs(dx), std::abs(dy)) != 1);
        }
      }
    }
  }
  modules.set(8, size - 8, true);
  if (version >= 7) {
    int rem = version;
    for (int i = 0; i < 12; ++i) rem = (rem << 1) ^ ((rem >> 11) * 0x1F25);
    const int bits = version << 12 | rem;
    for (int i = 0; i < 18; ++i) {
      const bool dark = (bits >> i) & 1;
      const int a = size - 11 + i % 3, b = i / 3;
      modules.set(a, b, dark);
      modules.set(b, a, dark);
    }
  }
}

// Places the code words' bits, most significant first, on the data modules:
// up and down two columns at a time from the right, skipping the vertical
// timing pattern. Modules beyond the last bit stay light.
void DrawCodewords(Modules& modules, const Modules& data, std::span<const std::uint8_t> codewords,
                   int size) {
  const size_t bits = codewords.size() * 8;
  size_t i = 0;
  for (int right = size - 1; right >= 1; right -= 2) {
    if (right == 6) right = 5;
    const bool upward = ((right + 1) & 2) == 0;
    for (int vertical = 0; vertical < size && i < bits; ++vertical) {
      const int y = upward ? size - 1 - vertical : vertical;
      for (int x = right; x >= right - 1 && i < bits; --x) {
        if (!Bit(data.rows[static_cast<size_t>(y)], x)) continue;
        modules.set(x, y, (codewords[i >> 3] >> (7 - (i & 7))) & 1);
        ++i;
      }
    }
  }
}

// Writes the format information of level M with this mask into both copies.
void DrawFormatBits(Modules& modules, int size, int mask) {
  const int data = mask;  // level M has the format bits 00
  int rem = data;
  for (int i = 0; i < 10; ++i) rem = (rem << 1) ^ ((rem >> 9) * 0x537);
  const int bits = (data << 10 | rem) ^ 0x5412;
  const auto set = [&](int x, int y, int i) { modules.set(x, y, (bits >> i) & 1); };
  for (int i = 0; i <= 5; ++i) set(8, i, i);
  set(8, 7, 6);
  set(8, 8, 7);
  set(7, 8, 8);
  for (int i = 9; i < 15; ++i) set(14 - i, 8, i);
  for (int i = 0; i < 8; ++i) set(size - 1 - i, 8, i);
  for (int i = 8; i < 15; ++i) set(8, size - 15 + i, i);
}

constexpr long kPenaltyBlock = 3, kPenaltyFinder = 40, kPenaltyBalance = 10;

// The first W words of a line: a symbol of up to 64 W modules a side needs no
// more, and the scoring of its lines runs on as many words only.
template <size_t W>
using Bits = std::array<std::uint64_t, W>;

template <size_t W>
Bits<W> operator&(const Bits<W>& a, const Bits<W>& b) {
  Bits<W> r;
  for (size_t w = 0; w < W; ++w) r[w] = a[w] & b[w];
  return r;
}

template <size_t W>
Bits<W> operator^(const Bits<W>& a, const Bits<W>& b) {
  Bits<W> r;
  for (size_t w = 0; w < W; ++w) r[w] = a[w] ^ b[w];
  return r;
}

template <size_t W>
Bits<W> operator~(const Bits<W>& a) {
  Bits<W> r;
  for (size_t w = 0; w < W; ++w) r[w] = ~a[w];
  return r;
}

template <size_t W>
bool Any(const Bits<W>& a) {
  std::uint64_t any = 0;
  for (size_t w = 0; w < W; ++w) any |= a[w];
  return any != 0;
}

template <size_t W>
int Popcount(const Bits<W>& a) {
  int n = 0;
  for (size_t w = 0; w < W; ++w) n += CountBits(a[w]);
  return n;
}

// Bit i of the result is bit i + k; beyond the last word, fill.
template <size_t W>
Bits<W> Down(const Bits<W>& a, int k, bool fill) {
  const std::uint64_t outside = fill ? ~std::uint64_t{0} : 0;
  const auto words = static_cast<size_t>(k / 64);
  const int bits = k % 64;
  const auto word = [&](size_t w) { return w < W ? a[w] : outside; };
  Bits<W> r;
  for (size_t w = 0; w < W; ++w) {
    const std::uint64_t low = word(w + words);
    r[w] = bits == 0 ? low : low >> bits | word(w + words + 1) << (64 - bits);
  }
  return r;
}

// Bit i of the result is bit i - k; before the first bit, fill.
template <size_t W>
Bits<W> Up(const Bits<W>& a, int k, bool fill) {
  const std::uint64_t outside = fill ? ~std::uint64_t{0} : 0;
  const auto words = static_cast<size_t>(k / 64);
  const int bits = k % 64;
  const auto word = [&](size_t w, size_t back) { return w >= back ? a[w - back] : outside; };
  Bits<W> r;
  for (size_t w = 0; w < W; ++w) {
    const std::uint64_t high = word(w, words);
    r[w] = bits == 0 ? high : high << bits | word(w, words + 1) >> (64 - bits);
  }
  return r;
}

// Where runs of set bits of some length start (ahead: bit i when bits i to
// i + length - 1 are set) or end (behind: bit i when bits i - length to
// i - 1 are set), found by doubling; outside the line the bits are fill.
template <size_t W>
class Runs {
 public:
  Runs(const Bits<W>& bits, bool ahead, bool fill) : ahead_(ahead), fill_(fill) {
    powers_[0] = ahead ? bits : Up(bits, 1, fill);
  }

  Bits<W> ofLength(int length) {
    size_t j = 0;
    while ((2 << j) <= length) ++j;
    for (; known_ <= j; ++known_) {
      const Bits<W>& half = powers_[known_ - 1];
      powers_[known_] = half & shift(half, 1 << (known_ - 1));
    }
    const int rest = length - (1 << j);
    return rest == 0 ? powers_[j] : powers_[j] & shift(powers_[j], rest);
  }

 private:
  Bits<W> shift(const Bits<W>& a, int k) const {
    return ahead_ ? Down(a, k, fill_) : Up(a, k, fill_);
  }

  bool ahead_, fill_;
  size_t known_ = 1;
  std::array<Bits<W>, 8> powers_{};  // runs of 1, 2, 4, ... 128
};

// Runs of five or more modules of one colour (3 points, and 1 for each
// module beyond five), and finder-like patterns (40 points each), along one
// row or column: a dark, light, dark, light, dark run of 1 : 1 : 3 : 1 : 1
// modules in some unit n, with light runs of at least 4n on one side and n on
// the other, the light border around the symbol counting as light. Found for
// all positions at once on the bits of the line.
// The bits of the first size - 1 modules are set in pairStarts.
template <size_t W>
long LinePenalty(const Bits<W>& dark, const Bits<W>& pairStarts, int size) {
  const Bits<W> pairs = ~(dark ^ Down(dark, 1, false)) & pairStarts;  // bit i: module i + 1 alike
  const Bits<W> five =
      pairs & Down(pairs, 1, false) & Down(pairs, 2, false) & Down(pairs, 3, false);
  long result = Popcount(five) + 2L * Popcount(five & ~Up(pairs, 1, false));

  const Bits<W> light = ~dark;  // the bits beyond the line included
  // Unit 1, the most frequent, on shifts by constants.
  const Bits<W> three = dark & Down(dark, 1, false) & Down(dark, 2, false);
  const Bits<W> core = dark & Down(light, 1, true) & Down(three, 2, false) & Down(light, 5, true) &
                       Down(dark, 6, false);
  if (Any(core)) {
    const Bits<W> before = Up(light, 1, true), after = Down(light, 7, true);
    const Bits<W> longBefore =
        before & Up(light, 2, true) & Up(light, 3, true) & Up(light, 4, true);
    const Bits<W> longAfter =
        after & Down(light, 8, true) & Down(light, 9, true) & Down(light, 10, true);
    result += (Popcount(core & longBefore & after) + Popcount(core & before & longAfter)) *
              kPenaltyFinder;
  }
  // Larger units need a dark run of six modules or more.
  if (!Any(three & Down(three, 3, false))) return result;
  Runs<W> darkAhead(dark, true, false), lightAhead(light, true, true),
      lightBehind(light, false, true);
  for (int n = 2; n * 7 <= size; ++n) {
    const Bits<W> centre = darkAhead.ofLength(3 * n);
    if (!Any(centre)) break;  // no longer dark runs either
    const Bits<W> unit = darkAhead.ofLength(n);
    const Bits<W> gap = lightAhead.ofLength(n);
    const Bits<W> scaled = unit & Down(gap, n, true) & Down(centre, 2 * n, false) &
                           Down(gap, 5 * n, true) & Down(unit, 6 * n, false);
    if (!Any(scaled)) continue;
    const Bits<W> after = Down(gap, 7 * n, true);
    const Bits<W> longAfter = Down(lightAhead.ofLength(4 * n), 7 * n, true);
    result += (Popcount(scaled & lightBehind.ofLength(4 * n) & after) +
               Popcount(scaled & lightBehind.ofLength(n) & longAfter)) *
              kPenaltyFinder;
  }
  return result;
}

template <size_t W>
long LinesPenalty(const std::vector<Line>& lines, int size) {
  const auto prefix = [](const Line& line) {
    Bits<W> bits;
    std::copy_n(line.begin(), W, bits.begin());
    return bits;
  };
  const Bits<W> pairStarts = prefix(FirstBits(size - 1));
  long result = 0;
  for (const Line& line : lines) result += LinePenalty<W>(prefix(line), pairStarts, size);
  return result;
}

// The penalty of the rows or the columns of a symbol.
long LinesPenalty(const std::vector<Line>& lines, int size) {
  if (size <= 64) return LinesPenalty<1>(lines, size);
  if (size <= 128) return LinesPenalty<2>(lines, size);
  return LinesPenalty<3>(lines, size);
}

long PenaltyScore(const Modules& modules, int size) {
  const Line blockStarts = FirstBits(size - 1);
  long result = 0;
  int dark = 0;
  for (const Line& row : modules.rows) dark += Popcount(row);
  result += LinesPenalty(modules.rows, size) + LinesPenalty(modules.columns, size);
  // 2 x 2 blocks of one colour.
  for (size_t y = 0; y + 1 < modules.rows.size(); ++y) {
    const Line& top = modules.rows[y];
    const Line& bottom = modules.rows[y + 1];
    const Line same = ~(top ^ Next(top)) & ~(top ^ bottom) & ~(bottom ^ Next(bottom));
    result += Popcount(same & blockStarts) * kPenaltyBlock;
  }
  const long total = static_cast<long>(size) * size;
  // The smallest k >= 0 with (45 - 5k)% <= dark / total <= (55 + 5k)%.
  const long k = (std::labs(dark * 20L - total * 10) + total - 1) / total - 1;
  return result + k * kPenaltyBalance;
}

}  // namespace

platform::Result<QRModules> encodeQR(std::string_view bytes) {
  if (bytes.size() > kMaxBytes) {
    return platform::fail(fmt::format(
        "error while encoding qr code: {} bytes do not fit the largest symbol ({} at most)",
        bytes.size(), kMaxBytes));
  }
  int version = 1;
  while (SegmentBits(version, bytes.size()) > DataCodewords(version) * 8) ++version;
  const int size = version * 4 + 17;
  const auto n = static_cast<size_t>(size);
  // The modules a mask applies to: the data modules.
  Modules data = FunctionModules(version, size);
  const Line inside = FirstBits(size);
  for (size_t i = 0; i < n; ++i) {
    data.rows[i] = ~data.rows[i] & inside;
    data.columns[i] = ~data.columns[i] & inside;
  }
  // The symbol without a mask and without its format information.
  Modules plain(size);
  DrawFunctionPatterns(plain, version, size);
  DrawCodewords(plain, data, Codewords(version, bytes), size);
  const MaskPatterns& patterns = kMaskPatterns;
  Modules best(size), masked(size);
  long bestPenalty = LONG_MAX;
  for (size_t mask = 0; mask < 8; ++mask) {
    for (size_t i = 0; i < n; ++i) {
      masked.rows[i] = plain.rows[i] ^ (patterns.rows[mask][i] & data.rows[i]);
      masked.columns[i] = plain.columns[i] ^ (patterns.columns[mask][i] & data.columns[i]);
    }
    DrawFormatBits(masked, size, static_cast<int>(mask));
    const long penalty = PenaltyScore(masked, size);
    if (penalty < bestPenalty) {
      bestPenalty = penalty;
      std::swap(best, masked);
    }
  }
  QRModules result{size, std::vector<std::uint8_t>(n * n)};
  for (int y = 0, i = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x, ++i) {
      result.Dark[static_cast<size_t>(i)] = Bit(best.rows[static_cast<size_t>(y)], x) ? 1 : 0;
    }
  }
  return result;
}

std::vector<std::uint8_t> rasterize(const QRModules& qr, int pixels) {
  const auto side = static_cast<size_t>(pixels);
  const auto n = static_cast<size_t>(qr.Size);
  const size_t stride = (side + 7) / 8;
  std::vector<std::uint8_t> image(stride * side);
  // The first pixel of each module along either axis: the smallest p with
  // p * n / side = m, and side after the last module.
  std::vector<size_t> first(n + 1);
  for (size_t m = 0; m <= n; ++m) first[m] = (m * side + n - 1) / n;
  for (size_t m = 0; m < n; ++m) {
    if (first[m] == first[m + 1]) continue;
    // The first row of the module's pixels, a run of pixels per module; the
    // others are copies of it.
    std::uint8_t* const row = &image[first[m] * stride];
    std::uint8_t* out = row;
    std::uint64_t pending = 0;
    int bits = 0;
    for (size_t x = 0; x < n; ++x) {
      const bool dark = qr.Dark[m * n + x] != 0;
      for (size_t left = first[x + 1] - first[x]; left > 0;) {
        const int take = static_cast<int>(std::min<size_t>(left, 32));
        pending = pending << take | (dark ? (std::uint64_t{1} << take) - 1 : 0);
        bits += take;
        left -= static_cast<size_t>(take);
        for (; bits >= 8; bits -= 8) *out++ = static_cast<std::uint8_t>(pending >> (bits - 8));
      }
    }
    if (bits > 0) *out = static_cast<std::uint8_t>(pending << (8 - bits));
    for (size_t y = first[m] + 1; y < first[m + 1]; ++y) {
      std::memcpy(&image[y * stride], row, stride);
    }
  }
  return image;
}

}  // namespace qrbill
