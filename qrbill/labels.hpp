#pragma once

#include <string_view>

namespace qrbill {

// The texts of the receipt and the payment part in one language, as the
// style guide fixes them.
struct Labels {
  std::string_view Receipt;
  std::string_view PaymentPart;
  std::string_view Account;  // account and creditor: "Konto / Zahlbar an"
  std::string_view Reference;
  std::string_view AdditionalInformation;
  std::string_view PayableBy;  // the debtor
  // The debtor's heading on a bill without one, above a blank field:
  // "Zahlbar durch (Name/Adresse)".
  std::string_view PayableByNameAddress;
  std::string_view Currency;
  std::string_view Amount;
  std::string_view AcceptancePoint;  // the receipt's "Annahmestelle"
  // The unstructured message of a bill of 0.00, which only notifies; the
  // payload carries it too: "NICHT ZUR ZAHLUNG VERWENDEN".
  std::string_view NotificationMessage;
};

// The texts in German, French, Italian and English.
extern const Labels kGerman;
extern const Labels kFrench;
extern const Labels kItalian;
extern const Labels kEnglish;

}  // namespace qrbill
