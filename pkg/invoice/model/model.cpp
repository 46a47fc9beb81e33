#include "pkg/invoice/model/model.hpp"

#include <array>

namespace invoice::model {

namespace {

constexpr std::array<std::string_view, 5> kAddressKeys = {"street", "number", "zipCode", "place",
                                                          "country"};
constexpr std::array<std::string_view, 4> kEntityKeys = {"name", "Address", "contact", "iban"};

// The address fields in the order of kAddressKeys.
constexpr std::array<std::string Address::*, 5> kAddressFields = {
    &Address::Street, &Address::Number, &Address::ZIPCode, &Address::Place, &Address::Country};

platform::Result<void> ReadAddress(const platform::Json& value, Address& address) {
  return platform::BindObject(
      value, kAddressKeys,
      [&](size_t i, const platform::Json& v) {
        return platform::ReadText(v, address.*kAddressFields[i], kAddressKeys[i]);
      },
      "Address");
}

}  // namespace

void WriteJSON(platform::JsonWriter& out, const Entity& entity) {
  out.BeginObject();
  out.Key("name").String(entity.Name);
  out.Key("Address").BeginObject();
  for (size_t i = 0; i < kAddressKeys.size(); ++i) {
    out.Key(kAddressKeys[i]).String(entity.Address.*kAddressFields[i]);
  }
  out.EndObject();
  out.Key("contact").String(entity.Contact);
  if (!entity.IBAN.empty()) out.Key("iban").String(entity.IBAN);
  out.EndObject();
}

platform::Result<void> ReadJSON(const platform::Json& value, Entity& entity,
                                std::string_view what) {
  return platform::BindObject(
      value, kEntityKeys,
      [&](size_t i, const platform::Json& v) -> platform::Result<void> {
        switch (i) {
          case 0:
            return platform::ReadText(v, entity.Name, "name");
          case 1:
            return ReadAddress(v, entity.Address);
          case 2:
            return platform::ReadText(v, entity.Contact, "contact");
          default:
            return platform::ReadText(v, entity.IBAN, "iban");
        }
      },
      what);
}

}  // namespace invoice::model
