#include "pkg/invoice/report/qrbill/html.hpp"

#include "pkg/invoice/report/qrbill/invoice.hpp"
#include "pkg/invoice/report/qrbill/rules.hpp"
#include "platform/htmltemplate.hpp"

namespace invoice::report::qrbill {

platform::TemplateData PartyData(const model::Entity& party) {
  platform::TemplateData d;
  d.set("Name", party.Name);
  d.set("Street", party.Address.Street);
  d.set("Number", party.Address.Number);
  d.set("ZIPCode", party.Address.ZIPCode);
  d.set("Place", party.Address.Place);
  d.set("Contact", party.Contact);
  return d;
}

std::string_view Invoice::CSS() const { return style; }

platform::Result<std::string> Invoice::HTML() const {
  auto qr = GetQR();
  if (!qr) return platform::wrap("template invoice: error calling GetQR", qr.error());
  platform::TemplateData data;
  data.set("ReceiverIBAN", GroupIBAN(ReceiverIBAN));
  data.set("Receiver", PartyData(Party(*this, Role::Creditor)));
  data.set("Payee", PartyData(Party(*this, Role::Debtor)));
  data.set("Reference", Reference);
  data.set("Amount", Amount);
  if (!AdditionalInfo.empty()) data.set("AdditionalInfo", AdditionalInfo);
  data.set("QR", *std::move(qr));
  data.set("Cross", std::string(chCross));
  data.set("Scissors", std::string(scissors));
  data.set("paymentDetails", std::string(kPaymentDetails));
  data.set("Receipt", platform::TemplateData("IsReceipt", true));
  return platform::RenderHTML("invoice", htmlTemplate, data);
}

}  // namespace invoice::report::qrbill
