/*
 * Defines one constant table of the payment part's texts for each language. The fields are views
 * of string literals, which live as long as the program, so copies of a table stay valid. The
 * initializers must follow the order of the fields in Labels, and a field left out would silently
 * be an empty text.
 */
#include "qrbill/labels.hpp"

namespace qrbill {

// The header's extern declarations give these constants external linkage; without them a const at
// namespace scope would be local to its file.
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
    .NotificationMessage = "NICHT ZUR ZAHLUNG VERWENDEN",
};

// Any change to a text must be repeated in labels_test.cpp, which compares each one exactly.
const Labels kFrench{
    .Receipt = "Récépissé",
    .PaymentPart = "Section paiement",
    .Account = "Compte / Payable à",
    .Reference = "Référence",
    .AdditionalInformation = "Informations supplémentaires",
    .PayableBy = "Payable par",
    .PayableByNameAddress = "Payable par (nom/adresse)",
    .Currency = "Monnaie",
    .Amount = "Montant",
    .AcceptancePoint = "Point de dépôt",
    .NotificationMessage = "NE PAS UTILISER POUR LE PAIEMENT",
};

const Labels kItalian{
    .Receipt = "Ricevuta",
    .PaymentPart = "Sezione pagamento",
    .Account = "Conto / Pagabile a",
    .Reference = "Riferimento",
    .AdditionalInformation = "Informazioni supplementari",
    .PayableBy = "Pagabile da",
    .PayableByNameAddress = "Pagabile da (nome/indirizzo)",
    .Currency = "Valuta",
    .Amount = "Importo",
    .AcceptancePoint = "Punto di accettazione",
    .NotificationMessage = "NON UTILIZZARE PER IL PAGAMENTO",
};

const Labels kEnglish{
    .Receipt = "Receipt",
    .PaymentPart = "Payment part",
    .Account = "Account / Payable to",
    .Reference = "Reference",
    .AdditionalInformation = "Additional information",
    .PayableBy = "Payable by",
    .PayableByNameAddress = "Payable by (name/address)",
    .Currency = "Currency",
    .Amount = "Amount",
    .AcceptancePoint = "Acceptance point",
    .NotificationMessage = "DO NOT USE FOR PAYMENT",
};

}  // namespace qrbill
