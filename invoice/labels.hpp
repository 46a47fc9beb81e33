#pragma once

#include <string_view>

#include "platform/htmltemplate.hpp"
#include "qrbill/labels.hpp"

namespace invoice {

// The texts of the invoice document in one language, the payment part's
// included. A language is one more table.
struct Labels {
  std::string_view Language;  // the page's lang attribute: "de"
  std::string_view TitleOf;   // the page title before the date: "Rechnung vom"
  std::string_view Invoice;   // before the reference: "Rechnung:"
  std::string_view Date;      // "Datum:"
  std::string_view BillTo;    // above the debtor: "Rechnung an:"
  std::string_view Issue;     // the table's columns
  std::string_view Title;
  std::string_view Effort;
  std::string_view Price;
  std::string_view Total;    // "Summe:"
  std::string_view Details;  // the heading of the issue sections
  std::string_view Closed;   // before an issue's closing time: "Fertiggestellt:"
  qrbill::Labels Bill;
};

// The German texts.
extern const Labels kGerman;

// The labels as the document's template reads them: {{Labels.Total}}.
platform::TemplateData LabelData(const Labels& labels);

}  // namespace invoice
