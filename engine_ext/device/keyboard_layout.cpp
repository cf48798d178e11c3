#include "engine_ext/device/keyboard_layout.h"

#include <SDL_syswm.h>
#include <X11/XKBlib.h>

namespace vantor {
namespace {

// The display of the window that has the keyboard, while that is an X11 window.
Display* KeyboardDisplay() {
  SDL_Window* const window = SDL_GetKeyboardFocus();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  return info.info.x11.display;
}

// SDL names a printable key by the character of its first level. X names Latin-1 characters by their code and every
// other one by its code above a base.
constexpr KeySym kUnicodeKeySymBase = 0x01000000;
constexpr KeySym kKeySymKindMask = 0xFF000000;
constexpr KeySym kLastLatin1 = 0xFF;
constexpr KeySym kFirstLatin1Letter = 0xA0;

KeySym KeySymOfCharacter(SDL_Keycode character) {
  const auto code = static_cast<KeySym>(character);
  return code <= kLastLatin1 ? code : kUnicodeKeySymBase | code;
}

// 0 for a key symbol that is no character, such as a dead key, and for the older symbols of other alphabets.
wchar_t CharacterOfKeySym(KeySym symbol) {
  const bool ascii = symbol >= L' ' && symbol < SDLK_DELETE;
  const bool latin1 = symbol >= kFirstLatin1Letter && symbol <= kLastLatin1;
  if (ascii || latin1) return static_cast<wchar_t>(symbol);
  if ((symbol & kKeySymKindMask) == kUnicodeKeySymBase) return static_cast<wchar_t>(symbol & ~kKeySymKindMask);
  return 0;
}

// The modifiers that choose a level of the key. AltGr is the third level's shift, which X keeps on Mod5.
unsigned int LevelModifiers(Uint16 modifiers) {
  unsigned int state = 0;
  if (modifiers & KMOD_SHIFT) state |= ShiftMask;
  if (modifiers & KMOD_CAPS) state |= LockMask;
  if (modifiers & KMOD_MODE) state |= Mod5Mask;
  return state;
}

}  // namespace

wchar_t LayoutCharacter(const SDL_Keysym& key) {
  Display* const display = KeyboardDisplay();
  if (!display) return 0;
  const KeyCode place = XKeysymToKeycode(display, KeySymOfCharacter(key.sym));
  XkbStateRec layout_state;
  if (place == 0 || XkbGetState(display, XkbUseCoreKbd, &layout_state) != Success) return 0;
  const unsigned int state = XkbBuildCoreState(LevelModifiers(key.mod), layout_state.group);
  unsigned int consumed = 0;
  KeySym symbol = NoSymbol;
  if (!XkbLookupKeySym(display, place, state, &consumed, &symbol)) return 0;
  return CharacterOfKeySym(symbol);
}

}  // namespace vantor
