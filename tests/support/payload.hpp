#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// For tests: a reading of QR-bill payloads and images of its own, apart from
// the code that makes them.
namespace testing_support {

// What breaks the Swiss QR-bill rules in a payload (31 lines, nothing after
// the trailer but a 32nd line of bill information, lengths in characters,
// character set, account, amount, debtor, reference pairing); empty when
// nothing does.
std::vector<std::string> PayloadFaults(std::string_view payload);

// The tags and values of Swico S1 bill information ("//S1/10/A\/1/40/0:30"
// gives 10 "A/1" and 40 "0:30"), in their order, escapes undone; none when
// the text does not follow the syntax (its prefix, numeric tags, a value
// for each tag, escapes only before "/" and "\").
std::optional<std::vector<std::pair<std::string, std::string>>> ReadBillInformation(
    std::string_view text);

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
