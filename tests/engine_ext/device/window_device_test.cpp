// The device under a window manager, driven by real X events.
#include "engine_ext/device/window_device.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <future>
#include <thread>

#include "engine_ext/device/key_translation.h"
#include "tests/support/window/virtual_display.h"

namespace vantor {
namespace {

using namespace irr;
using namespace std::chrono_literals;

// Runs a real window on a virtual display under a window manager. The fixture is the device's
// event receiver and records what arrives, while Until keeps the device running so that events are
// handled at all.
class Device : public testing::Test, public IEventReceiver {
 protected:
  void SetUp() override {
    // The command fails until a window manager answers. A window created earlier might never be
    // given the focus.
    ASSERT_TRUE(Eventually([] { return RunCommand({"wmctrl", "-m"}).has_value(); }));
    // The key tests count on this layout for their dead keys and AltGr characters.
    ASSERT_TRUE(RunCommand({"setxkbmap", "us", "-variant", "intl"}));
    SIrrlichtCreationParameters parameters;
    parameters.DriverType = video::EDT_OPENGL;
    parameters.WindowSize.set(400, 300);
    parameters.LoggingLevel = ELL_NONE;
    device = WindowDevice::Create(parameters);
    ASSERT_TRUE(device);
    device->setWindowCaption(L"Probe");
    device->setEventReceiver(this);
    box = device->getGUIEnvironment()->addEditBox(L"", {10, 10, 300, 40});
    device->getGUIEnvironment()->setFocus(box);
    // Keys sent by xdotool go to the focused window, so typing before this point would be lost.
    ASSERT_TRUE(Until([&] { return device->isWindowFocused(); }));
  }

  // Returning false lets the event travel on to the GUI. With true the edit box would get no
  // input.
  bool OnEvent(const SEvent& event) override {
    if (event.EventType == EET_MOUSE_INPUT_EVENT) mouse.push_back(event.MouseInput);
    if (event.EventType == EET_JOYSTICK_INPUT_EVENT) sticks.push_back(event.JoystickEvent);
    if (event.EventType == EET_GUI_EVENT && event.GUIEvent.EventType == gui::EGET_EDITBOX_CHANGED) ++changes;
    return false;
  }

  bool Until(const std::function<bool()>& condition) {
    // The comma runs the device once before each check and drops what run() returns, so a closed
    // window does not end the wait.
    return Eventually([&] { return device->run(), condition(); }, 20s);
  }
  // The device keeps running meanwhile, as it must to answer a request for its clipboard.
  std::string Run(const Command& command) {
    // The command runs on a thread of its own because xclip may be waiting for this very device to
    // hand over the clipboard. If the wait times out, get() still blocks until the command ends.
    auto output = std::async(std::launch::async, RunCommand, command);
    Until([&] { return output.wait_for(0s) == std::future_status::ready; });
    return output.get().value_or("failed");
  }
  bool Shows(std::wstring_view text) {
    return Until([&] { return box->getText() == text; });
  }
  bool Saw(EMOUSE_INPUT_EVENT kind, float wheel = 0) {
    // Searches all mouse events since the start of the test, so an earlier event of the same kind
    // and wheel value also counts.
    const auto matches = [&](const auto& input) { return input.Event == kind && input.Wheel == wheel; };
    return Until([&] { return std::ranges::any_of(mouse, matches); });
  }
  std::string Clipboard() { return Run({"xclip", "-o", "-selection", "clipboard"}); }
  void Offer(const std::string& text) {
    folder.Write("offer", text);
    // With -quiet xclip stays in the foreground and serves the text for as long as the process
    // lives. A new offer ends the previous owner first.
    owner.emplace(Command{"xclip", "-quiet", "-selection", "clipboard", folder.PathOf("offer")}, "/dev/null");
    // Waits until the text can be read back, as the new process needs a moment to take the
    // clipboard. A failed assertion here leaves only this helper, not the test that called it.
    ASSERT_TRUE(Until([&] { return Clipboard() == text; }));
  }

  // Declared first, so that the display is up before the window manager and the device connect to
  // it, and goes down after both.
  VirtualDisplay display;
  ChildProcess window_manager{{"openbox"}, "/dev/null"};
  TempFolder folder;
  std::optional<ChildProcess> owner;
  std::vector<SEvent::SMouseInput> mouse;
  std::vector<SEvent::SJoystickEvent> sticks;
  int changes = 0;
  EngineRef<IrrlichtDevice> device;
  // Belongs to the GUI environment and is valid only as long as the device.
  gui::IGUIEditBox* box = nullptr;
};

// What a key writes when no input method is on yet, as in the frame in which a box takes the focus.
TEST_F(Device, AKeyWritesWhatTheLayoutGivesWithItsModifiers) {
  const struct {
    SDL_Scancode place;
    // The symbol without its modifiers, so the character written has to be worked out from the
    // modifiers and the layout.
    SDL_Keycode symbol;
    Uint16 modifiers;
    wchar_t written;
  } cases[] = {
      {SDL_SCANCODE_1, '1', KMOD_NONE, L'1'},
      {SDL_SCANCODE_1, '1', KMOD_LSHIFT, L'!'},
      {SDL_SCANCODE_1, '1', KMOD_CAPS, L'1'},        // Caps Lock is no Shift for a digit
      {SDL_SCANCODE_SLASH, '/', KMOD_RSHIFT, L'?'},  // a key that the engine also knows by name
      {SDL_SCANCODE_COMMA, ',', KMOD_LSHIFT, L'<'},
      {SDL_SCANCODE_EQUALS, '=', KMOD_LSHIFT, L'+'},
      {SDL_SCANCODE_A, 'a', KMOD_LSHIFT, L'A'},
      {SDL_SCANCODE_A, 'a', KMOD_CAPS, L'A'},
      {SDL_SCANCODE_A, 'a', KMOD_CAPS | KMOD_LSHIFT, L'a'},
      {SDL_SCANCODE_Q, 'q', KMOD_MODE, L'\u00e4'},  // AltGr
  };
  for (const auto& c : cases) {
    const auto input = TranslateKeyEvent({c.place, c.symbol, c.modifiers, 0}, true).KeyInput;
    EXPECT_EQ(input.Char, c.written) << SDL_GetScancodeName(c.place) << " with modifiers " << c.modifiers;
  }
}

TEST_F(Device, TypesAnyScriptAndDeadKeys) {
  // U6F22 is 漢 and U1F600 is 😀. The dead circumflex joins the o to give ô, F5 and Insert write
  // nothing, and BackSpace takes the x away again. The delay gives the keyboard mapping time to
  // change for characters that the layout lacks.
  Run({"xdotool", "key", "--delay", "300", "eacute", "U6F22", "U1F600", "dead_circumflex", "o", "F5", "Insert", "minus",
       "x", "BackSpace", "A"});
  EXPECT_TRUE(Shows(L"é漢😀ô-A")) << testing::PrintToString(box->getText());
}

TEST_F(Device, TheKeyThatEndsACompositionComesAfterItsText) {
  // Puts events straight into SDL's queue, so the order in which an input method would send them
  // is fixed here.
  const auto push = [](SDL_Event event) { SDL_PeepEvents(&event, 1, SDL_ADDEVENT, 0, 0); };
  const auto& elements = device->getGUIEnvironment()->getRootGUIElement()->getChildren();
  push({.edit = {SDL_TEXTEDITING, 0, 0, "글", 0, 0}});
  device->run();
  // The unfinished text is shown by an element of its own, which is the root's last child while it
  // exists. The box stays empty until the text is final.
  EXPECT_STREQ((*elements.getLast())->getText(), L"글");
  EXPECT_STREQ(box->getText(), L"");
  // The space is queued before the composed text, and one run handles all three events. The box
  // must still end up with the syllable first.
  push({.key = {SDL_KEYDOWN, 0, 0, SDL_PRESSED, 0, 0, 0, {SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE, 0}}});
  push({.text = {SDL_TEXTINPUT, 0, 0, " "}});
  push({.text = {SDL_TEXTINPUT, 0, 0, "글"}});
  device->run();
  EXPECT_STREQ(box->getText(), L"글 ");
  EXPECT_EQ(*elements.getLast(), box);
}

TEST_F(Device, CopiesCutsAndPastesByControlAndBySuper) {
  for (const std::string modifier : {"ctrl+", "super+"}) {
    SCOPED_TRACE(modifier);
    box->setText(L"[]");
    // Each round counts its own changes. Pasting is one change whatever the length of the text,
    // and copying is none.
    changes = 0;
    Offer("é漢😀");
    Run({"xdotool", "key", "End", "Left", modifier + "v"});
    EXPECT_TRUE(Shows(L"[é漢😀]"));
    // After the paste the caret stands behind 😀, so two steps to the left select 漢😀.
    Run({"xdotool", "key", "shift+Left", "shift+Left", modifier + "c"});
    EXPECT_TRUE(Until([&] { return Clipboard() == "漢😀"; }));
    EXPECT_EQ(changes, 1);
    // Cutting leaves [é], and the paste at Home puts the two characters in front of it.
    Run({"xdotool", "key", modifier + "x", "Home", modifier + "v"});
    EXPECT_TRUE(Shows(L"漢😀[é]"));
  }
}

TEST_F(Device, PasteKeepsTheLimitAndPasswordsStayInTheirBox) {
  box->setText(L"abc");
  box->setMax(3);
  box->setPasswordBox(true);
  Offer("12345");
  // The selection is bc. A password box gives nothing to the clipboard, so 12345 survives the copy
  // and the cut. The paste then has room for two characters after the a.
  Run({"xdotool", "key", "End", "shift+Left", "shift+Left", "ctrl+c", "ctrl+x", "ctrl+v"});
  EXPECT_TRUE(Shows(L"a12"));
  EXPECT_EQ(Clipboard(), "12345");
}

TEST_F(Device, ReportsDoubleClicksTheWheelAndAReleaseOutside) {
  device->getCursorControl()->setPosition(0.5f, 0.5f);
  EXPECT_TRUE(Until([&] { return device->getCursorControl()->getPosition() == core::vector2di(200, 150); }));
  Run({"xdotool", "click", "--repeat", "2", "--delay", "20", "1", "click", "4", "click", "5"});
  EXPECT_TRUE(Saw(EMIE_LMOUSE_DOUBLE_CLICK));
  EXPECT_TRUE(Saw(EMIE_MOUSE_WHEEL, 5));
  EXPECT_TRUE(Saw(EMIE_MOUSE_WHEEL, -10));
  // The pointer moves to the corner of the screen, outside the window, before the button is let
  // go.
  Run({"xdotool", "mousedown", "3", "mousemove", "0", "0", "mouseup", "3"});
  EXPECT_TRUE(Saw(EMIE_RMOUSE_LEFT_UP));
}

TEST_F(Device, FollowsAResizeAndStopsWhenClosed) {
  device->setResizable(true);
  EXPECT_TRUE(Until([&] {
    // Asks again on each pass until the size has arrived. The -1 values leave the window where it
    // is.
    Run({"wmctrl", "-r", "Probe", "-e", "0,-1,-1,800,600"});
    return device->getVideoDriver()->getScreenSize() == core::dimension2du(800, 600);
  }));
  device->getCursorControl()->setPosition(600, 150);
  // 600 of 800 and 150 of 600. Measured against the old size of 400 x 300 it would be 1.5 and 0.5.
  EXPECT_TRUE(Until([&] { return device->getCursorControl()->getRelativePosition() == core::vector2df(0.75, 0.25); }));
  Run({"wmctrl", "-c", "Probe"});
  EXPECT_TRUE(Until([&] { return !device->run(); }));
}

TEST_F(Device, KeepsReadingAJoystickWhenAnotherIsUnplugged) {
  const SdlSubsystem joysticks(SDL_INIT_JOYSTICK);
  const int first = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 2, 0);
  const int second = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 8, 40, 0);
  const SdlHandle<SDL_Joystick> stick(SDL_JoystickOpen(second));
  core::array<SJoystickInfo> found;
  ASSERT_TRUE(device->activateJoysticks(found));
  EXPECT_EQ(found.getLast().Axes, 8u);
  // Detaching the first stick moves the second to a lower SDL index, so a device that read by
  // index would lose it.
  SDL_JoystickDetachVirtual(first);
  SDL_JoystickSetVirtualAxis(stick.get(), 5, -32768);
  SDL_JoystickSetVirtualButton(stick.get(), 31, 1);
  // The button states are 32 bits wide. Button 31 sets the top bit, and button 32 has no bit and
  // must not disturb the others.
  SDL_JoystickSetVirtualButton(stick.get(), 32, 1);
  device->run();
  device->run();
  ASSERT_EQ(sticks.size(), 1u);
  EXPECT_EQ(sticks[0].Joystick, found.getLast().Joystick);
  EXPECT_EQ(sticks[0].Axis[5], -32768);
  EXPECT_EQ(sticks[0].ButtonStates, 1u << 31);
}

// Opens a window, leaves a thread running, and then loses the display under them.
void LoseTheDisplay() {
  std::optional<VirtualDisplay> display(std::in_place);
  SIrrlichtCreationParameters parameters;
  parameters.DriverType = video::EDT_OPENGL;
  parameters.WindowSize.set(200, 150);
  parameters.LoggingLevel = ELL_NONE;
  const EngineRef<IrrlichtDevice> device = WindowDevice::Create(parameters);
  if (!device) std::exit(EXIT_SUCCESS);  // so that the test fails
  // Static, so that leaving the function does not destroy a running thread. An ordinary exit()
  // would destroy it and abort, which is not the exit code the test expects.
  static std::thread still_running([] { std::this_thread::sleep_for(1h); });
  display.reset();
  // The process has to end inside run(). If the loop is left, the function returns and the death
  // test fails.
  while (device->run()) {
  }
}

TEST(LostDisplay, EndsTheProgramAtOnceAsAFailureWhateverItsThreadsDo) {
  // This style starts the test program afresh for the child instead of only forking, so the child
  // does not depend on the state and threads of this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(LoseTheDisplay(), testing::ExitedWithCode(EXIT_FAILURE), "connection to the display was lost");
}

// What the settings' window size is held against.
TEST(Screen, LeavesTheRoomOfItsDisplayAndNoneWithoutOne) {
  const VirtualDisplay display(1400, 900);
  EXPECT_EQ(UsableScreenSize(), core::dimension2du(1400, 900));
  unsetenv("DISPLAY");
  EXPECT_EQ(UsableScreenSize(), std::nullopt);
  // The environment belongs to the whole process, so the missing variable would otherwise outlast
  // this check.
  display.Select();
}

TEST(Overlay, LiesUnderTheBoxOnlyWhenThereIsRoom) {
  // Half as wide as the box and one pixel below it: 230 + 1 = 231.
  EXPECT_EQ(OverlayFrame({100, 200, 300, 230}, 640), core::recti(100, 231, 200, 261));
  // Below the box it would end at 611 + 30 = 641, past the height of 640, so it lies at the right
  // end of the box's own line.
  EXPECT_EQ(OverlayFrame({100, 580, 301, 610}, 640), core::recti(200, 580, 300, 610));
}

TEST(Keys, KeepTheirWholeCharacterAndNeverPassForAnotherKey) {
  const auto expect = [](SDL_Scancode place, SDL_Keycode symbol, int key, wchar_t character) {
    const auto input = TranslateKeyEvent({place, symbol, KMOD_NONE, 0}, true).KeyInput;
    EXPECT_EQ(std::pair(int{input.Key}, input.Char), std::pair(key, character));
  };
  expect(SDL_SCANCODE_MINUS, '-', KEY_MINUS, L'-');
  // As a number the apostrophe is 39, which the engine reads as the right arrow, so the key stays
  // 0 and only the character is passed on.
  expect(SDL_SCANCODE_APOSTROPHE, '\'', 0, L'\'');
  // The key follows its place on the keyboard and the character follows the layout.
  expect(SDL_SCANCODE_V, L'м', KEY_KEY_V, L'м');
  expect(SDL_SCANCODE_F13, SDLK_F13, KEY_F13, 0);
}

}  // namespace
}  // namespace vantor
