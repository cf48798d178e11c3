/*
 * Turns a monster record's type bits and numbers into short display strings.
 */
#include "shell/card_texts.h"

#include "core/constants/cards.h"

namespace vantor {
namespace {

// Any negative number counts as unknown: -2 gives "?", while 0 stays "0".
std::wstring ValueText(int32_t value) { return value < 0 ? L"?" : std::to_wstring(value); }

}  // namespace

std::wstring LevelText(const CardRecord& monster) {
  const wchar_t* prefix = monster.type & CTYPE_LINK ? L"LINK-" : monster.type & CTYPE_XYZ ? L"☆" : L"★";
  return prefix + std::to_wstring(monster.level);
}

std::wstring AttackDefenseText(const CardRecord& monster) {
  return ValueText(monster.attack) + L"/" + (monster.type & CTYPE_LINK ? L"-" : ValueText(monster.defense));
}

}  // namespace vantor
