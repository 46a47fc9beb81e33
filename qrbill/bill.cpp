#include "qrbill/bill.hpp"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/base64.hpp"
#include "qrbill/png.hpp"
#include "qrbill/qrcode.hpp"
#include "qrbill/reference.hpp"
#include "qrbill/rules.hpp"

namespace qrbill {

namespace {

// The code's image is at least this many pixels wide, each module a whole
// number of pixels, so that its edges stay sharp when scaled without
// smoothing, and soft by a quarter module at most where a viewer smooths.
// (At 8 pixels a module, every row a run of whole bytes, zlib's best level
// takes ten times as long.)
constexpr int kQrImageMinimum = 256;

std::string WithoutBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != ' ') out += c;
  }
  return out;
}

// A party's name and address as the bill carries them, the country normalised.
Party OnBill(const Party& party) {
  return {.Name = party.Name,
          .Address = {.Street = party.Address.Street,
                      .Number = party.Address.Number,
                      .ZIPCode = party.Address.ZIPCode,
                      .Place = party.Address.Place,
                      .Country = NormalizeCountry(party.Address.Country)},
          .Contact = {},
          .IBAN = {}};
}

}  // namespace

platform::Result<Bill> New(std::string amount, const Party& creditor, const Party* debtor,
                           const ReferenceSource& source, const Options& options) {
  HB_TRY(CheckAmount(amount));
  HB_TRY(CheckParty(creditor, Role::Creditor));
  if (debtor != nullptr) HB_TRY(CheckParty(*debtor, Role::Debtor));
  Bill bill;
  bill.Creditor = OnBill(creditor);
  bill.Creditor.IBAN = NormalizeIBAN(creditor.IBAN);
  bill.IsQrIBAN = isQrIBAN(bill.Creditor.IBAN);
  bill.Reference =
      generateReference(bill.IsQrIBAN ? ReferenceKind::QR : ReferenceKind::Creditor, source);
  if (amount == "0.00") bill.AdditionalInfo = options.NotificationMessage;
  if (options.BillInformation) {
    qrbill::BillInformation information = *options.BillInformation;
    information.InvoiceNumber = WithoutBlanks(bill.Reference);
    bill.BillInformation = S1Text(information);
  }
  bill.Amount = std::move(amount);
  if (debtor != nullptr) bill.Debtor = OnBill(*debtor);
  HB_TRY(bill.qrContent());  // the payload's own bound
  return bill;
}

bool Bill::noDebtor() const {
  return Debtor.Name.empty() && Debtor.Address.Street.empty() && Debtor.Address.ZIPCode.empty() &&
         Debtor.Address.Place.empty();
}

platform::Result<std::string> Bill::qrContent() const {
  // The payload is plain text: values go in unchanged, without escaping, once
  // they pass the rules. A fixed list of lines cannot fail to be prepared or filled.
  HB_TRY(CheckBill(*this));
  const Address& c = Creditor.Address;
  const Address& d = Debtor.Address;
  const std::string iban = NormalizeIBAN(Creditor.IBAN);
  const std::string creditorCountry = NormalizeCountry(c.Country);
  const std::string debtorCountry = NormalizeCountry(d.Country);
  const std::string amount = WithoutBlanks(Amount);
  const std::string reference = WithoutBlanks(Reference);
  const std::string_view lines[] = {"SPC",
                                    "0200",
                                    "1",
                                    iban,
                                    "S",
                                    Creditor.Name,
                                    c.Street,
                                    c.Number,
                                    c.ZIPCode,
                                    c.Place,
                                    creditorCountry,
                                    "",
                                    "",
                                    "",
                                    "",
                                    "",
                                    "",
                                    "",  // ultimate creditor
                                    amount,
                                    Currency,
                                    noDebtor() ? "" : "S",
                                    Debtor.Name,
                                    d.Street,
                                    d.Number,
                                    d.ZIPCode,
                                    d.Place,
                                    debtorCountry,
                                    IsQrIBAN ? "QRR" : "SCOR",
                                    reference,
                                    AdditionalInfo};
  static_assert(std::size(lines) == 30);
  // Nothing follows the trailer but the bill information, when there is any.
  std::string out;
  for (std::string_view line : lines) {
    out += line;
    out += "\r\n";
  }
  out += "EPD";
  if (!BillInformation.empty()) {
    out += "\r\n";
    out += BillInformation;
  }
  HB_TRY(CheckPayload(out));
  return out;
}

platform::Result<std::string> Bill::GetQR() const {
  const std::string payload = HB_TRY(qrContent());
  const QRModules qr = HB_TRY(encodeQR(payload));
  const int pixels = qr.Size * ((kQrImageMinimum + qr.Size - 1) / qr.Size);
  const std::string png = HB_TRY(encodePNG(pixels, pixels, rasterize(qr, pixels)));
  std::string url = "data:image/png;base64,";
  platform::AppendBase64(url, png);
  return url;
}

}  // namespace qrbill
