/*
 * Writes an Entity as a JSON object and reads it back. The address keys come from one table,
 * kAddressFields, which serves both directions, while the entity's own keys are spelled in
 * WriteJSON and again in kEntityMembers, so a change to one needs the other. Reading goes from
 * ReadJSON through kEntityMembers, whose Address entry hands the nested object to ReadAddress.
 */
#include "pkg/invoice/model/model.hpp"

#include <array>

namespace invoice::model {

namespace {

// The address fields with their keys, in the order they are written.
struct AddressField {
  std::string_view key;
  std::string Address::*field;
};
constexpr std::array<AddressField, 5> kAddressFields{{
    {"street", &Address::Street},
    {"number", &Address::Number},
    {"zipCode", &Address::ZIPCode},
    {"place", &Address::Place},
    {"country", &Address::Country},
}};

using platform::JsonMember;
using platform::JsonValue;
using platform::ReadMember;

platform::Result<void> ReadAddress(JsonValue& value, Address& address, std::string_view what) {
  return platform::ForEachMember(
      value, what, [&](std::string_view key, JsonValue& v) -> platform::Result<void> {
        const AddressField* f = platform::MatchMember<AddressField>(kAddressFields, key);
        // A key outside the table is accepted and changes nothing in address.
        if (f == nullptr) return {};
        return platform::ReadText(v, address.*f->field, f->key);
      });
}

constexpr std::array<JsonMember<Entity>, 4> kEntityMembers{{
    {"name", ReadMember<&Entity::Name>},
    {"Address", [](JsonValue& value, Entity& entity,
                   std::string_view key) { return ReadAddress(value, entity.Address, key); }},
    {"contact", ReadMember<&Entity::Contact>},
    {"iban", ReadMember<&Entity::IBAN>},
}};

}  // namespace

void WriteJSON(platform::JsonWriter& out, const Entity& entity) {
  out.BeginObject();
  out.Key("name").String(entity.Name);
  out.Key("Address").BeginObject();
  for (const AddressField& f : kAddressFields) out.Key(f.key).String(entity.Address.*f.field);
  out.EndObject();
  out.Key("contact").String(entity.Contact);
  // The one key that may be absent: the other fields are written even when empty.
  if (!entity.IBAN.empty()) out.Key("iban").String(entity.IBAN);
  out.EndObject();
}

platform::Result<void> ReadJSON(JsonValue& value, Entity& entity, std::string_view what) {
  return platform::ReadObject(value, entity, kEntityMembers, what);
}

}  // namespace invoice::model
