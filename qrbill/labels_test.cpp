/*
 * Compares every text of the four language tables with a second copy written out here, so that an
 * accidental edit to either shows up. It also checks that each language's notification message is
 * recognized by the rules and accepted as text for the payload.
 */
#include "qrbill/labels.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "qrbill/rules.hpp"

namespace qrbill {
namespace {

// The style guide's texts, as the tables must hold them.
struct Expected {
  const Labels* labels;
  // In the order of the fields in Labels. The array held below lists them in the same order, as
  // the two are compared by index.
  std::array<std::string_view, 11> texts;
};

TEST(Labels, TheStyleGuidesTextsInEachLanguage) {
  const Expected tables[] = {
      {&kGerman,
       {"Empfangsschein", "Zahlteil", "Konto / Zahlbar an", "Referenz", "Zusätzliche Informationen",
        "Zahlbar durch", "Zahlbar durch (Name/Adresse)", "Währung", "Betrag", "Annahmestelle",
        "NICHT ZUR ZAHLUNG VERWENDEN"}},
      {&kFrench,
       {"Récépissé", "Section paiement", "Compte / Payable à", "Référence",
        "Informations supplémentaires", "Payable par", "Payable par (nom/adresse)", "Monnaie",
        "Montant", "Point de dépôt", "NE PAS UTILISER POUR LE PAIEMENT"}},
      {&kItalian,
       {"Ricevuta", "Sezione pagamento", "Conto / Pagabile a", "Riferimento",
        "Informazioni supplementari", "Pagabile da", "Pagabile da (nome/indirizzo)", "Valuta",
        "Importo", "Punto di accettazione", "NON UTILIZZARE PER IL PAGAMENTO"}},
      {&kEnglish,
       {"Receipt", "Payment part", "Account / Payable to", "Reference", "Additional information",
        "Payable by", "Payable by (name/address)", "Currency", "Amount", "Acceptance point",
        "DO NOT USE FOR PAYMENT"}},
  };
  // A new language is checked only once it has an entry in tables.
  for (const auto& [labels, texts] : tables) {
    const Labels& l = *labels;
    const std::array<std::string_view, 11> held = {l.Receipt,
                                                   l.PaymentPart,
                                                   l.Account,
                                                   l.Reference,
                                                   l.AdditionalInformation,
                                                   l.PayableBy,
                                                   l.PayableByNameAddress,
                                                   l.Currency,
                                                   l.Amount,
                                                   l.AcceptancePoint,
                                                   l.NotificationMessage};
    // Names the language in a failure by its word for the receipt, since the index alone, such as
    // 3 for Reference, does not tell the table.
    SCOPED_TRACE(l.Receipt);
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(held[i], texts[i]) << "label " << i;
    // A notification in this language passes the rules, and the message may stand in a payload.
    EXPECT_TRUE(IsNotificationMessage(l.NotificationMessage));
    EXPECT_TRUE(CheckText(l.NotificationMessage, kMaxAdditionalInfoLength));
  }
  // The message must match as a whole and in its exact case: a shortened one, one in lower case
  // and an empty one are all refused.
  EXPECT_FALSE(IsNotificationMessage("NICHT ZUR ZAHLUNG"));
  EXPECT_FALSE(IsNotificationMessage("nicht zur zahlung verwenden"));
  EXPECT_FALSE(IsNotificationMessage(""));
}

}  // namespace
}  // namespace qrbill
