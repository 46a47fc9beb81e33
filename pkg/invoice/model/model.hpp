#pragma once

#include <string>

namespace invoice::model {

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
struct Entity {
  std::string Name;
  model::Address Address;
  std::string Contact;
  std::string IBAN;

  friend bool operator==(const Entity&, const Entity&) = default;
};

}  // namespace invoice::model
