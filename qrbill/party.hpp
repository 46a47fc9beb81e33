#pragma once

#include <string>

#include "platform/error.hpp"
#include "platform/jsonbind.hpp"
#include "platform/jsonwrite.hpp"

namespace qrbill {

// Postal address of a party.
struct Address {
  std::string Street;
  std::string Number;
  std::string ZIPCode;
  std::string Place;
  std::string Country;

  friend bool operator==(const Address&, const Address&) = default;
};

// One side of an invoice: the creditor, who is paid, or the debtor, who pays.
struct Party {
  std::string Name;
  qrbill::Address Address;
  std::string Contact;
  std::string IBAN;

  friend bool operator==(const Party&, const Party&) = default;
};

// Writes the party object: "name", "Address", "contact" and, when set, "iban".
void WriteJSON(platform::JsonWriter& out, const Party& entity);

// Reads a party object over the record (keys matched as the request file reads them).
platform::Result<void> ReadJSON(platform::JsonValue& value, Party& entity, std::string_view what);

}  // namespace qrbill
