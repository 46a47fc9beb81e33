/*
 * Checks QR-bill payloads and takes them out of PNG images. The image path runs from a data URL
 * through its base64 bytes to grey pixels and on to zbar, and what zbar returns can go to the
 * payload check. That check splits the text into lines, then tests each part against patterns,
 * lengths and check digits, adding a sentence to one shared list for each breach instead of
 * stopping at the first. It returns early only when the text is not UTF-8 or has the wrong number
 * of lines, as the later checks rely on both.
 */
#include "tests/support/payload.hpp"

#include <fmt/format.h>
#include <png.h>
#include <re2/re2.h>
#include <zbar.h>

#include <algorithm>
#include <cstdint>

#include "platform/utf8.hpp"

namespace testing_support {

namespace {

// Code points of UTF-8 text; nullopt when it is not UTF-8.
std::optional<std::u32string> CodePoints(std::string_view text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    const auto r = platform::DecodeRune(text.substr(i));
    // A size of 0 marks a failed decoding; going on would also leave i where it is and loop
    // forever. Empty text never gets here and yields an empty string, not nullopt.
    if (r.size == 0) return std::nullopt;
    out += r.value;
    i += r.size;
  }
  return out;
}

// Both ends of a range belong to it: é (U+00E9) passes, an en dash (U+2013) does not. Line ends
// lie outside the ranges, so the caller has to leave them out.
bool InCharacterSet(char32_t c) {
  const std::pair<char32_t, char32_t> ranges[] = {
      {0x0020, 0x007E}, {0x00A0, 0x00FF}, {0x0100, 0x017F}, {0x0218, 0x021B}, {0x20AC, 0x20AC}};
  return std::any_of(std::begin(ranges), std::end(ranges),
                     [c](auto r) { return c >= r.first && c <= r.second; });
}

// The pattern has to cover the whole text, so callers need no anchors.
bool Matches(const std::string& text, const char* pattern) {
  return RE2::FullMatch(text, RE2(pattern));
}

// The remainder modulo 97 of the decimal number spelt by the text, letters
// standing for 10 to 35, taken nine digits at a time.
int Remainder97(const std::string& text) {
  std::string digits;
  // The letter arithmetic holds for A to Z alone (A gives 10, Z gives 35), so callers match the
  // text against a pattern of digits and capitals first.
  for (char c : text)
    digits += std::isdigit(static_cast<unsigned char>(c)) ? std::string(1, c)
                                                          : std::to_string(c - 'A' + 10);
  long long rest = 0;
  for (size_t at = 0; at < digits.size(); at += 7) {
    // The rest so far, at most 96, goes in front of the next seven digits, so a chunk has nine
    // digits at most and cannot overflow. For 539007547034271518 the rests are 76, 47 and 1.
    const std::string chunk = std::to_string(rest) + digits.substr(at, 7);
    rest = std::stoll(chunk) % 97;
  }
  return static_cast<int>(rest);
}

// A check digit by recursive modulo 10: each of the first 26 digits picks the next carry from the
// table, and the last digit must bring the final carry to a multiple of 10. After 25 zeros and a 1
// the carry is table[1] = 9, so the last digit has to be 1. The outer modulo turns a carry of 0
// into the digit 0, not 10.
bool QrReferenceValid(const std::string& ref) {
  if (!Matches(ref, "[0-9]{27}")) return false;
  static const int table[] = {0, 9, 4, 6, 8, 2, 7, 1, 3, 5};
  int carry = 0;
  for (char c : ref.substr(0, 26)) carry = table[(carry + c - '0') % 10];
  return (10 - carry) % 10 == ref[26] - '0';
}

// The four leading characters move to the end before the remainder is taken, which must be 1.
// RF18539007547034 becomes 539007547034RF18, and with R as 27 and F as 15 that is
// 539007547034271518, whose remainder is 1.
bool CreditorReferenceValid(const std::string& ref) {
  return Matches(ref, "RF[0-9]{2}[0-9A-Z]{1,21}") &&
         Remainder97(ref.substr(4) + ref.substr(0, 4)) == 1;
}

// Called like a function with each fault found; the list keeps them in the order of the checks.
struct Faults {
  std::vector<std::string> list;
  void operator()(std::string text) { list.push_back(std::move(text)); }
};

// Lines 1-based: an address of type S in lines first..first+6.
void CheckAddress(const std::vector<std::string>& line, size_t first, std::string_view who,
                  Faults& fault) {
  // Takes a 1-based line number and counts code points, not bytes, so that "Zürich" has a length
  // of 6.
  const auto length = [&](size_t n) { return CodePoints(line[n - 1]).value_or(U"").size(); };
  if (line[first - 1] != "S") fault(fmt::format("{}: address type \"{}\"", who, line[first - 1]));
  const struct {
    size_t offset;
    const char* name;
    size_t min, max;
  } fields[] = {{1, "name", 1, 70},
                {2, "street", 0, 70},
                {3, "number", 0, 16},
                {4, "postal code", 1, 16},
                {5, "town", 1, 35}};
  for (const auto& f : fields) {
    const size_t n = length(first + f.offset);
    if (n < f.min || n > f.max) fault(fmt::format("{}: {} of {} characters", who, f.name, n));
  }
  if (!Matches(line[first + 5], "[A-Z]{2}")) {
    fault(fmt::format("{}: country \"{}\"", who, line[first + 5]));
  }
}

}  // namespace

// A line end closes a line and opens no further one: "a\r\nb" gives two lines, "a\n" gives one,
// and empty text gives none. Empty lines in between are kept, as the position of a line tells its
// meaning.
std::vector<std::string> PayloadLines(std::string_view payload) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = payload.find('\n', at)) != std::string_view::npos; at = end + 1) {
    std::string_view line = payload.substr(at, end - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
  }
  if (at < payload.size()) lines.emplace_back(payload.substr(at));
  return lines;
}

std::vector<std::string> PayloadFaults(std::string_view payload) {
  Faults fault;
  const auto points = CodePoints(payload);
  if (!points) return {"not UTF-8"};
  for (char32_t c : *points) {
    if (c != '\r' && c != '\n' && !InCharacterSet(c)) {
      fault(fmt::format("character U+{:04X}", static_cast<uint32_t>(c)));
    }
  }
  // Counts the whole payload, its line ends included.
  if (points->size() > 997) fault(fmt::format("{} characters", points->size()));
  // Tested on the raw text, because PayloadLines drops a final line end without trace.
  if (payload.ends_with('\n') || payload.ends_with('\r')) fault("a line end after the trailer");
  const auto line = PayloadLines(payload);
  // The checks below index lines up to 31, so a wrong count has to end the run here.
  if (line.size() != 31 && line.size() != 32) {
    fault(fmt::format("{} lines", line.size()));
    return fault.list;
  }
  const std::string billInformation = line.size() == 32 ? line[31] : "";
  if (line.size() == 32) {
    const auto tags = ReadBillInformation(billInformation);
    if (!tags) {
      fault(fmt::format("bill information \"{}\"", billInformation));
    } else {
      for (size_t i = 1; i < tags->size(); ++i) {
        // Tags must rise strictly, so a repeated tag is a fault as well. The conversion cannot
        // fail, as ReadBillInformation lets through two-digit tags only.
        if (std::stoi((*tags)[i - 1].first) >= std::stoi((*tags)[i].first)) {
          fault(fmt::format("bill information: tag {} after {}", (*tags)[i].first,
                            (*tags)[i - 1].first));
        }
      }
    }
  }
  const auto at = [&](size_t n) -> const std::string& { return line[n - 1]; };
  if (at(1) != "SPC" || at(2) != "0200" || at(3) != "1" || at(31) != "EPD") {
    fault("header or trailer");
  }

  const std::string& iban = at(4);
  // The pattern comes first: it ensures 21 characters, so that substr(4) is in range and
  // Remainder97 meets only digits and capitals.
  if (!Matches(iban, "(CH|LI)[0-9]{7}[0-9A-Z]{12}") ||
      Remainder97(iban.substr(4) + iban.substr(0, 4)) != 1) {
    fault(fmt::format("account \"{}\"", iban));
  }
  CheckAddress(line, 5, "creditor", fault);
  for (size_t n = 12; n <= 18; ++n) {
    if (!at(n).empty()) fault(fmt::format("ultimate creditor in line {}", n));
  }

  const std::string& amount = at(19);
  // One to nine digits without leading zeros, then exactly two decimals: "0.50" passes, "007.00"
  // and "5.5" do not.
  if (!Matches(amount, "(0|[1-9][0-9]{0,8})\\.[0-9]{2}")) {
    fault(fmt::format("amount \"{}\"", amount));
  } else if (amount == "0.00" && at(30) != "NICHT ZUR ZAHLUNG VERWENDEN" &&
             at(30) != "NE PAS UTILISER POUR LE PAIEMENT" &&
             at(30) != "NON UTILIZZARE PER IL PAGAMENTO" && at(30) != "DO NOT USE FOR PAYMENT") {
    fault("amount 0.00 without the notification");
  }
  if (at(20) != "CHF" && at(20) != "EUR") fault(fmt::format("currency \"{}\"", at(20)));

  const bool noDebtor = std::all_of(line.begin() + 20, line.begin() + 27,
                                    [](const std::string& l) { return l.empty(); });
  if (!noDebtor) CheckAddress(line, 21, "debtor", fault);

  // The five characters after the country and check digits decide. Comparing them as text equals
  // comparing numbers, as both sides have five digits: "31999" is inside, "32000" outside. The
  // size test keeps substr in range for an account already reported as malformed.
  const bool qrIBAN =
      iban.size() >= 9 && iban.substr(4, 5) >= "30000" && iban.substr(4, 5) <= "31999";
  const std::string& type = at(28);
  const std::string& ref = at(29);
  // The account decides which types are allowed; the reference itself is judged only once its type
  // fits, so one mismatch gives one fault.
  if (qrIBAN ? type != "QRR" : type != "SCOR" && type != "NON") {
    fault(fmt::format("reference type {} with account {}", type, iban));
  } else if ((type == "QRR" && !QrReferenceValid(ref)) ||
             (type == "SCOR" && !CreditorReferenceValid(ref)) || (type == "NON" && !ref.empty())) {
    fault(fmt::format("reference \"{}\" of type {}", ref, type));
  }
  // The message and the bill information share the limit of 140 characters.
  if (CodePoints(at(30) + billInformation).value_or(U"").size() > 140) {
    fault("unstructured message and bill information");
  }
  return fault.list;
}

std::optional<std::vector<std::pair<std::string, std::string>>> ReadBillInformation(
    std::string_view text) {
  if (!text.starts_with("//S1")) return std::nullopt;
  // Split at the slashes that no backslash escapes, undoing the escapes.
  std::vector<std::string> fields;
  // Starts behind the four characters of the prefix. Each bare slash opens a new field, so
  // "/10/A\/1" gives "10" and "A/1"; text before the first slash has no field to go to and is
  // refused.
  for (size_t i = 4; i < text.size(); ++i) {
    if (text[i] == '/') {
      fields.emplace_back();
    } else if (fields.empty()) {
      return std::nullopt;
    } else if (text[i] == '\\') {
      if (i + 1 == text.size() || (text[i + 1] != '/' && text[i + 1] != '\\')) return std::nullopt;
      fields.back() += text[++i];
    } else {
      fields.back() += text[i];
    }
  }
  // Fields alternate between tag and value, so an odd number means a tag without its value.
  if (fields.empty() || fields.size() % 2 != 0) return std::nullopt;
  std::vector<std::pair<std::string, std::string>> tags;
  for (size_t i = 0; i < fields.size(); i += 2) {
    if (!Matches(fields[i], "[0-9]{2}") || fields[i + 1].empty()) return std::nullopt;
    tags.emplace_back(fields[i], fields[i + 1]);
  }
  return tags;
}

std::string PNGOfDataURL(std::string_view url) {
  constexpr std::string_view prefix = "data:image/png;base64,";
  if (!url.starts_with(prefix)) return "";
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  // Each character adds six bits, and a byte leaves as soon as eight are waiting: for "TWFu" the
  // count runs 6, 12, 10, 8 and three bytes come out, "Man". Bits already written stay above the
  // waiting ones until the mask or the unsigned shift drops them.
  for (char c : url.substr(prefix.size())) {
    if (c == '=') break;
    bits = bits << 6 | static_cast<std::uint32_t>(alphabet.find(c));
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>(bits >> count & 0xFF);
    }
  }
  return out;
}

std::optional<DecodedPNG> ReadPNG(const std::string& file) {
  // A PNG starts with 8 bytes of signature and an IHDR chunk of 25: length, type at 12, 13 bytes
  // of data and checksum, 33 in all. Depth and colour type stand at 24 and 25, behind the two
  // four-byte sizes. They are read from the raw bytes because libpng below converts the pixels to
  // 8-bit grey.
  if (file.size() < 33 || file.compare(12, 4, "IHDR") != 0) return std::nullopt;
  DecodedPNG out;
  out.bitDepth = static_cast<std::uint8_t>(file[24]);
  out.colourType = static_cast<std::uint8_t>(file[25]);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return std::nullopt;
  // The format has to be set between the two read calls, and before PNG_IMAGE_SIZE, which computes
  // the buffer size from it.
  image.format = PNG_FORMAT_GRAY;
  out.width = image.width;
  out.height = image.height;
  out.gray.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.gray.data(), 0, nullptr)) return std::nullopt;
  return out;
}

// zbar in binary mode, on a white margin since the image has no quiet zone.
std::optional<std::string> ScanQR(const DecodedPNG& png) {
  constexpr unsigned margin = 32;
  const unsigned w = png.width + 2 * margin, h = png.height + 2 * margin;
  std::vector<std::uint8_t> framed(size_t{w} * h, 255);
  // Copies row by row to an offset of 32 pixels both ways: for an image 100 wide, w is 164 and its
  // first pixel lands at 32 * 164 + 32 = 5280.
  for (unsigned y = 0; y < png.height; ++y) {
    std::copy_n(png.gray.begin() + y * png.width, png.width,
                framed.begin() + (y + margin) * w + margin);
  }
  zbar::ImageScanner scanner;
  // Order matters: ZBAR_NONE addresses all symbologies, so turning them off has to come before
  // turning QR codes on.
  scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
  scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
  scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);
  zbar::Image image(w, h, "Y800", framed.data(), framed.size());
  std::optional<std::string> text;
  if (scanner.scan(image) > 0) text = image.symbol_begin()->get_data();
  return text;
}

}  // namespace testing_support
