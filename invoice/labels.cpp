#include "invoice/labels.hpp"

#include <string>

namespace invoice {

const Labels kGerman{
    .Language = "de",
    .TitleOf = "Rechnung vom",
    .Invoice = "Rechnung:",
    .Date = "Datum:",
    .BillTo = "Rechnung an:",
    .Issue = "FID",
    .Title = "Name",
    .Effort = "Aufwand",
    .Price = "Preis",
    .Total = "Summe:",
    .Details = "Details zu den Features",
    .Closed = "Fertiggestellt:",
    .Bill = qrbill::kGerman,
};

platform::TemplateData LabelData(const Labels& labels) {
  platform::TemplateData d;
  d.set("Language", std::string(labels.Language));
  d.set("TitleOf", std::string(labels.TitleOf));
  d.set("Invoice", std::string(labels.Invoice));
  d.set("Date", std::string(labels.Date));
  d.set("BillTo", std::string(labels.BillTo));
  d.set("Issue", std::string(labels.Issue));
  d.set("Title", std::string(labels.Title));
  d.set("Effort", std::string(labels.Effort));
  d.set("Price", std::string(labels.Price));
  d.set("Total", std::string(labels.Total));
  d.set("Details", std::string(labels.Details));
  d.set("Closed", std::string(labels.Closed));
  return d;
}

}  // namespace invoice
