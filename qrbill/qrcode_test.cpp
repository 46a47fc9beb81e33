#include "qrbill/qrcode.hpp"

#include <gtest/gtest.h>

#include <array>
#include <qrcodegen/qrcodegen.hpp>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace qrbill {
namespace {

using qrcodegen::QrCode;
using qrcodegen::QrSegment;

// What qrcodegen makes of the bytes when it picks the mask itself.
QrCode Reference(const std::string& bytes) {
  return QrCode::encodeSegments({QrSegment::makeBytes({bytes.begin(), bytes.end()})},
                                QrCode::Ecc::MEDIUM, 1, 40, -1, false);
}

// Every version at level M (up to 2331 bytes), full and partly filled, with
// contents that favour different masks: random bytes, one repeated byte, and
// payload-like text. The symbol qrcodegen encodes with mask 0 is re-masked
// and scored here, so the modules must be those of qrcodegen's own choice.
TEST(EncodeQR, SameSymbolAsQrcodegenChoosingTheMask) {
  std::mt19937 random(7);
  std::vector<std::string> inputs;
  for (size_t length = 0; length <= 2331; length += length < 40 ? 1 : 29) {
    std::string bytes(length, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    inputs.push_back(bytes);
    if (length % 3 == 0) inputs.push_back(std::string(length, static_cast<char>(length % 256)));
    if (length % 3 == 1) {
      std::string text;
      while (text.size() < length) text += "SPC\r\n0200\r\nMuster & Söhne\r\n";
      inputs.push_back(text.substr(0, length));
    }
  }
  // The most bytes each version holds, so that every version is met full.
  constexpr std::array<size_t, 40> kCapacity = {
      14,   26,   42,   62,   84,   106,  122,  152,  180,  213,  251,  287,  331,  362,
      412,  450,  504,  560,  624,  666,  711,  779,  857,  911,  997,  1059, 1125, 1190,
      1264, 1370, 1452, 1538, 1628, 1722, 1809, 1911, 1989, 2099, 2213, 2331};
  for (const size_t length : kCapacity) {
    std::string bytes(length, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    inputs.push_back(bytes);
  }
  inputs.push_back(std::string(2331, 'x'));
  std::vector<int> masks(8);
  std::set<int> versions;
  for (const std::string& bytes : inputs) {
    SCOPED_TRACE(bytes.size());
    const QrCode want = Reference(bytes);
    versions.insert(want.getVersion());
    const auto got = encodeQR(bytes);
    ASSERT_TRUE(got.has_value()) << got.error().message;
    ASSERT_EQ(got->Size, want.getSize());
    int differing = 0;
    for (int y = 0; y < want.getSize(); ++y) {
      for (int x = 0; x < want.getSize(); ++x) {
        differing += (got->Dark[static_cast<size_t>(y) * static_cast<size_t>(want.getSize()) +
                                static_cast<size_t>(x)] != 0) != want.getModule(x, y);
      }
    }
    EXPECT_EQ(differing, 0) << "version " << want.getVersion() << ", mask " << want.getMask();
    ++masks[static_cast<size_t>(want.getMask())];
  }
  for (size_t mask = 0; mask < masks.size(); ++mask) {
    EXPECT_GT(masks[mask], 0) << "no input chose mask " << mask;
  }
  EXPECT_EQ(versions.size(), 40U) << "some version met by no input";
}

TEST(EncodeQR, TooLongForAnyVersion) {
  const auto got = encodeQR(std::string(2332, 'x'));
  ASSERT_FALSE(got.has_value());
  EXPECT_TRUE(got.error().message.starts_with("error while encoding qr code: "))
      << got.error().message;
}

// Module (x * Size / pixels, y * Size / pixels) under pixel (x, y), packed
// eight pixels to the byte, the leftmost in the high bit.
TEST(Rasterize, ModuleUnderEachPixel) {
  const QRModules qr{3,
                     {1, 0, 0,  //
                      0, 1, 0,  //
                      1, 1, 0}};
  // Columns and rows 0, 0, 1, 2.
  EXPECT_EQ(rasterize(qr, 4), (std::vector<std::uint8_t>{0b1100'0000,  //
                                                         0b1100'0000,  //
                                                         0b0010'0000,  //
                                                         0b1110'0000}));
  std::vector<std::uint8_t> dark;
  for (int row = 0; row < 10; ++row) dark.insert(dark.end(), {0xff, 0b1100'0000});
  EXPECT_EQ(rasterize(QRModules{1, {1}}, 10), dark) << "the padding bits stay clear";
}

}  // namespace
}  // namespace qrbill
