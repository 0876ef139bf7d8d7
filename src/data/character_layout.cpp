#include "data/character_layout.h"

namespace velk {
namespace {

constexpr CharacterLine Header() {
  return {CharacterLineKind::kHeader, "the header line", nullptr, nullptr};
}
constexpr CharacterLine TextLine(const char* role, std::string Character::*member) {
  return {CharacterLineKind::kText, role, member, nullptr};
}
constexpr CharacterLine NumberLine(const char* role, float Character::*member) {
  return {CharacterLineKind::kNumber, role, nullptr, member};
}

}  // namespace

constinit const std::array<CharacterLine, kCharacterValueLines> kCharacterLines = {{
    Header(),
    TextLine("the name", &Character::name),
    NumberLine("the hit points", &Character::hitPoints),
    NumberLine("extra value 1", &Character::extra1),
    NumberLine("extra value 2", &Character::extra2),
    TextLine("the first technique", &Character::firstTechnique),
    TextLine("the second technique", &Character::secondTechnique),
    NumberLine("the attack", &Character::attack),
    NumberLine("the defence", &Character::defence),
    NumberLine("extra value 3", &Character::extra3),
    NumberLine("the experience", &Character::experience),
    NumberLine("the level", &Character::level),
}};

}  // namespace velk
