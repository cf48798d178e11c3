// From SDL's keys to the engine's key events. The Super key counts as Control.
#pragma once

#include <SDL.h>
#include <irrlicht.h>

namespace vantor {

inline constexpr Uint16 kShortcutModifiers = KMOD_CTRL | KMOD_GUI;

// A press without modifiers.
irr::SEvent KeyPress(irr::EKEY_CODE key, wchar_t character = 0);

// A press that carries a character and names no key.
inline irr::SEvent CharacterPress(wchar_t character) { return KeyPress(irr::EKEY_CODE{}, character); }

// The character is the one that the keyboard layout gives for the key with its modifiers. Key and character are both 0
// for a key that means nothing to the engine, such as a dead key.
irr::SEvent TranslateKeyEvent(const SDL_Keysym& key, bool pressed);

inline bool IsPrintable(wchar_t character) { return character >= L' ' && character != SDLK_DELETE; }

}  // namespace vantor
