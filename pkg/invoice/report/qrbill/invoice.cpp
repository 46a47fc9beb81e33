/*
 * Turns an amount, a creditor and an optional debtor into a checked record, and that record into
 * the payload text and its QR image. New() checks its inputs, fills the record and makes the
 * payload once as a trial, so a record that cannot be written out is refused at once. GetQR() then
 * runs the payload through the QR encoder, the rasteriser and the PNG writer, and the first step
 * that fails ends the chain. The record's fields are public, so qrContent() checks and normalises
 * them again on every call.
 */
#include "pkg/invoice/report/qrbill/invoice.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "pkg/invoice/report/qrbill/png.hpp"
#include "pkg/invoice/report/qrbill/qrcode.hpp"
#include "pkg/invoice/report/qrbill/reference.hpp"
#include "pkg/invoice/report/qrbill/rules.hpp"
#include "platform/base64.hpp"

namespace invoice::report::qrbill {

namespace {

// Edge length in pixels, passed both as the PNG's width and height and to rasterize(), which must
// agree on it.
constexpr int kQrImageSize = 512;

// Drops only the space character, so "1 234.50" becomes "1234.50"; tabs and other white space
// stay.
std::string WithoutBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != ' ') out += c;
  }
  return out;
}

// The record's fields of one party.
struct PartyMembers {
  // SetParty() and Party() both go through these member pointers, so writing and reading a party
  // cannot drift apart.
  std::string Invoice::*name;
  std::string Invoice::*street;
  std::string Invoice::*number;
  std::string Invoice::*zipCode;
  std::string Invoice::*place;
  std::string Invoice::*country;
};
// Filled by position: all members have the same type, so the compiler would not notice two swapped
// entries.
constexpr PartyMembers kReceiver{&Invoice::ReceiverName,   &Invoice::ReceiverStreet,
                                 &Invoice::ReceiverNumber, &Invoice::ReceiverZIPCode,
                                 &Invoice::ReceiverPlace,  &Invoice::ReceiverCountry};
constexpr PartyMembers kPayee{&Invoice::PayeeName,   &Invoice::PayeeStreet,
                              &Invoice::PayeeNumber, &Invoice::PayeeZIPCode,
                              &Invoice::PayeePlace,  &Invoice::PayeeCountry};

// Every role other than Creditor gets the payee's fields.
const PartyMembers& MembersOf(Role role) { return role == Role::Creditor ? kReceiver : kPayee; }

// Copies a party's name and address into the record's fields of its role,
// the country normalised.
void SetParty(Invoice& inv, Role role, const model::Entity& party) {
  const PartyMembers& m = MembersOf(role);
  inv.*m.name = party.Name;
  inv.*m.street = party.Address.Street;
  inv.*m.number = party.Address.Number;
  inv.*m.zipCode = party.Address.ZIPCode;
  inv.*m.place = party.Address.Place;
  inv.*m.country = NormalizeCountry(party.Address.Country);
}

}  // namespace

// Reads a party back out of the record. The contact is not kept there and comes back empty, as
// does a debtor's IBAN; the country comes back in the form SetParty() normalised it to.
model::Entity Party(const Invoice& inv, Role role) {
  const PartyMembers& m = MembersOf(role);
  return {.Name = inv.*m.name,
          .Address = {.Street = inv.*m.street,
                      .Number = inv.*m.number,
                      .ZIPCode = inv.*m.zipCode,
                      .Place = inv.*m.place,
                      .Country = inv.*m.country},
          .Contact = {},
          .IBAN = role == Role::Creditor ? inv.ReceiverIBAN : std::string()};
}

platform::Result<Invoice> New(std::string amount, const model::Entity& receiver,
                              const model::Entity* payee, const ReferenceSource& source) {
  HB_TRY(CheckAmount(amount));
  HB_TRY(CheckParty(receiver, Role::Creditor));
  if (payee != nullptr) HB_TRY(CheckParty(*payee, Role::Debtor));
  Invoice inv;
  inv.ReceiverIBAN = NormalizeIBAN(receiver.IBAN);
  inv.IsQrIBAN = isQrIBAN(inv.ReceiverIBAN);
  // The kind follows IsQrIBAN, which must therefore be set first. qrContent() picks "QRR" or
  // "SCOR" from the same flag, so changing the flag later without a new reference would put the
  // two at odds.
  inv.Reference =
      generateReference(inv.IsQrIBAN ? ReferenceKind::QR : ReferenceKind::Creditor, source);
  SetParty(inv, Role::Creditor, receiver);
  // Compares the text, not a number, and must come before amount is moved from below.
  if (amount == "0.00") inv.AdditionalInfo = kNotificationMessage;
  inv.Amount = std::move(amount);
  if (payee != nullptr) SetParty(inv, Role::Debtor, *payee);
  // Only success or failure counts here and the text is dropped. It runs last because it reads the
  // fields filled above.
  HB_TRY(inv.qrContent());  // the payload's own bound
  return inv;
}

// House number and country are not looked at: a payee with only "7" and "DE" still counts as none.
bool Invoice::noPayee() const {
  return PayeeName.empty() && PayeeStreet.empty() && PayeeZIPCode.empty() && PayeePlace.empty();
}

platform::Result<std::string> Invoice::qrContent() const {
  // The payload is plain text: values go in unchanged, without escaping, once
  // they pass the rules. A fixed list of lines cannot fail to be prepared or filled.
  HB_TRY(CheckInvoice(*this));
  // These copies must be named locals: the array below holds string views, and a view of a
  // temporary would dangle by the time the loop reads it.
  const std::string iban = NormalizeIBAN(ReceiverIBAN);
  const std::string receiverCountry = NormalizeCountry(ReceiverCountry);
  const std::string payeeCountry = NormalizeCountry(PayeeCountry);
  const std::string amount = WithoutBlanks(Amount);
  const std::string reference = WithoutBlanks(Reference);
  const std::string_view lines[] = {"SPC",
                                    "0200",
                                    "1",
                                    iban,
                                    "S",
                                    ReceiverName,
                                    ReceiverStreet,
                                    ReceiverNumber,
                                    ReceiverZIPCode,
                                    ReceiverPlace,
                                    receiverCountry,
                                    "",
                                    "",
                                    "",
                                    "",
                                    "",
                                    "",
                                    "",  // ultimate creditor
                                    amount,
                                    Currency,
                                    noPayee() ? "" : "S",
                                    PayeeName,
                                    PayeeStreet,
                                    PayeeNumber,
                                    PayeeZIPCode,
                                    PayeePlace,
                                    payeeCountry,
                                    IsQrIBAN ? "QRR" : "SCOR",
                                    reference,
                                    AdditionalInfo};
  static_assert(std::size(lines) == 30);
  std::string out;
  for (std::string_view line : lines) {
    out += line;
    out += "\r\n";
  }
  out += "EPD\n";
  HB_TRY(CheckPayload(out));
  return out;
}

platform::Result<std::string> Invoice::GetQR() const {
  const std::string payload = HB_TRY(qrContent());
  const QRModules qr = HB_TRY(encodeQR(payload));
  const std::string png =
      HB_TRY(encodePNG(kQrImageSize, kQrImageSize, rasterize(qr, kQrImageSize)));
  return fmt::format("data:image/png;base64,{}", platform::EncodeBase64(png));
}

}  // namespace invoice::report::qrbill
