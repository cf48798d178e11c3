/*
 * Opens the joysticks that SDL finds and turns their state into engine events by polling. Activate
 * builds the list, and PollJoystickStates then compares each stick with its last event, which
 * serves both as memory and as the event sent. Sticks plugged in later are not seen until Activate
 * runs again.
 */
#include "engine_ext/device/joysticks.h"

#include <algorithm>

namespace vantor {
namespace {

using JoystickState = irr::SEvent::SJoystickEvent;

// The engine's value for a hat that is not pressed. ReadState leaves the hat alone, so events keep
// it.
constexpr irr::u16 kHatCentred = 65535;

// Answers whether anything changed. SDL has already scaled and clamped the axes to 16 bits.
bool ReadState(SDL_Joystick* stick, JoystickState& state) {
  const JoystickState before = state;
  // Limits the loop to the event's fixed array; axes the stick lacks stay at 0.
  const int axes = std::min<int>(SDL_JoystickNumAxes(stick), JoystickState::NUMBER_OF_AXES);
  for (int axis = 0; axis < axes; ++axis) state.Axis[axis] = SDL_JoystickGetAxis(stick, axis);
  const int buttons = std::min<int>(SDL_JoystickNumButtons(stick), JoystickState::NUMBER_OF_BUTTONS);
  // Rebuilt from nothing so that released buttons drop out. Buttons 0 and 3 held give 1 + 8 = 9.
  state.ButtonStates = 0;
  for (int button = 0; button < buttons; ++button) {
    if (SDL_JoystickGetButton(stick, button)) state.ButtonStates |= 1u << button;
  }
  return state.ButtonStates != before.ButtonStates || !std::ranges::equal(state.Axis, before.Axis);
}

irr::SJoystickInfo Describe(SDL_Joystick* stick, irr::u8 number) {
  irr::SJoystickInfo info;
  info.Joystick = number;
  // SDL may have no name for a stick and return null; the name then stays empty.
  if (const char* name = SDL_JoystickName(stick)) info.Name = name;
  info.Buttons = SDL_JoystickNumButtons(stick);
  info.Axes = SDL_JoystickNumAxes(stick);
  info.PovHat = irr::SJoystickInfo::POV_HAT_UNKNOWN;
  return info;
}

}  // namespace

bool Joysticks::Activate(irr::core::array<irr::SJoystickInfo>& found) {
  // Closes the old sticks before the subsystem may be replaced below.
  active_joysticks_.clear();
  found.clear();
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (!subsystem_ || !subsystem_->started()) subsystem_.emplace(SDL_INIT_JOYSTICK);
  if (!subsystem_->started()) return false;
  // With joystick events off, SDL refreshes the sticks only on SDL_JoystickUpdate, hence the calls
  // here and in each poll.
  SDL_JoystickEventState(SDL_IGNORE);
  SDL_JoystickUpdate();
  for (int index = 0; index < SDL_NumJoysticks(); ++index) {
    SdlHandle<SDL_Joystick> handle(SDL_JoystickOpen(index));
    if (!handle) continue;
    // Counts opened sticks, not SDL's indices: if index 1 fails to open, index 2 becomes number 1,
    // matching its place in the list.
    const auto number = static_cast<irr::u8>(active_joysticks_.size());
    found.push_back(Describe(handle.get(), number));
    irr::SEvent event{};
    event.EventType = irr::EET_JOYSTICK_INPUT_EVENT;
    event.JoystickEvent = {.ButtonStates = 0, .Axis = {}, .POV = kHatCentred, .Joystick = number};
    active_joysticks_.push_back({std::move(handle), event});
  }
  return true;
}

std::vector<irr::SEvent> Joysticks::PollJoystickStates() {
  std::vector<irr::SEvent> changes;
  if (!active_joysticks_.empty()) SDL_JoystickUpdate();
  for (auto& [handle, last_event] : active_joysticks_) {
    // An unplugged stick loses its handle but keeps its entry, and sends no more events.
    if (!SDL_JoystickGetAttached(handle.get())) handle.reset();
    if (handle && ReadState(handle.get(), last_event.JoystickEvent)) changes.push_back(last_event);
  }
  return changes;
}

}  // namespace vantor
