#include "qrbill/png.hpp"

#include <fmt/format.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace qrbill {

namespace {

struct PngOutput {
  std::string bytes;
  std::string error;
};

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  static_cast<PngOutput*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void OnWrite(png_structp png, png_bytep data, png_size_t length) {
  static_cast<PngOutput*>(png_get_io_ptr(png))->bytes.append(reinterpret_cast<char*>(data), length);
}

void OnFlush(png_structp) {}

// Holds only trivially destructible locals, since libpng reports errors by longjmp.
bool WritePNG(PngOutput& out, png_uint_32 width, png_uint_32 height, png_bytepp rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, OnError, OnWarning);
  if (png == nullptr) {
    out.error = "cannot create the writer";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    out.error = "cannot create the image header";
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, OnWrite, OnFlush);
  png_set_compression_level(png, Z_BEST_COMPRESSION);
  png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[2] = {{255, 255, 255}, {0, 0, 0}};
  png_set_PLTE(png, info, palette, 2);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

platform::Result<std::string> encodePNG(int width, int height, std::span<const std::uint8_t> rows) {
  const size_t stride = (static_cast<size_t>(width) + 7) / 8;
  if (rows.size() != stride * static_cast<size_t>(height)) {
    return platform::fail("error while writing png: the pixels do not fill the image");
  }
  std::vector<png_bytep> starts(static_cast<size_t>(height));
  for (size_t y = 0; y < starts.size(); ++y) {
    // libpng only reads the rows it is given.
    starts[y] = const_cast<png_bytep>(rows.data() + stride * y);
  }
  PngOutput out;
  if (!WritePNG(out, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                starts.data())) {
    return platform::fail(fmt::format("error while writing png: {}", out.error));
  }
  return std::move(out.bytes);
}

}  // namespace qrbill
