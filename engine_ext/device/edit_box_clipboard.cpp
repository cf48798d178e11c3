/*
 * Gives an edit box copy, cut and paste of wide text by working it from outside with key events.
 * ApplyClipboardShortcut splits the text around the selection, changes the parts, and has Fill
 * write them back with caret and selection in place. The user event receiver is detached
 * meanwhile, so the program hears of the outcome through a single report at the end.
 */
#include "engine_ext/device/edit_box_clipboard.h"

#include <algorithm>
#include <string>

#include "engine_ext/device/key_translation.h"
#include "engine_ext/device/os_operator.h"

namespace vantor {
namespace {

using irr::gui::IGUIEditBox;

struct SplitText {
  std::wstring before;
  std::wstring selected;
  std::wstring after;
};

// The box has no getter for its selection, but a typed character replaces it and so shows where it was.
// This spoils the box's text: Fill puts it back.
SplitText SplitAtSelection(IGUIEditBox& box) {
  const std::wstring text = box.getText();
  wchar_t sentinel = L'!';
  while (text.find(sentinel) != text.npos) ++sentinel;
  const irr::u32 limit = box.getMax();
  // Lifts the limit, or a full box would refuse the sentinel. The probed text is read before the
  // limit returns, since setMax cuts a text that is too long.
  box.setMax(0);
  box.OnEvent(CharacterPress(sentinel));
  const std::wstring probed = box.getText();
  box.setMax(limit);
  const size_t begin = probed.find(sentinel);
  // The box did not take the character, so the whole text counts as standing before the caret.
  if (begin == probed.npos) return {text, {}, {}};
  // For "hello" with "ell" selected, probed is "h!o": begin is 1 and the selected length 5 + 1 - 3
  // = 3. With nothing selected, probed is one longer than text and the length is 0.
  return {text.substr(0, begin), text.substr(begin, text.size() + 1 - probed.size()), probed.substr(begin + 1)};
}

void Fill(IGUIEditBox& box, const SplitText& text) {
  box.setText((text.before + text.selected + text.after).c_str());
  irr::SEvent to_end = KeyPress(irr::KEY_END);
  // Control makes End go to the end of the whole text, not just of the line, so the steps back
  // start from a known place.
  to_end.KeyInput.Control = true;
  box.OnEvent(to_end);
  // For "h", "ell", "o" this goes 4 left, from 5 to 1; the 3 shifted steps right then select
  // "ell".
  for (size_t i = 0; i < text.selected.size() + text.after.size(); ++i) box.OnEvent(KeyPress(irr::KEY_LEFT));
  irr::SEvent extend = KeyPress(irr::KEY_RIGHT);
  extend.KeyInput.Shift = true;
  for (size_t i = 0; i < text.selected.size(); ++i) box.OnEvent(extend);
}

void Paste(SplitText& text, size_t limit) {
  const auto pasted = ReadWideTextFromPasteboard();
  if (!pasted) return;
  const size_t kept = text.before.size() + text.after.size();
  // With a limit of 10 and 7 characters kept, 3 are pasted. The min keeps the unsigned subtraction
  // from wrapping when more is kept than the limit allows.
  text.before += pasted->substr(0, limit == 0 ? pasted->size() : limit - std::min(limit, kept));
  text.selected.clear();
}

void ReportChange(IGUIEditBox& box) {
  irr::SEvent event{};
  event.EventType = irr::EET_GUI_EVENT;
  event.GUIEvent = {.Caller = &box, .Element = nullptr, .EventType = irr::gui::EGET_EDITBOX_CHANGED};
  if (box.getParent()) box.getParent()->OnEvent(event);
}

}  // namespace

IGUIEditBox* FocusedEditBox(irr::gui::IGUIEnvironment& environment) {
  irr::gui::IGUIElement* focus = environment.getFocus();
  return focus && focus->getType() == irr::gui::EGUIET_EDIT_BOX ? static_cast<IGUIEditBox*>(focus) : nullptr;
}

bool IsClipboardShortcut(const irr::SEvent& event) {
  // The event's data is a union, so KeyInput may be read only once the type is known.
  if (event.EventType != irr::EET_KEY_INPUT_EVENT || !event.KeyInput.PressedDown) return false;
  const irr::EKEY_CODE key = event.KeyInput.Key;
  return event.KeyInput.Control && (key == irr::KEY_KEY_C || key == irr::KEY_KEY_X || key == irr::KEY_KEY_V);
}

void ApplyClipboardShortcut(irr::IrrlichtDevice& device, IGUIEditBox& box, irr::EKEY_CODE key) {
  // A password box accepts a paste but never gives its text away.
  if (!box.isEnabled() || (box.isPasswordBox() && key != irr::KEY_KEY_V)) return;
  const std::wstring original = box.getText();
  // The program must not hear of the sentinel.
  device.getGUIEnvironment()->setUserEventReceiver(nullptr);
  SplitText text = SplitAtSelection(box);
  if (key == irr::KEY_KEY_V) {
    Paste(text, box.getMax());
  } else {
    CopyWideTextToPasteboard(text.selected);
    if (key == irr::KEY_KEY_X) text.selected.clear();
  }
  Fill(box, text);
  // Must come before the report, which would otherwise not reach the program.
  device.getGUIEnvironment()->setUserEventReceiver(device.getEventReceiver());
  if (original != box.getText()) ReportChange(box);
}

}  // namespace vantor
