/*
 * Runs the application inside the test process, headless, and works its controls. Start writes the
 * settings, brings the application up and applies the command line. Each input helper then
 * delivers one event and calls Settle, which draws frames until no window is fading. Control
 * events go straight to the control's parent, while mouse events enter through the engine's
 * device.
 */
#include "tests/support/client/screen_test.h"

#include <algorithm>
#include <stdexcept>

#include "common/text.h"
#include "content/card_database.h"
#include "content/deck_store.h"
#include "shell/command_line.h"

namespace vantor {

using namespace irr::gui;

namespace {

IGUIElement* ChildOfType(const IGUIElement* parent, EGUI_ELEMENT_TYPE type) {
  if (!parent) return nullptr;
  for (IGUIElement* child : parent->getChildren()) {
    if (child->getType() == type) return child;
  }
  return nullptr;
}

}  // namespace

ScreenTest::~ScreenTest() { Quit(); }

// The card and deck stores outlive the application object, so they are emptied here too, or one
// test's cards would reach the next. The application goes first, while the stores still hold their
// contents.
void ScreenTest::Quit() {
  app.reset();
  deck_store = {};
  card_database = {};
}

void ScreenTest::Start(const std::string& settings, const std::vector<std::string>& arguments) {
  Quit();
  folder.Write("system.conf", settings);
  if (!app.emplace().StartUp({.headless = true})) throw std::runtime_error(folder.Read("error.log"));
  ApplyCommandLine(ParseCommandLine(arguments), *app);
  Settle();
}

// StepFrame runs before the check, so at least one frame is drawn even when nothing is fading. A
// false from StepFrame ends the wait.
void ScreenTest::Settle() {
  const auto is_fading = [this] {
    const auto lock = app->LockGui();
    return std::ranges::any_of(app->window_fades, &WindowFade::frames_left);
  };
  while (app->StepFrame() && is_fading()) continue;
}

void ScreenTest::Post(EGUI_EVENT_TYPE type, IGUIElement* caller) {
  {
    const auto lock = app->LockGui();
    // A hidden or disabled ancestor puts a control out of a player's reach as surely as its own
    // state does, so the whole chain is checked.
    for (const IGUIElement* element = caller; element; element = element->getParent()) {
      EXPECT_TRUE(element->isVisible() && element->isEnabled()) << "element " << caller->getID() << " is out of reach";
    }
    irr::SEvent event = {.EventType = irr::EET_GUI_EVENT};
    event.GUIEvent = {caller, nullptr, type};
    caller->getParent()->OnEvent(event);
  }
  Settle();
}

void ScreenTest::Click(IGUIElement* button) { Post(EGET_BUTTON_CLICKED, button); }

void ScreenTest::Choose(IGUIComboBox* combo, int index) {
  // In Irrlicht, setting the selection from code sends no event, so the one that a player's choice
  // would cause is posted afterwards.
  combo->setSelected(index);
  Post(EGET_COMBO_BOX_CHANGED, combo);
}

void ScreenTest::Choose(IGUIListBox* list, int index) {
  list->setSelected(index);
  Post(EGET_LISTBOX_CHANGED, list);
}

void ScreenTest::Mouse(irr::EMOUSE_INPUT_EVENT event, Point position, float wheel) {
  irr::SEvent input = {.EventType = irr::EET_MOUSE_INPUT_EVENT};
  input.MouseInput = {.X = position.X, .Y = position.Y, .Wheel = wheel, .Event = event};
  {
    const auto lock = app->LockGui();
    app->engine_device->postEventFromUser(input);
  }
  Settle();
}

void ScreenTest::ExpectMessage(SystemStringId text) { ExpectMessage(card_database.SystemString(text)); }

void ScreenTest::ExpectMessage(std::wstring_view text) {
  // This lock is still held when Click makes Post take it again, so LockGui must allow the same
  // thread in twice.
  const auto lock = app->LockGui();
  IGUIElement* modal = ChildOfType(app->gui_environment->getRootGUIElement(), EGUIET_MODAL_SCREEN);
  auto* box = static_cast<IGUIWindow*>(ChildOfType(modal, EGUIET_MESSAGE_BOX));
  ASSERT_TRUE(box) << "no message box for text " << WideToUtf8(text);
  // A wrong text fails the test but does not return, so the box is still closed and does not block
  // later steps.
  EXPECT_EQ(std::wstring_view(ChildOfType(box, EGUIET_STATIC_TEXT)->getText()), text);
  Click(box->getCloseButton());
}

}  // namespace vantor
