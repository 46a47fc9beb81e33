#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "pkg/invoice/model/model.hpp"
#include "platform/error.hpp"
#include "platform/timepoint.hpp"

namespace invoice::report::qrbill {

// Where a reference's instant and random bytes come from; tests inject fixed ones.
struct ReferenceSource {
  platform::Clock clock = platform::Now;
  // Two bytes from the operating system's cryptographically secure source.
  std::function<std::array<std::uint8_t, 2>()> random;  // empty: the system source
};

// The data of the Swiss QR-bill payment part. Receiver = creditor (is paid),
// Payee = debtor (pays).
struct Invoice {
  std::string ReceiverIBAN;  // without white space, upper-cased
  bool IsQrIBAN = false;
  std::string ReceiverName;
  std::string ReceiverStreet;
  std::string ReceiverNumber;
  std::string ReceiverZIPCode;
  std::string ReceiverPlace;
  std::string ReceiverCountry;  // upper-cased
  std::string PayeeName;
  std::string PayeeStreet;
  std::string PayeeNumber;
  std::string PayeeZIPCode;
  std::string PayeePlace;
  std::string PayeeCountry;    // upper-cased
  std::string Reference;       // display form, with blanks
  std::string AdditionalInfo;  // the notification's message on a bill of 0.00
  std::string Amount;
  std::string Currency = "CHF";

  // True when name, street, postal code and place of the payee are all empty.
  bool noPayee() const;
  // The QR-bill payload: 31 lines; refused unless the record and the payload
  // pass the rules (CheckInvoice, CheckPayload).
  platform::Result<std::string> qrContent() const;
  // The QR code as "data:image/png;base64,...", 512 x 512 pixels.
  platform::Result<std::string> GetQR() const;
  // The payment part's style sheet (trusted CSS).
  std::string_view CSS() const;
  // The receipt and payment part as an HTML fragment (trusted HTML).
  platform::Result<std::string> HTML() const;
};

// Builds the record for an amount text ("1127.50"), the creditor and the
// optional debtor (nullptr, or all its fields empty, without one), with a
// fresh reference; an amount of 0.00 makes a notification. Fails when the
// amount, a party or the payload breaks the rules (rules.hpp).
platform::Result<Invoice> New(std::string amount, const model::Entity& receiver,
                              const model::Entity* payee, const ReferenceSource& source = {});

}  // namespace invoice::report::qrbill
