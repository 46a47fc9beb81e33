#include "qrbill/png.hpp"

#include <libdeflate.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace qrbill {

namespace {

// With the filters below, libdeflate's level 8 keeps every image of a QR bill
// no larger than zlib's level 9 did (11 % smaller on the whole), in a fraction
// of its time; level 7 is faster but leaves some images larger.
constexpr int kCompressionLevel = 8;

// PNG's row filters: none, and each byte less the byte above it.
constexpr char kFilterNone = 0;
constexpr char kFilterUp = 2;

void AppendBigEndian(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value >> 24);
  out += static_cast<char>(value >> 16);
  out += static_cast<char>(value >> 8);
  out += static_cast<char>(value);
}

// A chunk: length, type, data and the CRC of type and data.
void AppendChunk(std::string& out, std::string_view type, std::string_view data) {
  AppendBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const size_t typeAt = out.size();
  out.append(type);
  out.append(data);
  const std::uint32_t crc = libdeflate_crc32(0, out.data() + typeAt, type.size() + data.size());
  AppendBigEndian(out, crc);
}

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

}  // namespace

platform::Result<std::string> encodePNG(int width, int height, std::span<const std::uint8_t> rows) {
  const size_t stride = (static_cast<size_t>(width) + 7) / 8;
  if (width <= 0 || height <= 0 || rows.size() != stride * static_cast<size_t>(height)) {
    return platform::fail("error while writing png: the pixels do not fill the image");
  }
  // Each row behind its filter type. A row the same as the one above becomes
  // a row of zeros (up), which compresses to a few bytes quickly; any other
  // row goes as it is (none), as suits a two-colour image.
  std::string filtered((stride + 1) * static_cast<size_t>(height), '\0');
  const auto* row = reinterpret_cast<const char*>(rows.data());
  char* out = filtered.data();
  for (size_t y = 0; y < static_cast<size_t>(height); ++y, row += stride, out += stride + 1) {
    if (y > 0 && std::memcmp(row, row - stride, stride) == 0) {
      out[0] = kFilterUp;
    } else {
      out[0] = kFilterNone;
      std::memcpy(out + 1, row, stride);
    }
  }
  // One compressor for the thread: making one allocates and clears its tables.
  thread_local const std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
      libdeflate_alloc_compressor(kCompressionLevel));
  if (!compressor) return platform::fail("error while writing png: cannot create the compressor");
  std::string compressed(libdeflate_zlib_compress_bound(compressor.get(), filtered.size()), '\0');
  const size_t size = libdeflate_zlib_compress(compressor.get(), filtered.data(), filtered.size(),
                                               compressed.data(), compressed.size());
  if (size == 0) return platform::fail("error while writing png: the image does not compress");
  compressed.resize(size);

  std::string header;
  AppendBigEndian(header, static_cast<std::uint32_t>(width));
  AppendBigEndian(header, static_cast<std::uint32_t>(height));
  header += '\x01';        // bit depth
  header += '\x03';        // palette colours
  header.append(3, '\0');  // deflate, adaptive filtering, no interlace
  constexpr std::array<char, 6> kPalette = {'\xff', '\xff', '\xff', '\0', '\0', '\0'};

  std::string png("\x89PNG\r\n\x1a\n", 8);
  png.reserve(png.size() + header.size() + kPalette.size() + compressed.size() + 4 * 12);
  AppendChunk(png, "IHDR", header);
  AppendChunk(png, "PLTE", {kPalette.data(), kPalette.size()});
  AppendChunk(png, "IDAT", compressed);
  AppendChunk(png, "IEND", {});
  return png;
}

}  // namespace qrbill
