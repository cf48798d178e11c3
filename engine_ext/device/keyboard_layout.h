// Asks the keyboard layout of the X display what a key writes. X's own names stay in the source file, since some of
// them are macros that clash with the engine's.
#pragma once

#include <SDL.h>

namespace vantor {

// What the layout writes for the key with its modifiers, such as "!" for Shift and 1. 0 when that is not known: no X11
// window has the keyboard, the layout lacks the key, or the key writes no character, as a dead key.
wchar_t LayoutCharacter(const SDL_Keysym& key);

}  // namespace vantor
