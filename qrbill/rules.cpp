/*
 * Decides whether a payment record may become a QR bill and brings accounts and countries into
 * their compact form. CheckBill runs amount, currency, creditor, debtor, reference and messages in
 * that order, so later checks can build on earlier ones. The field checks (text, IBAN, country)
 * give a bare reason, and the party and bill checks put the field's name in front of it. Nothing
 * here keeps state or changes its input: checks normalise a copy, so a caller that needs the
 * compact form has to call NormalizeIBAN or NormalizeCountry itself.
 */
#include "qrbill/rules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <vector>

#include "platform/ascii.hpp"
#include "platform/quote.hpp"
#include "platform/text.hpp"
#include "platform/utf8.hpp"
#include "qrbill/bill.hpp"
#include "qrbill/labels.hpp"
#include "qrbill/reference.hpp"

namespace qrbill {

namespace {

// ISO 3166-1 alpha-2, the officially assigned codes.
constexpr std::string_view kCountryCodes =
    "AD AE AF AG AI AL AM AO AQ AR AS AT AU AW AX AZ BA BB BD BE BF BG BH BI BJ BL BM BN BO BQ BR "
    "BS BT BV BW BY BZ CA CC CD CF CG CH CI CK CL CM CN CO CR CU CV CW CX CY CZ DE DJ DK DM DO DZ "
    "EC EE EG EH ER ES ET FI FJ FK FM FO FR GA GB GD GE GF GG GH GI GL GM GN GP GQ GR GS GT GU GW "
    "GY HK HM HN HR HT HU ID IE IL IM IN IO IQ IR IS IT JE JM JO JP KE KG KH KI KM KN KP KR KW KY "
    "KZ LA LB LC LI LK LR LS LT LU LV LY MA MC MD ME MF MG MH MK ML MM MN MO MP MQ MR MS MT MU MV "
    "MW MX MY MZ NA NC NE NF NG NI NL NO NP NR NU NZ OM PA PE PF PG PH PK PL PM PN PR PS PT PW PY "
    "QA RE RO RS RU RW SA SB SC SD SE SG SH SI SJ SK SL SM SN SO SR SS ST SV SX SY SZ TC TD TF TG "
    "TH TJ TK TL TM TN TO TR TT TV TW TZ UA UG UM US UY UZ VA VC VE VG VI VN VU WF WS YE YT ZA ZM "
    "ZW";

constexpr size_t kIbanLength = 21;  // CH and LI

// The character set of the QR-bill guidelines.
bool Allowed(char32_t c) {
  // The gaps matter as much as the ranges: control characters below 0x20 and from 0x7F to 0x9F are
  // refused, so a line break cannot slip into a field. 0x20AC is the euro sign, which lies outside
  // the Latin ranges.
  return (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0x17F) || (c >= 0x218 && c <= 0x21B) ||
         c == 0x20AC;
}

// "😀 (U+1F600)" for a character that prints, "U+0009" for one that does not.
std::string Describe(char32_t c) {
  // A blank would be invisible inside a message, so it is named by its code point alone. The width
  // of 4 is a minimum: 0x9 gives U+0009, 0x1F600 keeps its five digits.
  if (!platform::IsPrint(c) || c == ' ') return fmt::format("U+{:04X}", static_cast<uint32_t>(c));
  std::string out;
  platform::AppendRune(out, c);
  return fmt::format("{} (U+{:04X})", out, static_cast<uint32_t>(c));
}

// The text without white space, its ASCII letters upper-cased.
std::string CompactUpper(std::string_view text) {
  // White space is recognised per decoded character, not per byte, so a no-break space (two bytes)
  // or a thin space (three bytes) goes as a whole.
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const platform::Rune r = platform::DecodeRune(text.substr(i));
    if (r.size == 0) {  // not UTF-8: kept for the checks to refuse
      out += text[i++];
      continue;
    }
    if (!platform::IsSpace(r.value)) {
      // The first byte tells whether this is an ASCII letter. Only then is the character one byte
      // long, so that out.back() is the character itself; an "ä" is copied unchanged.
      const char c = text[i];
      out.append(text.substr(i, r.size));
      if (platform::IsLower(c)) out.back() = platform::ToUpper(c);
    }
    i += r.size;
  }
  return out;
}

bool IsUpperAlnum(char c) { return platform::IsDigit(c) || platform::IsUpper(c); }
// True for empty text as well as for text of nothing but white space; a required field counts as
// missing in both cases.
bool Blank(std::string_view text) { return platform::TrimSpace(text).empty(); }

// The fields of one side as the QR bill carries them.
struct PartyFields {
  // Views into the Party they were built from, valid only while that Party lives and is unchanged.
  std::string_view name, street, number, zipCode, place, country;
};

struct AddressRule {
  std::string_view key;  // as in the request file
  // A pointer to member lets one table drive both the search for missing debtor fields and the
  // checks of CheckParty.
  std::string_view PartyFields::*field;
  size_t maxLength;
  bool required;
};

// The order is the order in which errors are found and missing fields are listed. The country is
// not in the table because it is checked against the code list, not against a length.
constexpr AddressRule kAddressRules[] = {
    {"name", &PartyFields::name, kMaxNameLength, true},
    {"street", &PartyFields::street, kMaxStreetLength, false},
    {"number", &PartyFields::number, kMaxNumberLength, false},
    {"zipCode", &PartyFields::zipCode, kMaxZIPCodeLength, true},
    {"place", &PartyFields::place, kMaxPlaceLength, true},
};

// Puts the place in front of the cause: "creditor: name" with "longer than 70 characters (71)"
// gives "invalid payment data: creditor: name: longer than 70 characters (71)".
std::unexpected<platform::Error> Invalid(std::string_view what, const platform::Error& cause) {
  return platform::wrap(fmt::format("invalid payment data: {}", what), cause);
}

// A debtor with some fields but not all that an address needs: the missing ones.
std::vector<std::string_view> MissingOfDebtor(const PartyFields& p) {
  std::vector<std::string_view> missing;
  for (const auto& rule : kAddressRules) {
    if (rule.required && Blank(p.*rule.field)) missing.push_back(rule.key);
  }
  if (Blank(p.country)) missing.push_back("country");
  return missing;
}

// Stops at the first fault, in table order, then country, then IBAN. A null iban means the party
// has no account to check.
platform::Result<void> CheckParty(const PartyFields& p, const std::string* iban, Role role) {
  const std::string_view who = role == Role::Creditor ? "creditor" : "debtor";
  if (role == Role::Debtor) {
    // Absent means truly empty, not blank. A debtor whose name is "  " goes on to the next step
    // and is told which fields are missing.
    const bool absent = p.name.empty() && p.street.empty() && p.number.empty() &&
                        p.zipCode.empty() && p.place.empty() && p.country.empty();
    if (absent) return {};
    // A half-filled debtor gets one message with all its gaps, since the remedy may be either to
    // complete the address or to drop it.
    const auto missing = MissingOfDebtor(p);
    if (!missing.empty()) {
      return platform::fail(fmt::format(
          "invalid payment data: debtor: missing {}; a debtor needs name, zipCode, place and "
          "country, or no address at all",
          fmt::join(missing, ", ")));
    }
  }
  for (const auto& rule : kAddressRules) {
    const std::string_view value = p.*rule.field;
    if (rule.required && Blank(value)) {
      return platform::fail(fmt::format("invalid payment data: {}: {}: missing", who, rule.key));
    }
    // Optional fields pass through here too: an empty street has 0 characters and is accepted, a
    // filled one must obey the same length and character rules.
    if (auto ok = CheckText(value, rule.maxLength); !ok) {
      return Invalid(fmt::format("{}: {}", who, rule.key), ok.error());
    }
  }
  if (Blank(p.country)) {
    return platform::fail(fmt::format("invalid payment data: {}: country: missing", who));
  }
  if (auto ok = CheckCountry(p.country); !ok) {
    return Invalid(fmt::format("{}: country", who), ok.error());
  }
  if (iban != nullptr) {
    if (Blank(*iban)) {
      return platform::fail(fmt::format("invalid payment data: {}: iban: missing", who));
    }
    if (auto ok = CheckIBAN(*iban); !ok) return Invalid(fmt::format("{}: iban", who), ok.error());
  }
  return {};
}

// The reference fits the account: a QR reference with a QR-IBAN and only
// there, an ISO 11649 creditor reference with any other account.
platform::Result<void> CheckReference(const Bill& bill) {
  // Works on a copy without blanks, so a reference grouped for reading is judged like the bare
  // one.
  std::string ref = bill.Reference;
  std::erase(ref, ' ');
  const bool qr = isQrIBAN(NormalizeIBAN(bill.Creditor.IBAN));
  // The flag stored in the bill must agree with what the account itself says, because the two
  // kinds of account take different references.
  if (bill.IsQrIBAN != qr) {
    return platform::fail(
        "invalid payment data: reference: a QR reference goes with a QR-IBAN, and only there");
  }
  const bool digits = std::all_of(ref.begin(), ref.end(), platform::IsDigit);
  // The size is tested first, which keeps the substr and ref[26] in range. The first 26 digits
  // yield the check digit that the 27th must equal.
  if (qr && !(ref.size() == 27 && digits &&
              mod10RecursiveChecksum(std::string_view(ref).substr(0, 26)) == ref[26] - '0')) {
    return platform::fail(
        "invalid payment data: reference: not a QR reference of 27 digits with its check digit");
  }
  // "RF", two check digits and 1 to 21 further characters, hence 5 to 25 in all. The size test
  // guards ref[2] and ref[3], and the character test gives mod97 the input it needs.
  const bool body = ref.size() >= 5 && ref.size() <= 25 && ref.starts_with("RF") &&
                    std::all_of(ref.begin(), ref.end(), IsUpperAlnum) &&
                    platform::IsDigit(ref[2]) && platform::IsDigit(ref[3]);
  // As with an IBAN, the first four characters move to the end before the remainder is taken.
  // RF18539007547034 becomes 539007547034RF18, read as 539007547034271518, which leaves 1.
  if (!qr && !(body && mod97(ref.substr(4) + ref.substr(0, 4)) == 1)) {
    return platform::fail(
        "invalid payment data: reference: not a creditor reference RF with valid check digits");
  }
  return {};
}

}  // namespace

bool IsNotificationMessage(std::string_view text) {
  // The comparison is exact: a different case or an extra blank makes it an ordinary message.
  return std::ranges::any_of(std::array{&kGerman, &kFrench, &kItalian, &kEnglish},
                             [text](const Labels* l) { return l->NotificationMessage == text; });
}

// The caller must make sure that the text holds only digits and upper-case letters; any other
// character would be computed as if it were a letter.
int mod97(std::string_view text) {
  int rest = 0;
  for (char c : text) {
    // A letter stands for two digits, so it shifts the remainder by 100 instead of 10. "CH" is 12,
    // then 12 * 100 + 17 = 1217, which leaves 53. Reducing at each step keeps the value below
    // 10000, however long the text.
    rest = platform::IsDigit(c) ? (rest * 10 + (c - '0')) % 97 : (rest * 100 + (c - 'A' + 10)) % 97;
  }
  return rest;
}

size_t CharacterCount(std::string_view text) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++count) {
    // An undecodable byte has size 0; counting it as one byte keeps the loop moving.
    i += std::max<size_t>(platform::DecodeRune(text.substr(i)).size, 1);
  }
  return count;
}

platform::Result<void> CheckCharacters(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const platform::Rune r = platform::DecodeRune(text.substr(i));
    if (r.size == 0) {
      return platform::fail(
          fmt::format("not valid UTF-8 (byte 0x{:02X})", static_cast<unsigned char>(text[i])));
    }
    if (!Allowed(r.value)) {
      return platform::fail(
          fmt::format("this character cannot be printed on a QR bill: {}", Describe(r.value)));
    }
    i += r.size;
  }
  return {};
}

platform::Result<void> CheckText(std::string_view text, size_t maxLength) {
  // Length comes before content, so an overlong text is reported as too long even if it also holds
  // a forbidden character.
  if (const size_t n = CharacterCount(text); n > maxLength) {
    return platform::fail(fmt::format("longer than {} characters ({})", maxLength, n));
  }
  return CheckCharacters(text);
}

std::string NormalizeIBAN(std::string_view iban) { return CompactUpper(iban); }

std::string GroupIBAN(std::string_view iban) {
  std::string out;
  // The last group may be shorter, as substr stops at the end: 21 characters give five groups of
  // four and a single one.
  for (size_t at = 0; at < iban.size(); at += 4) {
    if (at > 0) out += ' ';
    out += iban.substr(at, 4);
  }
  return out;
}

platform::Result<void> CheckIBAN(std::string_view entered) {
  const std::string iban = NormalizeIBAN(entered);
  if (iban.empty()) return platform::fail("not a valid IBAN: empty");
  for (size_t i = 0; i < iban.size();) {
    const platform::Rune r = platform::DecodeRune(std::string_view(iban).substr(i));
    if (r.size == 0) return platform::fail("not a valid IBAN: not valid UTF-8");
    // The range test has to come before the cast. Cut down to a char, U+0141 would become 0x41 and
    // pass as "A".
    if (r.value > 0x7F || !IsUpperAlnum(static_cast<char>(r.value))) {
      return platform::fail(
          fmt::format("not a valid IBAN: not a letter or digit: {}", Describe(r.value)));
    }
    i += r.size;
  }
  const std::string_view country = std::string_view(iban).substr(0, 2);
  if (country != "CH" && country != "LI") {
    return platform::fail(
        fmt::format("not a valid IBAN: a QR bill needs an account in CH or LI, not {}", country));
  }
  // From here on the text is known to be ASCII, so its size in bytes is its number of characters.
  // This test also makes the fixed offsets below valid.
  if (iban.size() != kIbanLength) {
    return platform::fail(fmt::format("not a valid IBAN: a {} IBAN has {} characters, not {}",
                                      country, kIbanLength, iban.size()));
  }
  // These are the two check digits and the five-digit institution id. The remaining twelve
  // characters may contain letters, as in LI21 0881 0000 2324 013A A.
  if (!std::all_of(iban.begin() + 2, iban.begin() + 9, platform::IsDigit)) {
    return platform::fail("not a valid IBAN: characters 3 to 9 must be digits");
  }
  // ISO 13616: the first four characters moved to the end.
  if (mod97(iban.substr(4) + iban.substr(0, 4)) != 1)
    return platform::fail("not a valid IBAN: the check digits do not match");
  return {};
}

bool isQrIBAN(std::string_view iban) {
  // CheckIBAN normalises its own copy and so accepts grouped input; the size test refuses that
  // here, because the offsets below count in the compact form.
  if (!CheckIBAN(iban) || iban.size() != kIbanLength) return false;
  // CheckIBAN has proved these five characters to be digits, so stoi cannot throw. CH44 3199
  // 9123... gives 31999, the upper end of the QR range.
  const int institution = std::stoi(std::string(iban.substr(4, 5)));
  return institution >= 30000 && institution <= 31999;
}

std::string NormalizeCountry(std::string_view country) { return CompactUpper(country); }

platform::Result<void> CheckCountry(std::string_view entered) {
  const std::string country = NormalizeCountry(entered);
  bool known = false;
  if (country.size() == 2 && std::all_of(country.begin(), country.end(), IsUpperAlnum)) {
    // Each code takes three places, two letters and a blank, so steps of 3 land on the start of a
    // code.
    for (size_t at = 0; at < kCountryCodes.size() && !known; at += 3) {
      known = kCountryCodes.substr(at, 2) == country;
    }
  }
  if (!known) {
    return platform::fail(
        fmt::format("not a two-letter ISO 3166-1 country code: {}", platform::Quote(entered)));
  }
  return {};
}

platform::Result<void> CheckParty(const qrbill::Party& party, Role role) {
  const auto& a = party.Address;
  const PartyFields fields{party.Name, a.Street, a.Number, a.ZIPCode, a.Place, a.Country};
  // The debtor's IBAN is not looked at, even if one is filled in.
  return CheckParty(fields, role == Role::Creditor ? &party.IBAN : nullptr, role);
}

platform::Result<void> CheckAmount(std::string_view amount) {
  // Blanks, such as thousands separators, do not go into the payload.
  std::string compact(amount);
  std::erase(compact, ' ');
  // The sign is set aside so that "-1.00" can be reported as negative rather than as malformed.
  const std::string_view number =
      compact.starts_with('-') ? std::string_view(compact).substr(1) : std::string_view(compact);
  const size_t point = number.find('.');
  // The text is judged as text, without conversion to a floating-point number. "1 127.50" becomes
  // "1127.50" with the point at 4 and a size of 7, so two decimals follow. A leading zero is
  // allowed only as the sole digit: "0.50" passes, "05.00" does not.
  const bool wellFormed = point != std::string_view::npos && point > 0 &&
                          point + 3 == number.size() && (point == 1 || number[0] != '0') &&
                          std::all_of(number.begin(), number.begin() + point, platform::IsDigit) &&
                          platform::IsDigit(number[point + 1]) &&
                          platform::IsDigit(number[point + 2]);
  if (!wellFormed) {
    return platform::fail(
        fmt::format("invalid payment data: amount: not an amount with two "
                    "decimals: {}",
                    platform::Quote(amount)));
  }
  if (number.size() != compact.size()) {
    return platform::fail(fmt::format("invalid payment data: amount: negative ({})", amount));
  }
  // The point's position is the number of digits before it, and there is no leading zero, so nine
  // digits are at most 999999999.
  if (point > 9) {
    return platform::fail(
        fmt::format("invalid payment data: amount: more than 999999999.99 CHF ({})", amount));
  }
  return {};
}

platform::Result<void> CheckBill(const Bill& bill) {
  HB_TRY(CheckAmount(bill.Amount));
  if (bill.Currency != "CHF" && bill.Currency != "EUR") {
    return platform::fail(fmt::format("invalid payment data: currency: not CHF or EUR: {}",
                                      platform::Quote(bill.Currency)));
  }
  HB_TRY(CheckParty(bill.Creditor, Role::Creditor));
  HB_TRY(CheckParty(bill.Debtor, Role::Debtor));
  // Comes after the creditor's check, so that a bad IBAN is reported as such and not as a
  // reference of the wrong kind.
  HB_TRY(CheckReference(bill));
  // Checked alone first so that the error names this field; the check below then applies the
  // shared limit.
  if (auto ok = CheckText(bill.AdditionalInfo, kMaxAdditionalInfoLength); !ok) {
    return Invalid("additional information", ok.error());
  }
  if (!bill.BillInformation.empty() && !bill.BillInformation.starts_with("//")) {
    return platform::fail("invalid payment data: bill information: does not begin with \"//\"");
  }
  // Both texts share 140 characters: a message of 100 leaves 40 for the bill information. This is
  // also where the characters of the bill information are checked.
  if (auto ok = CheckText(bill.AdditionalInfo + bill.BillInformation, kMaxAdditionalInfoLength);
      !ok) {
    return Invalid("additional information and bill information", ok.error());
  }
  if (bill.Amount == "0.00" && !IsNotificationMessage(bill.AdditionalInfo)) {
    return platform::fail(fmt::format(
        "invalid payment data: amount: 0.00 is a notification, which needs the message \"{}\"",
        kGerman.NotificationMessage));
  }
  return {};
}

platform::Result<void> CheckPayload(std::string_view payload) {
  // Counted in characters, not bytes: 997 times "Ä" is accepted although it takes 1994 bytes.
  if (const size_t n = CharacterCount(payload); n > kMaxPayloadLength) {
    return platform::fail(
        fmt::format("invalid payment data: the QR code would hold {} characters, more than {}", n,
                    kMaxPayloadLength));
  }
  return {};
}

}  // namespace qrbill
