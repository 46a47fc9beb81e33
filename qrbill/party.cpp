/*
 * Writes a party as JSON and reads it back, with tables that tie each key to its field. The
 * address table serves both directions, so a field added there is written and read alike; the
 * other members are listed separately in kEntityMembers and WriteJSON and must be kept in step by
 * hand.
 */
#include "qrbill/party.hpp"

#include <array>

namespace qrbill {

namespace {

// The address fields with their keys, in the order they are written.
struct AddressField {
  std::string_view key;
  // A pointer to a member, which lets one loop or lookup reach the field in whichever Address it
  // is applied to.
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
        // An unknown key in an address is skipped, not reported as an error.
        if (f == nullptr) return {};
        return platform::ReadText(v, address.*f->field, f->key);
      });
}

constexpr std::array<JsonMember<Party>, 4> kEntityMembers{{
    {"name", ReadMember<&Party::Name>},
    {"Address", [](JsonValue& value, Party& entity,
                   std::string_view key) { return ReadAddress(value, entity.Address, key); }},
    {"contact", ReadMember<&Party::Contact>},
    {"iban", ReadMember<&Party::IBAN>},
}};

}  // namespace

void WriteJSON(platform::JsonWriter& out, const Party& entity) {
  out.BeginObject();
  out.Key("name").String(entity.Name);
  out.Key("Address").BeginObject();
  for (const AddressField& f : kAddressFields) out.Key(f.key).String(entity.Address.*f.field);
  out.EndObject();
  out.Key("contact").String(entity.Contact);
  // A party without an IBAN gets no such key, whereas the other fields are written even when
  // empty.
  if (!entity.IBAN.empty()) out.Key("iban").String(entity.IBAN);
  out.EndObject();
}

platform::Result<void> ReadJSON(JsonValue& value, Party& entity, std::string_view what) {
  return platform::ReadObject(value, entity, kEntityMembers, what);
}

}  // namespace qrbill
