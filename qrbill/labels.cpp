#include "qrbill/labels.hpp"

#include <string>

namespace qrbill {

const Labels kGerman{
    .Receipt = "Empfangsschein",
    .PaymentPart = "Zahlteil",
    .Account = "Konto / Zahlbar an",
    .Reference = "Referenz",
    .AdditionalInformation = "Zusätzliche Informationen",
    .PayableBy = "Zahlbar durch",
    .PayableByNameAddress = "Zahlbar durch (Name/Adresse)",
    .Currency = "Währung",
    .Amount = "Betrag",
    .AcceptancePoint = "Annahmestelle",
};

platform::TemplateData LabelData(const Labels& labels) {
  platform::TemplateData d;
  d.set("Receipt", std::string(labels.Receipt));
  d.set("PaymentPart", std::string(labels.PaymentPart));
  d.set("Account", std::string(labels.Account));
  d.set("Reference", std::string(labels.Reference));
  d.set("AdditionalInformation", std::string(labels.AdditionalInformation));
  d.set("PayableBy", std::string(labels.PayableBy));
  d.set("PayableByNameAddress", std::string(labels.PayableByNameAddress));
  d.set("Currency", std::string(labels.Currency));
  d.set("Amount", std::string(labels.Amount));
  d.set("AcceptancePoint", std::string(labels.AcceptancePoint));
  return d;
}

}  // namespace qrbill
