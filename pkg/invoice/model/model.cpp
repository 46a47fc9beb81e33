#include "pkg/invoice/model/model.hpp"

#include <array>

namespace invoice::model {

namespace {

constexpr std::array<std::string_view, 5> kAddressKeys = {"street", "number", "zipCode", "place",
                                                          "country"};
constexpr std::array<std::string_view, 4> kEntityKeys = {"name", "Address", "contact", "iban"};

std::string* AddressField(Address& a, size_t i) {
  std::array<std::string*, 5> fields = {&a.Street, &a.Number, &a.ZIPCode, &a.Place, &a.Country};
  return fields[i];
}

platform::Result<void> ReadAddress(const platform::Json& value, Address& address) {
  return platform::BindObject(
      value, kAddressKeys,
      [&](size_t i, const platform::Json& v) {
        return platform::ReadText(v, *AddressField(address, i), kAddressKeys[i]);
      },
      "Address");
}

}  // namespace

void WriteJSON(platform::JsonWriter& out, const Entity& entity) {
  out.BeginObject();
  out.Key("name").String(entity.Name);
  out.Key("Address").BeginObject();
  Address copy = entity.Address;
  for (size_t i = 0; i < kAddressKeys.size(); ++i) {
    out.Key(kAddressKeys[i]).String(*AddressField(copy, i));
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
