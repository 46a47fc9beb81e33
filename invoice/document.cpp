#include "invoice/document.hpp"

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

}  // namespace

platform::Result<std::string> ToHTML(const Report& report) {
  const Labels& labels = kGerman;
  auto bill = report.Bill.HTML(labels.Bill);
  if (!bill) return platform::wrap("template report: error calling HTML", bill.error());

  TemplateData data;
  data["Labels"] = LabelData(labels);
  data["Style"] = TemplateData(std::string(style));
  data["InvoiceCSS"] = TemplateData(std::string(report.Bill.CSS()));
  data["Date"] = TemplateData(fmtDate(report.Date));
  data["Reference"] = TemplateData(report.Bill.Reference);
  data["Creditor"] = qrbill::PartyData(report.Creditor);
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
  data["QRBill"] = Text(std::move(*bill));

  return platform::RenderHTML("report", htmlTemplate, data, sizeHint);
}

}  // namespace invoice
