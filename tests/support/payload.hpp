#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// For tests: a reading of QR-bill payloads and images of its own, apart from
// the code that makes them.
namespace testing_support {

// What breaks the Swiss QR-bill rules in a payload (31 lines, nothing after
// the trailer, lengths in characters, character set, account, amount,
// debtor, reference pairing); empty when nothing does.
std::vector<std::string> PayloadFaults(std::string_view payload);

// The lines of a payload, split at its line ends.
std::vector<std::string> PayloadLines(std::string_view payload);

// The PNG file inside a "data:image/png;base64,..." URL; empty when it is none.
std::string PNGOfDataURL(std::string_view url);

// The PNG's header fields and its pixels in grey (0 black, 255 white).
struct DecodedPNG {
  int bitDepth = 0, colourType = 0;
  unsigned width = 0, height = 0;
  std::vector<unsigned char> gray;
};
std::optional<DecodedPNG> ReadPNG(const std::string& file);

// The bytes of the QR code in the image, read by zbar; none when it finds none.
std::optional<std::string> ScanQR(const DecodedPNG& png);

}  // namespace testing_support
