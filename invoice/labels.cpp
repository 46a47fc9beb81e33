/*
 * Holds the invoice texts as one constant table per language and maps between languages, tables
 * and codes. Each table carries its own code, and the lookup by code goes through the lookup by
 * language, so a code is spelled once as data. A new language needs an enumerator, a table with
 * its extern declaration, a case in the switch, and an entry in both the search list and the error
 * text.
 */
#include "invoice/labels.hpp"

#include <fmt/format.h>

#include <string>

#include "platform/quote.hpp"

namespace invoice {

// French puts a no-break space before a colon and a percent sign, German and
// Italian before a percent sign.
const Labels kGerman{
    .Language = "de",
    .TitleOf = "Rechnung vom",
    .Invoice = "Rechnung:",
    .Date = "Datum:",
    .Period = "Leistungszeitraum:",
    .Rate = "Stundensatz:",
    .BillTo = "Rechnung an:",
    .Issue = "FID",
    .Title = "Name",
    .Effort = "Aufwand",
    .Price = "Preis",
    .Total = "Summe:",
    .NetTotal = "Summe exkl. MWST:",
    .Vat = "MWST",
    .Percent = "\u00A0%",
    .Colon = ":",
    .GrossTotal = "Total inkl. MWST:",
    .Terms = "Zahlungsbedingungen:",
    .PayableWithin = "zahlbar innert",
    .Day = "Tag",
    .Days = "Tagen",
    .PayableBy = "bis",
    .PayableNow = "zahlbar sofort",
    .Details = "Details zu den Features",
    .Closed = "Fertiggestellt:",
    .MailSubject = "Rechnung von",
    .Bill = qrbill::kGerman,
};

const Labels kFrench{
    .Language = "fr",
    .TitleOf = "Facture du",
    .Invoice = "Facture\u00A0:",
    .Date = "Date\u00A0:",
    .Period = "Période de prestation\u00A0:",
    .Rate = "Tarif horaire\u00A0:",
    .BillTo = "Facturé à\u00A0:",
    .Issue = "Réf.",
    .Title = "Désignation",
    .Effort = "Heures",
    .Price = "Montant",
    .Total = "Total\u00A0:",
    .NetTotal = "Total hors TVA\u00A0:",
    .Vat = "TVA",
    .Percent = "\u00A0%",
    .Colon = "\u00A0:",
    .GrossTotal = "Total TVA incluse\u00A0:",
    .Terms = "Conditions de paiement\u00A0:",
    .PayableWithin = "payable dans un délai de",
    .Day = "jour",
    .Days = "jours",
    .PayableBy = "jusqu'au",
    .PayableNow = "payable immédiatement",
    .Details = "Détail des prestations",
    .Closed = "Terminé le\u00A0:",
    .MailSubject = "Facture de",
    .Bill = qrbill::kFrench,
};

// Designated initializers must follow the order of the fields in Labels; a field left out would
// compile and be an empty text.
const Labels kItalian{
    .Language = "it",
    .TitleOf = "Fattura del",
    .Invoice = "Fattura:",
    .Date = "Data:",
    .Period = "Periodo di prestazione:",
    .Rate = "Tariffa oraria:",
    .BillTo = "Fatturato a:",
    .Issue = "Rif.",
    .Title = "Descrizione",
    .Effort = "Ore",
    .Price = "Importo",
    .Total = "Totale:",
    .NetTotal = "Totale IVA esclusa:",
    .Vat = "IVA",
    .Percent = "\u00A0%",
    .Colon = ":",
    .GrossTotal = "Totale IVA inclusa:",
    .Terms = "Condizioni di pagamento:",
    .PayableWithin = "pagabile entro",
    .Day = "giorno",
    .Days = "giorni",
    .PayableBy = "al più tardi il",
    .PayableNow = "pagabile immediatamente",
    .Details = "Dettaglio delle prestazioni",
    .Closed = "Completato il:",
    .MailSubject = "Fattura da",
    .Bill = qrbill::kItalian,
};

// Percent has no leading space here, unlike in the other three tables, so code that prints a rate
// must not add or expect one.
const Labels kEnglish{
    .Language = "en",
    .TitleOf = "Invoice of",
    .Invoice = "Invoice:",
    .Date = "Date:",
    .Period = "Service period:",
    .Rate = "Hourly rate:",
    .BillTo = "Bill to:",
    .Issue = "Ref.",
    .Title = "Description",
    .Effort = "Hours",
    .Price = "Amount",
    .Total = "Total:",
    .NetTotal = "Total excl. VAT:",
    .Vat = "VAT",
    .Percent = "%",
    .Colon = ":",
    .GrossTotal = "Total incl. VAT:",
    .Terms = "Payment terms:",
    .PayableWithin = "payable within",
    .Day = "day",
    .Days = "days",
    .PayableBy = "by",
    .PayableNow = "payable immediately",
    .Details = "Details of the work",
    .Closed = "Completed:",
    .MailSubject = "Invoice from",
    .Bill = qrbill::kEnglish,
};

// The reference is to a table at namespace scope, so callers may keep it and the views in it while
// the program runs.
const Labels& LabelsOf(Language language) {
  switch (language) {
    case Language::French:
      return kFrench;
    case Language::Italian:
      return kItalian;
    case Language::English:
      return kEnglish;
    // German leaves the switch for the return below, which also gives a value outside the
    // enumeration a table. With no default label, compilers can warn about an enumerator that has
    // no case.
    case Language::German:
      break;
  }
  return kGerman;
}

// The comparison is exact, so "DE", "de-CH" and an empty code all fail. For "it" the loop passes
// the German and French tables and returns at the third.
platform::Result<Language> LanguageOf(std::string_view code) {
  for (const Language language :
       {Language::German, Language::French, Language::Italian, Language::English}) {
    if (LabelsOf(language).Language == code) return language;
  }
  return platform::fail(fmt::format("not one of de, fr, it or en: {}", platform::Quote(code)));
}

}  // namespace invoice
