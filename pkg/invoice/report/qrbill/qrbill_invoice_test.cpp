/*
 * Checks the record and its payload line by line, then follows the QR image all the way back to
 * text. A fixed clock and fixed random bytes make the references predictable, so whole payloads
 * can be compared. For the image, the data URL is cut to its base64 part, decoded to PNG bytes,
 * read into gray pixels and scanned by zbar, and the result must equal qrContent().
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>
#include <zbar.h>

#include <map>
#include <optional>
#include <vector>

#include "pkg/invoice/report/qrbill/invoice.hpp"

namespace invoice::report::qrbill {
namespace {

using namespace std::chrono;

// 2025-03-14 09:26:53.123456789 UTC with the random bytes 0x12 0x34: the
// references are 20 25031 40926 53123 45678 96601 and RF34 2503 1409 2653 1234 5666 0.
const ReferenceSource fixedSource{
    .clock =
        [] {
          // The digits show up again in the references: 20250314092653 and 123456789 in the QR
          // reference, 250314092653 and 123456 in the one starting with RF.
          return platform::Time{sys_days{2025y / March / 14} + 9h + 26min + 53s + 123456789ns, 0s};
        },
    .random =
        [] {
          return std::array<std::uint8_t, 2>{0x12, 0x34};
        },
};

// The name mixes markup characters with an umlaut, and the IBAN holds blanks, so the payload shows
// both that names pass unchanged and that blanks go.
const model::Entity creditor{
    .Name = "Muster & Söhne <GmbH>",
    .Address = {.Street = "Bahnhofstrasse",
                .Number = "1",
                .ZIPCode = "8001",
                .Place = "Zürich",
                .Country = "CH"},
    .Contact = "info@muster.example",
    .IBAN = "CH93 0076 2011 6238 5295 7",
};

// The contact and IBAN must leave no trace in the payload, because only a debtor's name and
// address are copied.
const model::Entity debtor{
    .Name = "Pia Rutschmann",
    .Address = {.Street = "Marktgasse",
                .Number = "28",
                .ZIPCode = "9400",
                .Place = "Rorschach",
                .Country = "CH"},
    .Contact = "pia@example.org",
    .IBAN = "CH5800791123000889012",
};

// Whatever follows the last "\r\n" becomes an entry even when empty, so n separators give n + 1
// entries: "a\r\n" gives "a" and "".
std::vector<std::string> splitLines(const std::string& payload) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = payload.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(payload.substr(at, end - at));
  }
  lines.push_back(payload.substr(at));
  return lines;
}

TEST(QRContent, WholePayload) {
  const Invoice inv = New("1127.50", creditor, &debtor, fixedSource);
  EXPECT_EQ(
      inv.qrContent(),
      "SPC\r\n0200\r\n1\r\nCH9300762011623852957\r\nS\r\nMuster & Söhne <GmbH>\r\n"
      "Bahnhofstrasse\r\n1\r\n8001\r\nZürich\r\nCH\r\n"
      "\r\n\r\n\r\n\r\n\r\n\r\n\r\n"
      "1127.50\r\nCHF\r\nS\r\nPia Rutschmann\r\nMarktgasse\r\n28\r\n9400\r\nRorschach\r\nCH\r\n"
      "SCOR\r\nRF34250314092653123456660\r\n\r\nEPD\n");
}

TEST(QRContent, Lines) {
  model::Entity numberAndCountryOnly;
  numberAndCountryOnly.Address.Number = "7";
  numberAndCountryOnly.Address.Country = "DE";
  model::Entity qrCreditor = creditor;
  // Digits 5 to 9 of the IBAN, 31999, lie in the range 30000 to 31999 that marks a QR-IBAN; the
  // usual creditor has 00762 there.
  qrCreditor.IBAN = "CH44 3199 9123 0008 8901 2";
  model::Entity tricky = creditor;
  // Ends in a backslash and the letter r, two ordinary characters, not in a carriage return, which
  // would be refused.
  tricky.Name = "A&B <\"x\"> 'y'+z\\r";

  struct Case {
    std::string name;
    // A reference, so the entities above must outlive the table; the payee is a pointer because it
    // may be missing.
    const model::Entity& receiver;
    const model::Entity* payee;
    std::string amount;
    // Only the lines listed are compared, so each case names just what it is about.
    std::map<int, std::string> lines;  // 1-based line number: expected content
  };
  const Case cases[] = {
      {"no debtor",
       creditor,
       nullptr,
       "10.00",
       {{21, ""}, {22, ""}, {23, ""}, {24, ""}, {25, ""}, {26, ""}, {27, ""}}},
      {"debtor with house number and country only",
       creditor,
       &numberAndCountryOnly,
       "10.00",
       {{21, ""}, {22, ""}, {24, "7"}, {26, ""}, {27, "DE"}}},
      {"blanks in IBAN and amount",
       creditor,
       &debtor,
       "1 234.50",
       {{4, "CH9300762011623852957"}, {19, "1234.50"}, {21, "S"}}},
      {"regular IBAN: creditor reference",
       creditor,
       &debtor,
       "10.00",
       {{28, "SCOR"}, {29, "RF34250314092653123456660"}}},
      {"QR-IBAN: QR reference",
       qrCreditor,
       &debtor,
       "10.00",
       {{4, "CH4431999123000889012"}, {28, "QRR"}, {29, "202503140926531234567896601"}}},
      {"no escaping", tricky, nullptr, "10.00", {{6, "A&B <\"x\"> 'y'+z\\r"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto payload = New(c.amount, c.receiver, c.payee, fixedSource).qrContent();
    ASSERT_TRUE(payload.has_value());
    ASSERT_TRUE(payload->ends_with("\r\nEPD\n"));
    // Drops the "\n" after EPD, so that the last entry is exactly "EPD": 30 lines plus the trailer
    // make 31.
    const auto lines = splitLines(payload->substr(0, payload->size() - 1));
    ASSERT_EQ(lines.size(), 31u);
    for (const auto& [number, content] : c.lines) EXPECT_EQ(lines[number - 1], content) << number;
  }
}

TEST(QRContent, RefusesLineBreaksInValues) {
  struct Case {
    std::string name;
    std::string Invoice::*field;
    std::string value;
  };
  const Case cases[] = {
      {"creditor name with CR LF", &Invoice::ReceiverName, "Evil\r\nCH00\nX"},
      {"debtor place with LF", &Invoice::PayeePlace, "Luzern\n"},
      {"additional information with CR", &Invoice::AdditionalInfo, "a\rb"},
  };
  for (const auto& c : cases) {
    Invoice inv = New("10.00", creditor, &debtor, fixedSource);
    // Set after New() has returned, so it is qrContent() itself, with its own check of the record,
    // that has to refuse the value.
    inv.*c.field = c.value;
    const auto payload = inv.qrContent();
    ASSERT_FALSE(payload.has_value()) << c.name;
    EXPECT_THAT(payload.error().message, testing::HasSubstr("holds a line break")) << c.name;
    // GetQR() starts from qrContent(), so the refusal must reach it as well.
    EXPECT_FALSE(inv.GetQR().has_value()) << c.name;
  }
}

TEST(New, KeepsDisplayForms) {
  model::Entity qrCreditor = creditor;
  qrCreditor.IBAN = "ch44 3199 9123 0008 8901 2";
  const Invoice qr = New("5.00", qrCreditor, nullptr, fixedSource);
  EXPECT_TRUE(qr.IsQrIBAN);
  EXPECT_EQ(qr.ReceiverIBAN, "ch44 3199 9123 0008 8901 2");
  // The blanks stay in the record for display; qrContent() strips them for the payload.
  EXPECT_EQ(qr.Reference, "20 25031 40926 53123 45678 96601");
  EXPECT_TRUE(qr.noPayee());

  const Invoice scor = New("5.00", creditor, &debtor, fixedSource);
  EXPECT_FALSE(scor.IsQrIBAN);
  EXPECT_EQ(scor.Reference, "RF34 2503 1409 2653 1234 5666 0");
  EXPECT_EQ(scor.PayeeCountry, "CH");
  EXPECT_EQ(scor.Currency, "CHF");
  EXPECT_FALSE(scor.noPayee());
}

// The QR image decoded back: the PNG's header fields and its pixels (0 black, 255 white).
struct decodedPNG {
  // Taken from the file's header, since the pixels are converted to 8-bit gray on reading and no
  // longer tell how they were stored.
  int bitDepth = 0, colourType = 0;
  png_uint_32 width = 0, height = 0;
  std::vector<std::uint8_t> gray;
};

// Stops at the first padding sign and expects nothing but characters of the alphabet before it.
std::string decodeBase64(std::string_view text) {
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    if (c == '=') break;
    bits = bits << 6 | static_cast<std::uint32_t>(alphabet.find(c));
    // Each character adds 6 bits, and a byte leaves once 8 are waiting. For "TW", 19 and 22 give
    // 1238 with 12 bits; shifted right by 4 that is 77, "M", and 4 bits wait for the next
    // character. Bits already used stay above and are masked off.
    if ((count += 6) >= 8) out += static_cast<char>(bits >> (count -= 8) & 0xFF);
  }
  return out;
}

std::optional<decodedPNG> readPNG(const std::string& file) {
  // The 8-byte signature and the complete IHDR chunk of 25 bytes make 33; the chunk's type stands
  // at byte 12, after its length. This also keeps the reads of bytes 24 and 25 within the file.
  if (file.size() < 33 || file.compare(12, 4, "IHDR") != 0) return std::nullopt;
  decodedPNG out;
  out.bitDepth = static_cast<std::uint8_t>(file[24]);
  out.colourType = static_cast<std::uint8_t>(file[25]);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return std::nullopt;
  // Must follow the begin call, which fills in the file's own format, and precede PNG_IMAGE_SIZE,
  // which computes the buffer from it: one byte per pixel, 262144 for 512 x 512.
  image.format = PNG_FORMAT_GRAY;
  out.width = image.width;
  out.height = image.height;
  out.gray.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.gray.data(), 0, nullptr)) return std::nullopt;
  return out;
}

// Decodes a QR code with zbar in binary mode, on a white margin since the image has no quiet zone.
std::optional<std::string> scanQR(const decodedPNG& png) {
  constexpr int margin = 32;
  const int w = static_cast<int>(png.width) + 2 * margin,
            h = static_cast<int>(png.height) + 2 * margin;
  // Starts all white, so the margin needs no drawing. A 512-pixel image gives a frame 576 wide,
  // and its first pixel lands at 32 * 576 + 32 = 18464.
  std::vector<std::uint8_t> framed(static_cast<size_t>(w * h), 255);
  for (png_uint_32 y = 0; y < png.height; ++y) {
    std::copy_n(png.gray.begin() + y * png.width, png.width,
                framed.begin() + (y + margin) * w + margin);
  }
  zbar::ImageScanner scanner;
  // Switches every symbology off before the next line turns QR codes back on, so no other kind of
  // code can be reported.
  scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
  scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
  // Keeps zbar from converting the text's character set, so the umlauts come back as the bytes
  // that were encoded.
  scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);
  zbar::Image image(static_cast<unsigned>(w), static_cast<unsigned>(h), "Y800", framed.data(),
                    framed.size());
  std::optional<std::string> text;
  // Takes the first symbol found; when nothing is recognised the result stays empty.
  if (scanner.scan(image) > 0) text = image.symbol_begin()->get_data();
  return text;
}

TEST(GetQR, ScansBackToThePayload) {
  model::Entity umlauts = creditor;
  umlauts.Name = "Bäckerei Müller-Öztürk";
  model::Entity ascii = creditor;
  ascii.Name = "Muster AG";
  ascii.Address.Place = "Bern";
  // One payload is pure ASCII with a debtor, the other has umlauts and no debtor, so both kinds of
  // text go through the encoder.
  const Invoice cases[] = {New("1127.50", ascii, &debtor, fixedSource),
                           New("0.05", umlauts, nullptr, fixedSource)};
  for (const Invoice& inv : cases) {
    SCOPED_TRACE(inv.ReceiverName);
    const auto url = inv.GetQR();
    ASSERT_TRUE(url.has_value()) << url.error().message;
    constexpr std::string_view prefix = "data:image/png;base64,";
    ASSERT_TRUE(url->starts_with(prefix));
    const auto png = readPNG(decodeBase64(std::string_view(*url).substr(prefix.size())));
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->width, 512u);
    EXPECT_EQ(png->height, 512u);
    EXPECT_EQ(png->bitDepth, 1);
    EXPECT_EQ(png->colourType, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(png->gray[0], 0) << "the finder pattern starts at the corner";
    EXPECT_EQ(scanQR(*png), inv.qrContent().value());
  }
}

TEST(GetQR, PayloadTooLong) {
  model::Entity huge = creditor;
  huge.Name = std::string(3000, 'x');
  const auto url = New("1.00", huge, nullptr, fixedSource).GetQR();
  ASSERT_FALSE(url.has_value());
  EXPECT_TRUE(url.error().message.starts_with("error while encoding qr code: "))
      << url.error().message;
}

}  // namespace
}  // namespace invoice::report::qrbill
