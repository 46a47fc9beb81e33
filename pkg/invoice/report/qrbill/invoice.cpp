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

constexpr int qrImageSize = 512;

std::string withoutBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != ' ') out += c;
  }
  return out;
}

}  // namespace

platform::Result<Invoice> New(std::string amount, const model::Entity& receiver,
                              const model::Entity* payee, const ReferenceSource& source) {
  HB_TRY(CheckAmount(amount));
  HB_TRY(CheckParty(receiver, Role::Creditor));
  if (payee != nullptr) HB_TRY(CheckParty(*payee, Role::Debtor));
  Invoice inv;
  inv.ReceiverIBAN = NormalizeIBAN(receiver.IBAN);
  inv.IsQrIBAN = isQrIBAN(inv.ReceiverIBAN);
  inv.Reference =
      generateReference(inv.IsQrIBAN ? ReferenceKind::QR : ReferenceKind::Creditor, source);
  inv.ReceiverName = receiver.Name;
  inv.ReceiverStreet = receiver.Address.Street;
  inv.ReceiverNumber = receiver.Address.Number;
  inv.ReceiverZIPCode = receiver.Address.ZIPCode;
  inv.ReceiverPlace = receiver.Address.Place;
  inv.ReceiverCountry = NormalizeCountry(receiver.Address.Country);
  if (amount == "0.00") inv.AdditionalInfo = notificationMessage;
  inv.Amount = std::move(amount);
  if (payee != nullptr) {
    inv.PayeeName = payee->Name;
    inv.PayeeStreet = payee->Address.Street;
    inv.PayeeNumber = payee->Address.Number;
    inv.PayeeZIPCode = payee->Address.ZIPCode;
    inv.PayeePlace = payee->Address.Place;
    inv.PayeeCountry = NormalizeCountry(payee->Address.Country);
  }
  HB_TRY(inv.qrContent());  // the payload's own bound
  return inv;
}

bool Invoice::noPayee() const {
  return PayeeName.empty() && PayeeStreet.empty() && PayeeZIPCode.empty() && PayeePlace.empty();
}

platform::Result<std::string> Invoice::qrContent() const {
  // The payload is plain text: values go in unchanged, without escaping, once
  // they pass the rules. A fixed list of lines cannot fail to be prepared or filled.
  HB_TRY(CheckInvoice(*this));
  const std::string iban = NormalizeIBAN(ReceiverIBAN);
  const std::string receiverCountry = NormalizeCountry(ReceiverCountry);
  const std::string payeeCountry = NormalizeCountry(PayeeCountry);
  const std::string amount = withoutBlanks(Amount);
  const std::string reference = withoutBlanks(Reference);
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
  const std::string png = HB_TRY(encodePNG(qrImageSize, qrImageSize, rasterize(qr, qrImageSize)));
  return fmt::format("data:image/png;base64,{}", platform::EncodeBase64(png));
}

}  // namespace invoice::report::qrbill
