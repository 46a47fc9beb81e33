#include "qrbill/qrcode.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <qrcodegen/qrcodegen.hpp>
#include <stdexcept>
#include <vector>

namespace qrbill {

namespace {

// qrcodegen tries all eight masks on its own nested bit vectors, which takes
// most of a millisecond; here it encodes with mask 0, and the masks are scored
// on rows and columns of 64-bit words instead.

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

// The penalty of the lines added to result, the lines scored until the sum
// reaches bound: a mask whose sum gets there can no longer be chosen.
template <size_t W>
long LinesPenalty(const std::vector<Line>& lines, int size, long result, long bound) {
  const auto prefix = [](const Line& line) {
    Bits<W> bits;
    std::copy_n(line.begin(), W, bits.begin());
    return bits;
  };
  const Bits<W> pairStarts = prefix(FirstBits(size - 1));
  for (const Line& line : lines) {
    if (result >= bound) break;
    result += LinePenalty<W>(prefix(line), pairStarts, size);
  }
  return result;
}

long LinesPenalty(const std::vector<Line>& lines, int size, long result, long bound) {
  if (size <= 64) return LinesPenalty<1>(lines, size, result, bound);
  if (size <= 128) return LinesPenalty<2>(lines, size, result, bound);
  return LinesPenalty<3>(lines, size, result, bound);
}

// The symbol's penalty score, or some figure of at least bound once the
// score is known to reach it. Every part adds points, so the cheap parts come
// first and the lines stop once the sum gets to the bound.
long PenaltyScore(const Modules& modules, int size, long bound) {
  const Line blockStarts = FirstBits(size - 1);
  long result = 0;
  int dark = 0;
  for (const Line& row : modules.rows) dark += Popcount(row);
  const long total = static_cast<long>(size) * size;
  // The smallest k >= 0 with (45 - 5k)% <= dark / total <= (55 + 5k)%.
  const long k = (std::labs(dark * 20L - total * 10) + total - 1) / total - 1;
  result += k * kPenaltyBalance;
  // 2 x 2 blocks of one colour.
  for (size_t y = 0; y + 1 < modules.rows.size(); ++y) {
    const Line& top = modules.rows[y];
    const Line& bottom = modules.rows[y + 1];
    const Line same = ~(top ^ Next(top)) & ~(top ^ bottom) & ~(bottom ^ Next(bottom));
    result += Popcount(same & blockStarts) * kPenaltyBlock;
  }
  result = LinesPenalty(modules.rows, size, result, bound);
  return LinesPenalty(modules.columns, size, result, bound);
}

}  // namespace

platform::Result<QRModules> encodeQR(std::string_view bytes) {
  using qrcodegen::QrCode;
  using qrcodegen::QrSegment;
  // encodeSegments without boosting keeps level M; the convenience calls would raise it.
  std::optional<QrCode> qr;
  try {
    const std::vector<QrSegment> segments = {
        QrSegment::makeBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()))};
    qr.emplace(QrCode::encodeSegments(segments, QrCode::Ecc::MEDIUM, 1, 40, 0, false));
  } catch (const std::length_error& e) {
    return platform::fail(fmt::format("error while encoding qr code: {}", e.what()));
  }
  const int size = qr->getSize();
  const auto n = static_cast<size_t>(size);
  // The modules a mask applies to: the data modules.
  Modules data = FunctionModules(qr->getVersion(), size);
  const Line inside = FirstBits(size);
  for (size_t i = 0; i < n; ++i) {
    data.rows[i] = ~data.rows[i] & inside;
    data.columns[i] = ~data.columns[i] & inside;
  }
  const MaskPatterns& patterns = kMaskPatterns;
  // The data modules without mask 0, the function modules as they are.
  Modules plain(size);
  for (int y = 0; y < size; ++y) {
    const auto row = static_cast<size_t>(y);
    for (int x = 0; x < size; ++x) {
      const auto column = static_cast<size_t>(x);
      const auto dark = static_cast<std::uint64_t>(qr->getModule(x, y));
      plain.rows[row][column / 64] |= dark << (column % 64);
      plain.columns[column][row / 64] |= dark << (row % 64);
    }
  }
  for (size_t i = 0; i < n; ++i) {
    plain.rows[i] = plain.rows[i] ^ (patterns.rows[0][i] & data.rows[i]);
    plain.columns[i] = plain.columns[i] ^ (patterns.columns[0][i] & data.columns[i]);
  }
  Modules best(size), masked(size);
  long bestPenalty = LONG_MAX;
  for (size_t mask = 0; mask < 8; ++mask) {
    for (size_t i = 0; i < n; ++i) {
      masked.rows[i] = plain.rows[i] ^ (patterns.rows[mask][i] & data.rows[i]);
      masked.columns[i] = plain.columns[i] ^ (patterns.columns[mask][i] & data.columns[i]);
    }
    DrawFormatBits(masked, size, static_cast<int>(mask));
    const long penalty = PenaltyScore(masked, size, bestPenalty);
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
