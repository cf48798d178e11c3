// Turns the window's SDL events into the engine's.
#include <algorithm>
#include <utility>
#include <vector>

#include "common/text.h"
#include "engine_ext/device/key_translation.h"
#include "engine_ext/device/window_device.h"

namespace vantor {
namespace {

using namespace irr;

struct MouseButton {
  Uint8 sdl_button;
  u32 state;
  EMOUSE_INPUT_EVENT pressed, released, double_click, triple_click;
};

constexpr MouseButton kMouseButtons[] = {
    {SDL_BUTTON_LEFT, EMBSM_LEFT, EMIE_LMOUSE_PRESSED_DOWN, EMIE_LMOUSE_LEFT_UP, EMIE_LMOUSE_DOUBLE_CLICK,
     EMIE_LMOUSE_TRIPLE_CLICK},
    {SDL_BUTTON_RIGHT, EMBSM_RIGHT, EMIE_RMOUSE_PRESSED_DOWN, EMIE_RMOUSE_LEFT_UP, EMIE_RMOUSE_DOUBLE_CLICK,
     EMIE_RMOUSE_TRIPLE_CLICK},
    {SDL_BUTTON_MIDDLE, EMBSM_MIDDLE, EMIE_MMOUSE_PRESSED_DOWN, EMIE_MMOUSE_LEFT_UP, EMIE_MMOUSE_DOUBLE_CLICK,
     EMIE_MMOUSE_TRIPLE_CLICK},
};

float WheelAmount(float delta) {
  constexpr float kFineFactor = 10;
  constexpr float kCoarseFactor = 5;
  return delta * (delta < 1 ? kFineFactor : kCoarseFactor);
}

// Relies on Irrlicht declaring the left, right and middle release events next to each other, so
// one range check covers the three.
bool IsRelease(EMOUSE_INPUT_EVENT kind) { return kind >= EMIE_LMOUSE_LEFT_UP && kind <= EMIE_MMOUSE_LEFT_UP; }

// One pump for the whole batch, so that all its keys were read with the input method in the same state.
std::vector<SDL_Event> TakeWaitingEvents() {
  // SDL_PeepEvents only takes what is queued and never pumps, so without this call the loop would
  // miss whatever the window system has waiting.
  SDL_PumpEvents();
  std::vector<SDL_Event> events;
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) events.push_back(event);
  return events;
}

// True for a key press that SDL follows with a text event of its own. With Ctrl held, or for a key
// such as Return whose character is not printable, no such text is expected.
bool BringsItsOwnText(const SDL_Event& event) {
  if (event.type != SDL_KEYDOWN || (event.key.keysym.mod & KMOD_CTRL) != 0) return false;
  return IsPrintable(TranslateKeyEvent(event.key.keysym, true).KeyInput.Char);
}

// A key such as Space or Return ends a composition and then acts as usual, but SDL queues it ahead of the text that it
// committed. Left so, a chat line would be sent without its last syllable.
void PutCommittedTextFirst(std::vector<SDL_Event>& events) {
  // Texts moved forward land at `front`, which then advances, so several of them keep their order.
  // A text right behind a printable key press counts as that key's own and stays put. Thus Return,
  // "A" becomes "A", Return, while Space, " ", "A" becomes "A", Space, " ".
  auto front = events.begin();
  bool text_of_key = false;
  for (auto event = events.begin(); event != events.end(); ++event) {
    const bool committed = event->type == SDL_TEXTINPUT && !text_of_key;
    // Worked out before the rotation, which leaves a different event at this position.
    text_of_key = BringsItsOwnText(*event);
    if (committed) std::rotate(front++, event, event + 1);
  }
}

}  // namespace

// The focus is followed again after the loop because a dispatched event may have moved it. The
// reordering has to be decided before the first dispatch, since text and editing events change the
// composition as they are delivered.
void WindowDevice::DeliverWindowEvents() {
  overlay_->FollowFocus();
  std::vector<SDL_Event> events = TakeWaitingEvents();
  if (overlay_->composing()) PutCommittedTextFirst(events);
  for (const SDL_Event& event : events) Dispatch(event);
  overlay_->FollowFocus();
}

void WindowDevice::Dispatch(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: return PostKey(event.key.keysym, event.type == SDL_KEYDOWN);
    case SDL_TEXTINPUT: return InsertTextAsKeyEvents(event.text.text);
    case SDL_TEXTEDITING: return overlay_->SetComposition(Utf8ToWide(event.edit.text));
    // SDL passes ownership of an extended event's text to the receiver. The temporary handle lives
    // to the end of the statement, so the text is still there while it is converted.
    case SDL_TEXTEDITING_EXT: return overlay_->SetComposition(Utf8ToWide(SdlHandle<char>(event.editExt.text).get()));
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return PostMouseButton(event.button);
    case SDL_MOUSEMOTION: return PostMouseInput(EMIE_MOUSE_MOVED, {event.motion.x, event.motion.y});
    case SDL_MOUSEWHEEL:
      // A purely sideways scroll has no vertical part and posts nothing.
      if (event.wheel.preciseY == 0) return;
      return PostMouseInput(EMIE_MOUSE_WHEEL, cursor_->getPosition(), WheelAmount(event.wheel.preciseY));
    case SDL_WINDOWEVENT:
      // SDL sends this one for every change of size, including those the program makes itself,
      // unlike SDL_WINDOWEVENT_RESIZED.
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) ApplyWindowResize();
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) RequestClose();
      return;
    default: return;
  }
}

// Shift and Ctrl changes are posted ahead of the key, so a receiver already knows them when the
// key arrives. Modifiers and the shortcut flag are updated even for a key that translates to
// nothing and is then dropped.
void WindowDevice::PostKey(const SDL_Keysym& key, bool pressed) {
  modifiers_ = key.mod;
  PostModifierChange(KEY_SHIFT, (modifiers_ & KMOD_SHIFT) != 0, shift_down_);
  PostModifierChange(KEY_CONTROL, (modifiers_ & KMOD_CTRL) != 0, control_down_);
  const SEvent event = TranslateKeyEvent(key, pressed);
  const SEvent::SKeyInput& input = event.KeyInput;
  // InsertTextAsKeyEvents reads this to discard text that comes with a Ctrl combination. The next
  // key event without Ctrl clears it, as does any release.
  shortcut_pressed_ = pressed && input.Control;
  if (input.Key == 0 && input.Char == 0) return;
  // While the overlay is active, a printable press is held back because its character comes again
  // as SDL_TEXTINPUT; posting both would type it twice. The release is still posted.
  const bool arrives_as_text = pressed && overlay_->active() && !input.Control && IsPrintable(input.Char);
  if (!arrives_as_text) postEventFromUser(event);
}

void WindowDevice::PostModifierChange(EKEY_CODE key, bool down, bool& was_down) {
  // Stores the new state and stops if it equals the old one, so holding Shift through several
  // letters posts a single press and, later, a single release.
  if (std::exchange(was_down, down) == down) return;
  SEvent event = KeyPress(key, static_cast<wchar_t>(key));
  event.KeyInput.PressedDown = down;
  event.KeyInput.Shift = (modifiers_ & KMOD_SHIFT) != 0;
  event.KeyInput.Control = (modifiers_ & KMOD_CTRL) != 0;
  postEventFromUser(event);
}

void WindowDevice::InsertTextAsKeyEvents(const char* text) {
  // The composition is cleared before the characters are posted, so the finished text never stands
  // beside its own preview. This happens even when the text itself is then discarded.
  overlay_->SetComposition({});
  if (shortcut_pressed_) return;
  for (const wchar_t character : Utf8ToWide(text)) postEventFromUser(CharacterPress(character));
}

// The button state changes before the event is posted, so a press carries its own bit and a
// release carries none. A button outside the table posts nothing.
void WindowDevice::PostMouseButton(const SDL_MouseButtonEvent& button) {
  const core::vector2di position(button.x, button.y);
  for (const MouseButton& known : kMouseButtons) {
    if (known.sdl_button != button.button) continue;
    if (button.state == SDL_RELEASED) {
      mouse_button_states_ = 0;
      return PostMouseInput(known.released, position);
    }
    mouse_button_states_ |= known.state;
    PostMouseInput(known.pressed, position);
    // These come in addition to the press: a second quick click posts a press and then a double
    // click, while a fourth posts just the press.
    if (button.clicks == 2) PostMouseInput(known.double_click, position);
    if (button.clicks == 3) PostMouseInput(known.triple_click, position);
  }
}

void WindowDevice::PostMouseInput(EMOUSE_INPUT_EVENT kind, core::vector2di position, float wheel) {
  // Tracked before the check below, so the cursor's position stays current even for events that
  // are not passed on.
  cursor_->TrackMousePosition(position);
  // Above the window lies the title bar. A release counts even there, or a drag would stick.
  if (position.Y < 0 && !IsRelease(kind)) return;
  SEvent event{};
  event.EventType = EET_MOUSE_INPUT_EVENT;
  // SDL's mouse events carry no modifiers, so Shift and Control come from what PostKey stored.
  event.MouseInput = {.X = position.X,
                      .Y = position.Y,
                      .Wheel = wheel,
                      .Shift = (modifiers_ & KMOD_SHIFT) != 0,
                      .Control = (modifiers_ & KMOD_CTRL) != 0,
                      .ButtonStates = kind == EMIE_MOUSE_WHEEL ? 0 : mouse_button_states_,
                      .Event = kind};
  postEventFromUser(event);
}

}  // namespace vantor
