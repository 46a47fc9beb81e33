#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/error.hpp"
#include "qrbill/party.hpp"

namespace qrbill {

struct Bill;

// The longest texts of a structured address, in characters.
inline constexpr size_t kMaxNameLength = 70;
inline constexpr size_t kMaxStreetLength = 70;
inline constexpr size_t kMaxNumberLength = 16;
inline constexpr size_t kMaxZIPCodeLength = 16;
inline constexpr size_t kMaxPlaceLength = 35;
// The message and the bill information together.
inline constexpr size_t kMaxAdditionalInfoLength = 140;
// The longest payload, in characters.
inline constexpr size_t kMaxPayloadLength = 997;

// Whether the text is the message of a notification (a bill of 0.00) in one
// of the label tables' languages.
bool IsNotificationMessage(std::string_view text);

// The ISO 7064 MOD 97-10 remainder of digits and upper-case letters, the
// letters counting as 10 to 35 (IBAN and creditor reference check digits).
int mod97(std::string_view text);

// The number of characters of UTF-8 text; a byte that begins no valid
// sequence counts as one.
size_t CharacterCount(std::string_view text);

// Whether every character may stand on a QR bill; the error names the first
// that may not: "this character cannot be printed on a QR bill: 😀 (U+1F600)".
platform::Result<void> CheckCharacters(std::string_view text);

// At most maxLength characters ("longer than 70 characters (73)"), then
// CheckCharacters.
platform::Result<void> CheckText(std::string_view text, size_t maxLength);

// The account as the payload carries it: white space removed, upper-cased.
std::string NormalizeIBAN(std::string_view iban);

// A normalised account in groups of four, as the bill shows it.
std::string GroupIBAN(std::string_view iban);

// Whether the account as entered, once normalised, is a CH or LI IBAN of 21
// characters with valid check digits; errors begin "not a valid IBAN: ".
platform::Result<void> CheckIBAN(std::string_view iban);

// Whether a normalised account is a QR-IBAN: a valid CH or LI IBAN whose
// institution id lies in 30000-31999.
bool isQrIBAN(std::string_view iban);

// The country as the payload carries it: white space removed, upper-cased.
std::string NormalizeCountry(std::string_view country);

// Whether the country as entered, once normalised, is an ISO 3166-1 alpha-2 code.
platform::Result<void> CheckCountry(std::string_view country);

enum class Role { Creditor, Debtor };

// Checks the fields of a party that the QR bill carries. The creditor needs
// name, postal code, place, country and IBAN; a debtor is absent (all fields
// empty) or has name, postal code, place and country. Errors read
// "invalid payment data: creditor: name: longer than 70 characters (73)".
platform::Result<void> CheckParty(const qrbill::Party& party, Role role);

// Checks an amount text: 0.00 (a notification) or 0.01 to 999999999.99 with
// two decimals; errors read "invalid payment data: amount: negative (-1.00)".
platform::Result<void> CheckAmount(std::string_view amount);

// Checks a whole record: its amount, both parties, the reference that fits
// the account, the unstructured message (a notification's in one of the
// four languages on a bill of 0.00) and the bill information ("//" first),
// which together hold at most 140 characters.
platform::Result<void> CheckBill(const Bill& bill);

// Checks that a payload stays within maxPayloadLength characters.
platform::Result<void> CheckPayload(std::string_view payload);

}  // namespace qrbill
