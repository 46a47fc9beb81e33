#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/error.hpp"
#include "qrbill/billinformation.hpp"
#include "qrbill/labels.hpp"
#include "qrbill/party.hpp"
#include "qrbill/reference.hpp"
#include "qrbill/rules.hpp"

namespace qrbill {

// The data of the Swiss QR-bill payment part: the creditor, who is paid, and
// the debtor, who pays.
struct Bill {
  // Name and address of the creditor, the country upper-cased, and the
  // account without white space, upper-cased; no contact.
  Party Creditor;
  // Name and address of the debtor, the country upper-cased; all empty
  // without a debtor; no contact, no account.
  Party Debtor;
  bool IsQrIBAN = false;
  std::string Reference;        // display form, with blanks
  std::string AdditionalInfo;   // the notification's message on a bill of 0.00
  std::string BillInformation;  // the Swico S1 text after the trailer; empty without
  std::string Amount;
  std::string Currency = "CHF";

  // True when name, street, postal code and place of the debtor are all empty.
  bool noDebtor() const;
  // The QR-bill payload: 31 lines, the last ("EPD") without a line end, or
  // with bill information a 32nd after it; refused unless the record and the
  // payload pass the rules (CheckBill, CheckPayload).
  platform::Result<std::string> qrContent() const;
  // The QR code as "data:image/png;base64,...", without a quiet zone, each
  // module a square of whole pixels, at least 256 pixels wide.
  platform::Result<std::string> GetQR() const;
  // The payment part's style sheet (trusted CSS).
  std::string_view CSS() const;
  // The receipt and payment part as an HTML fragment (trusted HTML), with
  // the labels of one language.
  platform::Result<std::string> HTML(const Labels& labels = kGerman) const;
};

// What a bill carries besides its amount and its parties.
struct Options {
  // The message of a notification, in the bill's language: one of the label
  // tables' NotificationMessage.
  std::string_view NotificationMessage = kGerman.NotificationMessage;
  // Bill information for the payload; New sets its invoice number to the
  // bill's reference.
  std::optional<qrbill::BillInformation> BillInformation = {};
};

// Builds the record for an amount text ("1127.50"), the creditor and the
// optional debtor (nullptr, or all its fields empty, without one), with a
// fresh reference; an amount of 0.00 makes a notification. Fails when the
// amount, a party, the message with the bill information or the payload
// breaks the rules (rules.hpp).
platform::Result<Bill> New(std::string amount, const Party& creditor, const Party* debtor,
                           const ReferenceSource& source = {}, const Options& options = {});

}  // namespace qrbill
