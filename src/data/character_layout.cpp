/*
 * Builds the table that ties the lines before the portrait rows to the Character members they
 * fill, each entry made by a helper for its kind.
 */
#include "data/character_layout.h"

#include "console/services/messages.h"

namespace velk {
namespace {

constexpr CharacterLine Header() {
  return {CharacterLineKind::kHeader, N_("the header line"), nullptr, nullptr};
}
// The number pointer stays null, so kind must be checked before either member pointer is followed.
constexpr CharacterLine TextLine(const char* role, std::string Character::*member) {
  return {CharacterLineKind::kText, role, member, nullptr};
}
constexpr CharacterLine NumberLine(const char* role, float Character::*member) {
  return {CharacterLineKind::kNumber, role, nullptr, member};
}

}  // namespace

constinit const std::array<CharacterLine, kCharacterValueLines> kCharacterLines = {{
    Header(),
    TextLine(N_("the name"), &Character::name),
    NumberLine(N_("the hit points"), &Character::hitPoints),
    NumberLine(N_("extra value 1"), &Character::extra1),
    NumberLine(N_("extra value 2"), &Character::extra2),
    TextLine(N_("the first technique"), &Character::firstTechnique),
    TextLine(N_("the second technique"), &Character::secondTechnique),
    NumberLine(N_("the attack"), &Character::attack),
    NumberLine(N_("the defence"), &Character::defence),
    NumberLine(N_("extra value 3"), &Character::extra3),
    NumberLine(N_("the experience"), &Character::experience),
    NumberLine(N_("the level"), &Character::level),
}};

}  // namespace velk
