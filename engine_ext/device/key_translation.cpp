/*
 * Looks an SDL key up in a table of named keys, and works out what the table lacks from the key's
 * character or its place on the keyboard. MeaningOf pairs an engine key code with a character, and
 * TranslateKeyEvent puts the pair into an event along with the modifiers. The keyboard layout has
 * the last word on a printable character; when it gives no answer, the character found so far
 * stands.
 */
#include "engine_ext/device/key_translation.h"

#include <cwctype>
#include <map>

#include "engine_ext/device/keyboard_layout.h"

namespace vantor {
namespace {

using namespace irr;

// A 0 in either field means none: an arrow has a key and no character, an apostrophe a character
// and no key.
struct KeyMeaning {
  int key = 0;
  wchar_t character = 0;
};
using KeyCodes = std::map<SDL_Keycode, KeyMeaning>;

KeyCodes FillKeyCodes() {
  KeyCodes codes = {
      {SDLK_LEFT, {KEY_LEFT}},
      {SDLK_RIGHT, {KEY_RIGHT}},
      {SDLK_DOWN, {KEY_DOWN}},
      {SDLK_UP, {KEY_UP}},
      {SDLK_HOME, {KEY_HOME}},
      {SDLK_END, {KEY_END}},
      {SDLK_PAGEUP, {KEY_PRIOR}},
      {SDLK_PAGEDOWN, {KEY_NEXT}},
      {SDLK_DELETE, {KEY_DELETE}},
      {SDLK_HELP, {KEY_HELP}},
      {SDLK_INSERT, {KEY_INSERT}},
      {SDLK_PRINTSCREEN, {KEY_SNAPSHOT}},
      {SDLK_SCROLLLOCK, {KEY_SCROLL}},
      {SDLK_PAUSE, {KEY_PAUSE}},
      {SDLK_SELECT, {KEY_SELECT}},
      {SDLK_EXECUTE, {KEY_EXECUT}},
      {SDLK_BACKSPACE, {KEY_BACK, L'\b'}},
      {SDLK_TAB, {KEY_TAB, L'\t'}},
      {SDLK_RETURN, {KEY_RETURN, L'\r'}},
      {SDLK_ESCAPE, {KEY_ESCAPE, SDLK_ESCAPE}},
      {SDLK_SPACE, {KEY_SPACE, L' '}},
      {SDLK_SLASH, {KEY_DIVIDE, L'/'}},
      {SDLK_COMMA, {KEY_COMMA, L','}},
      {SDLK_PERIOD, {KEY_PERIOD, L'.'}},
      {SDLK_MINUS, {KEY_MINUS, L'-'}},
      {SDLK_KP_0, {KEY_NUMPAD0, L'0'}},
      {SDLK_KP_PERIOD, {KEY_DECIMAL, L'.'}},
      {SDLK_KP_MULTIPLY, {KEY_MULTIPLY, L'*'}},
      {SDLK_KP_PLUS, {KEY_PLUS, L'+'}},
      {SDLK_KP_CLEAR, {KEY_OEM_CLEAR}},
      {SDLK_KP_DIVIDE, {KEY_DIVIDE, L'/'}},
      {SDLK_KP_ENTER, {KEY_RETURN, L'\r'}},
      {SDLK_KP_MINUS, {KEY_SUBTRACT, L'-'}},
  };
  // SDL's codes for F1 to F12 and for F13 to F20 are two separate runs with other keys between
  // them, so one loop cannot cover both.
  for (int i = 0; i <= SDLK_F12 - SDLK_F1; ++i) codes[SDLK_F1 + i] = {KEY_F1 + i};
  for (int i = 0; i <= SDLK_F20 - SDLK_F13; ++i) codes[SDLK_F13 + i] = {KEY_F13 + i};
  // SDL puts keypad 0 after 9, so it has its own entry above. With i = 4, keypad 5 gives
  // KEY_NUMPAD5 and '5'.
  for (int i = 0; i <= SDLK_KP_9 - SDLK_KP_1; ++i) codes[SDLK_KP_1 + i] = {KEY_NUMPAD1 + i, wchar_t(L'1' + i)};
  return codes;
}

int KeyOfCharacter(const SDL_Keysym& key) {
  // The codes of the signs below '0' are those of the engine's arrows and editing keys.
  if (key.sym >= '0' && key.sym < SDLK_DELETE) return SDL_toupper(key.sym);
  // In other alphabets a letter key goes by its place, so that the shortcuts still work.
  const bool letter_place = key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z;
  // A Cyrillic letter on the A key has a code above SDLK_DELETE and gives KEY_KEY_A by its
  // scancode. A 0 here still lets the character through.
  return key.sym > SDLK_DELETE && letter_place ? KEY_KEY_A + (key.scancode - SDL_SCANCODE_A) : 0;
}

// Without a layout to ask, as with no window, a letter still follows Shift and Caps Lock.
wchar_t CaseOfCharacter(const SDL_Keysym& key) {
  const bool capital = ((key.mod & KMOD_SHIFT) != 0) != ((key.mod & KMOD_CAPS) != 0);
  return capital ? static_cast<wchar_t>(std::towupper(key.sym)) : key.sym;
}

KeyMeaning MeaningOf(const SDL_Keysym& key) {
  static const KeyCodes key_codes = FillKeyCodes();
  // SDL sets this bit for keys without a character code, keypad keys among them, so those keep the
  // table's character whatever the layout says.
  const bool names_a_character = (key.sym & SDLK_SCANCODE_MASK) == 0;
  KeyMeaning meaning;
  if (const auto found = key_codes.find(key.sym); found != key_codes.end()) {
    meaning = found->second;
  } else if (names_a_character && IsPrintable(key.sym)) {
    meaning = {KeyOfCharacter(key), CaseOfCharacter(key)};
  } else {
    return {};
  }
  // Also a key that the engine knows by name, such as the comma, writes its shifted sign with Shift.
  if (names_a_character && IsPrintable(meaning.character)) {
    // On a US layout, Shift and comma comes here as ',' and leaves as '<', while the key stays
    // KEY_COMMA.
    if (const wchar_t from_layout = LayoutCharacter(key)) meaning.character = from_layout;
  }
  return meaning;
}

}  // namespace

SEvent KeyPress(EKEY_CODE key, wchar_t character) {
  SEvent event{};
  event.EventType = EET_KEY_INPUT_EVENT;
  event.KeyInput = {.Char = character, .Key = key, .PressedDown = true, .Shift = false, .Control = false};
  return event;
}

SEvent TranslateKeyEvent(const SDL_Keysym& key, bool pressed) {
  const KeyMeaning meaning = MeaningOf(key);
  SEvent event = KeyPress(static_cast<EKEY_CODE>(meaning.key), meaning.character);
  event.KeyInput.PressedDown = pressed;
  event.KeyInput.Shift = (key.mod & KMOD_SHIFT) != 0;
  event.KeyInput.Control = (key.mod & kShortcutModifiers) != 0;
  return event;
}

}  // namespace vantor
