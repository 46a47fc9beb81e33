/*
 * Renders the receipt and payment part by filling one template from the record's fields. The QR
 * image is made first, so a record whose payload is refused returns an error before any template
 * data is built.
 */
#include "pkg/invoice/report/qrbill/html.hpp"

#include "pkg/invoice/report/qrbill/invoice.hpp"
#include "pkg/invoice/report/qrbill/rules.hpp"
#include "platform/htmltemplate.hpp"

namespace invoice::report::qrbill {

std::string_view Invoice::CSS() const { return style; }

platform::Result<std::string> Invoice::HTML() const {
  auto qr = GetQR();
  if (!qr) return platform::wrap("template invoice: error calling GetQR", qr.error());
  platform::TemplateData data;
  data.set("ReceiverIBAN", GroupIBAN(ReceiverIBAN));
  data.set("ReceiverName", ReceiverName);
  data.set("ReceiverStreet", ReceiverStreet);
  data.set("ReceiverNumber", ReceiverNumber);
  data.set("ReceiverZIPCode", ReceiverZIPCode);
  data.set("ReceiverPlace", ReceiverPlace);
  data.set("PayeeName", PayeeName);
  data.set("PayeeStreet", PayeeStreet);
  data.set("PayeeNumber", PayeeNumber);
  data.set("PayeeZIPCode", PayeeZIPCode);
  data.set("PayeePlace", PayeePlace);
  data.set("Reference", Reference);
  data.set("Amount", Amount);
  // The key stays unset when there is no text, instead of being set to an empty value.
  if (!AdditionalInfo.empty()) data.set("AdditionalInfo", AdditionalInfo);
  data.set("QR", *std::move(qr));
  data.set("Cross", std::string(chCross));
  data.set("Scissors", std::string(scissors));
  data.set("paymentDetails", std::string(paymentDetails));
  // IsReceipt is set only in this nested data, not at the top level, so the template can tell the
  // two contexts apart.
  data.set("Receipt", platform::TemplateData("IsReceipt", true));
  return platform::RenderHTML("invoice", htmlTemplate, data);
}

}  // namespace invoice::report::qrbill
