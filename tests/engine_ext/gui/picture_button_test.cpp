/*
 * Draws a picture button on a test screen and measures the pixels, then clicks it with made-up
 * mouse and key events. The fixture receives the device's events and counts the clicks that the
 * button reports. Ink gives the box around all that was drawn, so with the border off it shows
 * exactly where the picture lies.
 */
#include "engine_ext/gui/picture_button.h"

#include <gtest/gtest.h>

#include "engine_ext/gui/textured_quad.h"
#include "tests/support/window/test_screen.h"

namespace vantor {
namespace {

using irr::core::recti;

class PictureButton : public testing::Test, public TestScreen, public irr::IEventReceiver {
 protected:
  PictureButton() {
    button->setDrawBorder(false);
    device->setEventReceiver(this);
  }
  // The device belongs to a base class and outlives this part of the object, so it must not keep a
  // pointer to it.
  ~PictureButton() override { device->setEventReceiver(nullptr); }

  // 40 x 60, red above and blue below.
  irr::video::ITexture* MakeCard() {
    const auto image = MakeImage(40, 60, kBlue);
    MakeImage(40, 30, kRed)->copyTo(image.get());
    return driver->addTexture("card", image.get());
  }
  Frame Draw() {
    return Render([this] { environment->drawAll(); });
  }
  void Mouse(irr::EMOUSE_INPUT_EVENT action, int x, int y) {
    irr::SEvent event{};
    event.EventType = irr::EET_MOUSE_INPUT_EVENT;
    event.MouseInput = {.X = x, .Y = y, .Event = action};
    device->postEventFromUser(event);
  }
  // The button spans 50 to 150, so a release at the default 100 is inside and one at 200 is
  // outside.
  void Click(int release_x = 100) {
    Mouse(irr::EMIE_LMOUSE_PRESSED_DOWN, 100, 100);
    Mouse(irr::EMIE_LMOUSE_LEFT_UP, release_x, 100);
  }
  void Key(irr::EKEY_CODE key, bool down) {
    irr::SEvent event{};
    event.EventType = irr::EET_KEY_INPUT_EVENT;
    event.KeyInput = {.Key = key, .PressedDown = down};
    device->postEventFromUser(event);
  }
  bool OnEvent(const irr::SEvent& event) override {
    clicks += event.EventType == irr::EET_GUI_EVENT && event.GUIEvent.EventType == irr::gui::EGET_BUTTON_CLICKED &&
              event.GUIEvent.Caller == button;
    return false;
  }

  // The base classes are built first, so the environment is ready here. The constructor's body
  // then finds the button in place.
  CGUIPictureButton* button =
      CGUIPictureButton::Create(environment, recti(50, 50, 150, 150), environment->getRootGUIElement(), 7);
  irr::video::ITexture* card = MakeCard();
  int clicks = 0;
};

TEST_F(PictureButton, CentresFitsAndTurnsItsPicture) {
  button->setImage(card);
  // 40 x 60 around the centre at 100, 100.
  EXPECT_EQ(Draw().Ink(), (Box{80, 70, 120, 130}));
  EXPECT_EQ(Draw().At(100, 80), kRed);

  button->FixImageExtent({20, 90});
  button->setImage(card);
  EXPECT_EQ(Draw().Ink(), (Box{90, 55, 110, 145}));

  button->SetTurnAngle(270);
  button->setPressed(true);
  // Turned, 20 x 90 becomes 90 x 20, from 55, 90 to 145, 110. Being pressed moves it one pixel
  // right and down. The red upper half now lies on the left.
  EXPECT_EQ(Draw().Ink(), (Box{56, 91, 146, 111}));
  EXPECT_EQ(Draw().At(70, 100), kRed);

  button->ToggleImageDrawing(false);
  EXPECT_EQ(Draw().Ink(), Box{});
  button->setDrawBorder(true);
  EXPECT_EQ(Draw().Ink(), (Box{50, 50, 150, 150}));
}

TEST_F(PictureButton, HoldsOnlyThePictureItShows) {
  const int references = card->getReferenceCount();
  button->setImage(card);
  button->setImage(card);
  // Setting the same picture again must not add a second reference.
  EXPECT_EQ(card->getReferenceCount(), references + 1);
  button->setImage(nullptr);
  EXPECT_EQ(card->getReferenceCount(), references);
  EXPECT_EQ(Draw().Ink(), Box{});
}

TEST_F(PictureButton, QuadsIgnoreAndKeepTheScenesTransformations) {
  irr::core::matrix4 moved;
  moved.setTranslation({5, 5, 5});
  const auto states = {irr::video::ETS_WORLD, irr::video::ETS_VIEW, irr::video::ETS_PROJECTION};
  const Frame frame = Render([&] {
    for (const auto state : states) driver->setTransform(state, moved);
    // The corners run top left, top right, bottom left, bottom right. The source is the blue lower
    // half of the card.
    RenderTextureIntoQuad(driver, card, recti(0, 30, 40, 60), {{{10, 10}, {90, 10}, {30, 50}, {70, 50}}}, true, kWhite);
    for (const auto state : states) EXPECT_TRUE(driver->getTransform(state) == moved);
  });
  EXPECT_EQ(frame.Ink(), (Box{10, 10, 90, 50}));
  EXPECT_EQ(frame.At(50, 20), kBlue);
  // At height 45 the slanted left edge is at 27.5, so 15 lies outside the quad.
  EXPECT_EQ(frame.At(15, 45), kBlack);
}

TEST_F(PictureButton, ClicksByMouseAndKeyUnlessCalledOff) {
  Click();
  Key(irr::KEY_SPACE, true);
  Key(irr::KEY_SPACE, false);
  EXPECT_EQ(clicks, 2);

  Click(/*release_x=*/200);
  Key(irr::KEY_RETURN, true);
  // Escape calls off the press that Return began, so letting Return go does not click.
  Key(irr::KEY_ESCAPE, true);
  Key(irr::KEY_RETURN, false);
  button->setEnabled(false);
  Click();
  EXPECT_EQ(clicks, 2);
  EXPECT_FALSE(button->isPressed());
}

TEST_F(PictureButton, APushButtonTogglesWithEachClick) {
  button->setIsPushButton(true);
  Click();
  // Let go outside, the button neither toggles nor reports a click.
  Click(/*release_x=*/200);
  EXPECT_TRUE(button->isPressed());
  Click();
  EXPECT_FALSE(button->isPressed());
  EXPECT_EQ(clicks, 2);
}

}  // namespace
}  // namespace vantor
