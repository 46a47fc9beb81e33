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

const Labels& LabelsOf(Language language) {
  switch (language) {
    case Language::French:
      return kFrench;
    case Language::Italian:
      return kItalian;
    case Language::English:
      return kEnglish;
    case Language::German:
      break;
  }
  return kGerman;
}

platform::Result<Language> LanguageOf(std::string_view code) {
  for (const Language language :
       {Language::German, Language::French, Language::Italian, Language::English}) {
    if (LabelsOf(language).Language == code) return language;
  }
  return platform::fail(fmt::format("not one of de, fr, it or en: {}", platform::Quote(code)));
}

platform::TemplateData LabelData(const Labels& labels) {
  platform::TemplateData d;
  d.set("Language", std::string(labels.Language));
  d.set("TitleOf", std::string(labels.TitleOf));
  d.set("Invoice", std::string(labels.Invoice));
  d.set("Date", std::string(labels.Date));
  d.set("Period", std::string(labels.Period));
  d.set("Rate", std::string(labels.Rate));
  d.set("BillTo", std::string(labels.BillTo));
  d.set("Issue", std::string(labels.Issue));
  d.set("Title", std::string(labels.Title));
  d.set("Effort", std::string(labels.Effort));
  d.set("Price", std::string(labels.Price));
  d.set("Total", std::string(labels.Total));
  d.set("NetTotal", std::string(labels.NetTotal));
  d.set("GrossTotal", std::string(labels.GrossTotal));
  d.set("Terms", std::string(labels.Terms));
  d.set("Details", std::string(labels.Details));
  d.set("Closed", std::string(labels.Closed));
  return d;
}

}  // namespace invoice
