#pragma once

#include <string_view>

#include "platform/error.hpp"
#include "qrbill/labels.hpp"

namespace invoice {

// The languages of an invoice.
enum class Language { German, French, Italian, English };

// The texts of the invoice document in one language, the payment part's
// included. A language is one more table.
struct Labels {
  std::string_view Language;  // its code, the page's lang attribute: "de"
  std::string_view TitleOf;   // the page title before the date: "Rechnung vom"
  std::string_view Invoice;   // before the reference: "Rechnung:"
  std::string_view Date;      // "Datum:"
  std::string_view Period;    // before the service period: "Leistungszeitraum:"
  std::string_view Rate;      // before the hourly rate: "Stundensatz:"
  std::string_view BillTo;    // above the debtor: "Rechnung an:"
  std::string_view Issue;     // the table's columns
  std::string_view Title;
  std::string_view Effort;
  std::string_view Price;
  std::string_view Total;       // the sum without VAT: "Summe:"
  std::string_view NetTotal;    // the sum with VAT to follow: "Summe exkl. MWST:"
  std::string_view Vat;         // before the rate: "MWST"
  std::string_view Percent;     // after the rate: " %" (a no-break space first)
  std::string_view Colon;       // after the rate and its percent sign: ":"
  std::string_view GrossTotal;  // "Total inkl. MWST:"
  std::string_view Terms;       // before the payment terms: "Zahlungsbedingungen:"
  // The terms: "zahlbar innert" 30 "Tagen", "bis" 20.01.2027; "zahlbar sofort".
  std::string_view PayableWithin;
  std::string_view Day;
  std::string_view Days;
  std::string_view PayableBy;
  std::string_view PayableNow;
  std::string_view Details;      // the heading of the issue sections
  std::string_view Closed;       // before an issue's closing time: "Fertiggestellt:"
  std::string_view MailSubject;  // before the sender: "Rechnung von"
  qrbill::Labels Bill;
};

// The texts in German, French, Italian and English.
extern const Labels kGerman;
extern const Labels kFrench;
extern const Labels kItalian;
extern const Labels kEnglish;

// The table of a language.
const Labels& LabelsOf(Language language);

// The language of a code: "de", "fr", "it" or "en". Fails with "not one of
// de, fr, it or en: \"es\"".
platform::Result<Language> LanguageOf(std::string_view code);

}  // namespace invoice
