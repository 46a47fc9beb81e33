#include "qrbill/html.hpp"

#include <fmt/format.h>

#include "platform/htmltemplate.hpp"
#include "qrbill/bill.hpp"
#include "qrbill/rules.hpp"
#include "qrbill/slip.hpp"

namespace qrbill {

namespace {

platform::TemplateData Lines(const std::vector<std::string>& lines) {
  platform::TemplateData list(platform::TemplateData::type::list);
  for (const auto& line : lines) list.push_back(platform::TemplateData(line));
  return list;
}

// The receipt's lines: 8 points, each address line on one line, shortened
// when it does not fit.
platform::TemplateData ReceiptLines(const Party& party) {
  std::vector<std::string> lines = AddressLines(party);
  for (auto& line : lines) line = Shorten(line, kReceiptValueSize, kReceiptColumnWidth);
  return Lines(lines);
}

// The payment part's lines at the value size, wrapped when even the smallest
// size leaves a line too long.
platform::TemplateData PaymentPartLines(const std::vector<std::string>& lines, double size) {
  std::vector<std::string> wrapped;
  for (const auto& line : lines) {
    for (auto& part : Wrap(line, size, kInformationColumnWidth)) wrapped.push_back(std::move(part));
  }
  return Lines(wrapped);
}

// A block of lines that a section renders once: {{#Debtor}}...{{#Lines}}.
platform::TemplateData Block(const platform::TemplateData& lines) {
  platform::TemplateData block;
  block.set("Lines", lines);
  return block;
}

}  // namespace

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
  const std::string iban = GroupIBAN(Creditor.IBAN);
  const std::vector<std::string> creditor = AddressLines(Creditor);
  const std::vector<std::string> debtor = AddressLines(Debtor);
  const std::vector<std::string> message =
      AdditionalInfo.empty() ? std::vector<std::string>{} : std::vector{AdditionalInfo};

  platform::TemplateData receipt;
  receipt.set("IBAN", iban);
  receipt.set("Creditor", ReceiptLines(Creditor));
  receipt.set("Reference", Reference);
  if (!noDebtor()) receipt.set("Debtor", Block(ReceiptLines(Debtor)));

  // One value size for the whole information column, chosen before the
  // converter lays it out: the same text always prints the same way.
  std::vector<std::string> all = {iban, Reference};
  all.insert(all.end(), creditor.begin(), creditor.end());
  all.insert(all.end(), debtor.begin(), debtor.end());
  all.insert(all.end(), message.begin(), message.end());
  const double size = ValueSize(all, kInformationColumnWidth);
  platform::TemplateData paymentPart;
  if (size != kLargestValueSize) paymentPart.set("ValueSize", fmt::format("{}pt", size));
  paymentPart.set("IBAN", iban);
  paymentPart.set("Creditor", PaymentPartLines(creditor, size));
  paymentPart.set("Reference", Reference);
  if (!message.empty()) paymentPart.set("AdditionalInfo", Block(PaymentPartLines(message, size)));
  if (!noDebtor()) paymentPart.set("Debtor", Block(PaymentPartLines(debtor, size)));

  platform::TemplateData data;
  data.set("Receipt", receipt);
  data.set("PaymentPart", paymentPart);
  data.set("Currency", Currency);
  data.set("Amount", GroupAmount(Amount));
  data.set("QR", *std::move(qr));
  data.set("Labels", LabelData(labels));
  data.set("Cross", std::string(chCross));
  data.set("Scissors", std::string(scissors));
  data.set("information", std::string(kPaymentDetails));
  return platform::RenderHTML("invoice", htmlTemplate, data);
}

}  // namespace qrbill
