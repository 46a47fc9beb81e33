#include "qrbill/html.hpp"

#include "platform/htmltemplate.hpp"
#include "qrbill/bill.hpp"
#include "qrbill/rules.hpp"

namespace qrbill {

platform::TemplateData PartyData(const Party& party) {
  platform::TemplateData d;
  d.set("Name", party.Name);
  d.set("Street", party.Address.Street);
  d.set("Number", party.Address.Number);
  d.set("ZIPCode", party.Address.ZIPCode);
  d.set("Place", party.Address.Place);
  d.set("Contact", party.Contact);
  return d;
}

std::string_view Bill::CSS() const { return style; }

platform::Result<std::string> Bill::HTML(const Labels& labels) const {
  auto qr = GetQR();
  if (!qr) return platform::wrap("template invoice: error calling GetQR", qr.error());
  platform::TemplateData data;
  data.set("CreditorIBAN", GroupIBAN(Creditor.IBAN));
  data.set("Creditor", PartyData(Creditor));
  data.set("Debtor", PartyData(Debtor));
  data.set("Reference", Reference);
  data.set("Amount", Amount);
  if (!AdditionalInfo.empty()) data.set("AdditionalInfo", AdditionalInfo);
  data.set("QR", *std::move(qr));
  data.set("Labels", LabelData(labels));
  data.set("Cross", std::string(chCross));
  data.set("Scissors", std::string(scissors));
  data.set("paymentDetails", std::string(kPaymentDetails));
  data.set("Receipt", platform::TemplateData("IsReceipt", true));
  return platform::RenderHTML("invoice", htmlTemplate, data);
}

}  // namespace qrbill
