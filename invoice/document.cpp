#include "invoice/document.hpp"

#include <fmt/format.h>

#include "description/description.hpp"
#include "invoice/labels.hpp"
#include "invoice/templates.hpp"
#include "platform/htmltemplate.hpp"
#include "qrbill/html.hpp"

namespace invoice {

namespace {

using platform::TemplateData;

// A text moved into the data; the engine's constructor would copy it.
TemplateData Text(std::string s) {
  TemplateData d(TemplateData::type::string);
  // The string is no constant; the engine only offers it read-only.
  const_cast<std::string&>(d.string_value()) = std::move(s);
  return d;
}

// The rate with at least two decimals: "120.00", "87.125".
std::string Decimal(double value) {
  const std::string two = fmt::format("{:.2f}", value);
  const std::string shortest = fmt::format("{}", value);
  return shortest.size() > two.size() ? shortest : two;
}

// "zahlbar innert 30 Tagen, bis 20.01.2027"; "zahlbar sofort".
std::string PaymentTerms(const Report& report, const Labels& labels) {
  const int64_t days = *report.Terms.PaymentTermDays;
  if (days == 0) return std::string(labels.PayableNow);
  return fmt::format("{} {} {}, {} {}", labels.PayableWithin, days,
                     days == 1 ? labels.Day : labels.Days, labels.PayableBy,
                     fmtDate(*report.DueDate()));
}

}  // namespace

platform::Result<std::string> ToHTML(const Report& report) {
  const Labels& labels = report.Labels();
  auto bill = report.Bill.HTML(labels.Bill);
  if (!bill) return platform::wrap("template report: error calling HTML", bill.error());

  TemplateData data;
  data["Labels"] = LabelData(labels);
  data["Style"] = TemplateData(std::string(style));
  data["InvoiceCSS"] = TemplateData(std::string(report.Bill.CSS()));
  data["Date"] = TemplateData(fmtDate(report.Date));
  data["Reference"] = TemplateData(report.Bill.Reference);
  data["Period"] = TemplateData(
      fmt::format("{} – {}", fmtDate(report.Period.First), fmtDate(report.Period.Last)));
  data["Rate"] = TemplateData(Decimal(report.Rate) + " CHF");
  data["Creditor"] = qrbill::PartyData(report.Creditor);
  if (!report.Terms.VatNumber.empty()) data["VatNumber"] = TemplateData(report.Terms.VatNumber);
  if (report.Debtor != nullptr) data["Debtor"] = qrbill::PartyData(*report.Debtor);

  // Room for the whole document up front: growing it would copy it and touch
  // fresh pages each time. Pages reserved but never written cost nothing.
  size_t sizeHint = htmlTemplate.size() + style.size() + report.Bill.CSS().size() + bill->size();
  const auto rows = platform::ObjectList(data["Issues"], report.Issues.size());
  for (size_t n = 0; n < rows.size(); ++n) {
    const auto& i = report.Issues[n];
    auto& row = rows[n];
    row["Shorthand"] = TemplateData(i.Shorthand());
    row["Title"] = TemplateData(i.Title);
    row["Duration"] = TemplateData(fmtDuration(i.Duration));
    row["Price"] = TemplateData(report.applyRate(i.Duration));
    row["Closed"] = TemplateData(i.Closed ? fmtDateTime(*i.Closed) : std::string());
    std::string description = description::ToHTML(i.CleanBody(), 3);
    sizeHint += 2 * (description.size() + i.Title.size()) + 1024;
    row["Description"] = Text(std::move(description));
  }
  data["TotalDuration"] = TemplateData(fmtDuration(report.TotalDuration()));
  data["TotalPrice"] = TemplateData(report.TotalAmount());
  if (report.Terms.VatRate > 0) {
    TemplateData vat;
    vat.set("Label", fmt::format("{} {}{}{}", labels.Vat, RateText(report.Terms.VatRate),
                                 labels.Percent, labels.Colon));
    vat.set("Amount", report.VatAmount());
    vat.set("Gross", report.GrossAmount());
    data.set("Vat", vat);
  }
  if (report.Terms.PaymentTermDays) {
    data["PaymentTerms"] = TemplateData(PaymentTerms(report, labels));
  }
  data["QRBill"] = Text(std::move(*bill));

  return platform::RenderHTML("report", htmlTemplate, data, sizeHint);
}

size_t Document::size() const {
  size_t n = Head.size() + Tail.size();
  for (const std::string& section : Sections) n += section.size();
  return n;
}

std::vector<std::string> Document::Pieces() && {
  std::vector<std::string> pieces;
  pieces.reserve(Sections.size() + 2);
  pieces.push_back(std::move(Head));
  for (std::string& section : Sections) pieces.push_back(std::move(section));
  pieces.push_back(std::move(Tail));
  return pieces;
}

// Stand-in until the details are rendered apart: the whole document in Head.
void AppendSection(std::string&, const Issue&, const Labels&) {}

platform::Result<Document> ToDocument(const Report& report, std::vector<std::string>) {
  return Document{.Head = HB_TRY(ToHTML(report)), .Sections = {}, .Tail = {}};
}

}  // namespace invoice
