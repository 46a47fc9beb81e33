#include "qrbill/qrcode.hpp"

#include <fmt/format.h>

#include <array>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <qrcodegen/qrcodegen.hpp>
#include <stdexcept>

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

// Bit i of the result is bit i - 1 of the line, and bit 0 is clear.
Line Previous(const Line& a) { return {a[0] << 1, a[1] << 1 | a[0] >> 63, a[2] << 1 | a[1] >> 63}; }

// The first count bits set.
Line FirstBits(int count) {
  Line line{};
  for (int i = 0; i < count; ++i) SetBit(line, i, true);
  return line;
}

int Popcount(const Line& a) {
  return std::popcount(a[0]) + std::popcount(a[1]) + std::popcount(a[2]);
}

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

constexpr long kPenaltyRun = 3, kPenaltyBlock = 3, kPenaltyFinder = 40, kPenaltyBalance = 10;

// The last seven runs of one colour along a line, newest first, for spotting
// finder-like patterns. The light border around the symbol counts as Size
// light modules at either end.
class RunHistory {
 public:
  explicit RunHistory(int size) : size_(size) {}

  void add(int length) {
    if (runs_[0] == 0) length += size_;
    for (size_t i = runs_.size() - 1; i > 0; --i) runs_[i] = runs_[i - 1];
    runs_[0] = length;
  }

  int finderPatterns() const {
    const int n = runs_[1];
    const bool core = n > 0 && runs_[2] == n && runs_[3] == n * 3 && runs_[4] == n && runs_[5] == n;
    return (core && runs_[0] >= n * 4 && runs_[6] >= n ? 1 : 0) +
           (core && runs_[6] >= n * 4 && runs_[0] >= n ? 1 : 0);
  }

 private:
  int size_;
  std::array<int, 7> runs_{};
};

long RunPenalty(int length) { return length >= 5 ? kPenaltyRun + length - 5 : 0; }

// Runs of five or more modules of one colour, and finder-like patterns, along
// one row or column. The runs are found from the bits where the colour changes.
long LinePenalty(const Line& line, const Line& inside, int size) {
  const Line changes = (line ^ Previous(line)) & inside;
  long result = 0;
  RunHistory history(size);
  bool dark = false;  // the colour of the run that ends at the next change
  int start = 0;
  for (size_t w = 0; w < kLineWords; ++w) {
    for (std::uint64_t word = changes[w]; word != 0; word &= word - 1) {
      const int at = static_cast<int>(w * 64) + std::countr_zero(word);
      result += RunPenalty(at - start);
      history.add(at - start);
      if (!dark) result += history.finderPatterns() * kPenaltyFinder;
      dark = !dark;
      start = at;
    }
  }
  result += RunPenalty(size - start);
  if (dark) {
    history.add(size - start);
    history.add(size);
  } else {
    history.add(size - start + size);
  }
  return result + history.finderPatterns() * kPenaltyFinder;
}

long PenaltyScore(const Modules& modules, int size) {
  const Line inside = FirstBits(size);
  const Line blockStarts = FirstBits(size - 1);
  long result = 0;
  int dark = 0;
  for (const Line& row : modules.rows) {
    result += LinePenalty(row, inside, size);
    dark += Popcount(row);
  }
  for (const Line& column : modules.columns) result += LinePenalty(column, inside, size);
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
    for (int x = 0; x < size; ++x) plain.set(x, y, qr->getModule(x, y));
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
  std::vector<size_t> cell(side);
  for (size_t p = 0; p < side; ++p) cell[p] = p * n / side;
  for (size_t y = 0; y < side; ++y) {
    std::uint8_t* row = &image[y * stride];
    if (y > 0 && cell[y] == cell[y - 1]) {
      std::memcpy(row, row - stride, stride);
      continue;
    }
    const std::uint8_t* modules = &qr.Dark[cell[y] * n];
    for (size_t x = 0; x < side; ++x) {
      if (modules[cell[x]] != 0) row[x / 8] |= static_cast<std::uint8_t>(0x80U >> (x % 8));
    }
  }
  return image;
}

}  // namespace qrbill
