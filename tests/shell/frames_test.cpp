// What happens frame by frame: fades, resizing, and the waits of the message threads.
#include <future>

#include "client/net/pending_reply.h"
#include "engine_ext/gui/true_type_font.h"
#include "tests/shell/app_test.h"
#include "tests/support/window/child_process.h"

namespace vantor {
namespace {

using namespace std::chrono_literals;

// Advances the app frame by frame with Step, so durations are counted in frames and not in time.
// The query window stands for windows in general.
class Frames : public AppTest {
 protected:
  void SetUp() override {
    // A failed start ends the test here, before the window is taken from the app.
    ASSERT_TRUE(Start());
    window = app.dialogs.query_window;
  }

  // The edges of the fully open window at the starting size of 1024x640: 350 wide and 140 high.
  const Edges kOpen = {490, 200, 840, 340};
  irr::gui::IGUIWindow* window = nullptr;
};

TEST_F(Frames, AWindowOpensInWidthThenInHeight) {
  app.ShowWithFade(window);
  Step(5);
  // Halfway the width is complete, but the height is only 4, around the middle at 270. The other
  // five frames open the height.
  EXPECT_EQ(EdgesOf(window), (Edges{490, 268, 840, 272}));
  Step(5);
  EXPECT_EQ(EdgesOf(window), kOpen);
  EXPECT_TRUE(app.gui_environment->hasFocus(window));
  // The fade is dropped in the frame after the one that reaches the full size.
  Step();
  EXPECT_TRUE(app.window_fades.empty());
}

TEST_F(Frames, TheReplyLeavesWhenItsWindowHasClosed) {
  int replies = 0;
  SetReplySink([&replies](auto) { ++replies; });
  OpenPrompt();
  SetPendingReplyInt(1);
  app.HideWithFade(window);
  EXPECT_TRUE(app.window_fades.empty()) << "a hidden window has nothing to fade";
  // With a reply to send, the same hidden window does take the ten frames: nothing is sent after
  // nine, and the tenth sends the reply.
  app.HideWithFade(window, /*send_reply_when_closed=*/true);
  Step(9);
  EXPECT_EQ(replies, 0);
  Step();
  EXPECT_EQ(replies, 1);
  EXPECT_FALSE(window->isVisible());
  // Closing shrinks the window, so its edges must be put back for the next opening.
  EXPECT_EQ(EdgesOf(window), kOpen);
  // The sink refers to the local counter and has to be gone before the test returns.
  SetReplySink({});
}

// Messages played without waiting may open and close a window any number of times between two frames. A reply that
// waited for the window to close goes when the window turns around.
TEST_F(Frames, AWindowOpenedAndClosedBetweenTwoFramesHasOneFade) {
  int replies = 0;
  SetReplySink([&replies](auto) { ++replies; });
  OpenPrompt();
  SetPendingReplyInt(1);
  app.ShowWithFade(window);
  app.HideWithFade(window, /*send_reply_when_closed=*/true);
  for (int time = 0; time < 1000; ++time) {
    app.ShowWithFade(window);
    app.HideWithFade(window);
  }
  EXPECT_EQ(app.window_fades.size(), 1u);
  // The first reopening sends the reply, since the window will not close as planned. The later
  // turns have none to send.
  EXPECT_EQ(replies, 1);
  app.ShowWithFade(window);
  // Ten frames are enough again, so the thousand turns have not added up.
  Step(10);
  EXPECT_EQ(EdgesOf(window), kOpen);
  EXPECT_TRUE(window->isVisible());
  SetReplySink({});
}

TEST_F(Frames, AHintClosesByItself) {
  app.ShowBriefHint(L"Saved.");
  // The hint lasts through 38 frames and is gone with the next one.
  Step(38);
  EXPECT_TRUE(app.dialogs.hint_window->isVisible());
  Step();
  EXPECT_FALSE(app.dialogs.hint_window->isVisible());
}

TEST_F(Frames, AWindowShownWhileClosingOpensToItsTrueSize) {
  window->setVisible(true);
  app.HideWithFade(window);
  // Seven of the ten closing frames have shrunk the window, so its present edges must not be taken
  // for its true size.
  Step(7);
  app.ShowWithFade(window);
  Step(11);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(EdgesOf(window), kOpen);
}

TEST_F(Frames, ResizingMovesEveryKindOfElement) {
  EXPECT_FALSE(app.options.options_panel1_scroll->isVisible());
  // A height set by hand, so that the check after resizing can tell a kept size from the one the
  // window was made with.
  app.prompts.choice_window->setRelativePosition(Rect(490, 200, 840, 440));
  app.ShowWithFade(window);
  // The resize comes in the middle of the opening, and the fade's target has to move with the
  // window.
  Step(3);

  Resize(1280, 800);
  Step(10);
  EXPECT_EQ(EdgesOf(app.main_menu.main_menu_window), (Edges{497, 276, 777, 491}));
  EXPECT_EQ(EdgesOf(app.decks.deck_panel), (Edges{386, 6, 756, 162}));
  EXPECT_EQ(EdgesOf(app.controls.field_hint_text), (Edges{625, 78, 1025, 108}));
  EXPECT_EQ(EdgesOf(app.controls.chat_window), (Edges{382, 775, 1280, 800}));
  EXPECT_EQ(EdgesOf(window), (Edges{656, 267, 1006, 407})) << "a fade ends at the new place";
  EXPECT_EQ(app.prompts.choice_window->getRelativePosition().getHeight(), 240) << "a prompt keeps its size";
  EXPECT_FALSE(app.options.options_panel2_scroll->isVisible());
  EXPECT_EQ(app.number_font->PixelSize(), 20u);
  EXPECT_EQ(app.skin_font->PixelSize(), 14u);

  // Even at one pixel the fonts must have a usable size.
  Resize(1, 1);
  EXPECT_EQ(app.text_font->PixelSize(), 9u);
  EXPECT_NE(app.large_number_font, nullptr);
  // Going back to the first size must give the first edges again, so rounding may not add up over
  // several resizes.
  Resize(1024, 640);
  EXPECT_EQ(EdgesOf(window), kOpen);
}

// The menus' windows keep below the backdrop's title where they fit below it, and the hand game above the chat.
TEST_F(Frames, WindowsKeepClearOfTheMenuTitleAndTheChat) {
  app.PlaceChatBar();
  const auto windows = {app.lobby.lan_window, app.lobby.host_setup_window, app.lobby.room_window,
                        app.solo.replay_window, app.solo.single_window};
  for (const auto& [width, height] : {std::pair(1280, 800), {1024, 640}, {800, 500}, {640, 400}}) {
    Resize(width, height);
    SCOPED_TRACE(testing::Message() << width << "x" << height);
    const int title_bottom = app.ScalePoint(0, kMenuTitleBottom).Y;
    for (const irr::gui::IGUIWindow* window : windows) {
      const Rect place = window->getRelativePosition();
      // A window that fits must be below the title, and one that does not fit must start higher.
      // The second check then keeps it from running off the bottom, unless it is taller than the
      // screen.
      const bool fits_below = title_bottom + place.getHeight() <= height;
      EXPECT_EQ(place.UpperLeftCorner.Y >= title_bottom, fits_below) << TextOf(window);
      if (place.getHeight() <= height) {
        EXPECT_LE(place.LowerRightCorner.Y, height) << TextOf(window);
      }
    }
    const Rect chat = app.controls.chat_window->getRelativePosition();
    EXPECT_FALSE(app.prompts.hand_game_window->getRelativePosition().isRectCollided(chat));
  }
}

// A panel scrolls only as far as its shown elements reach, a row an arrow click.
TEST_F(Frames, TheOptionPanelsScrollByRowsToTheirLowestShownElement) {
  OptionPanels& options = app.options;
  // Hiding the five sound elements is enough to stop the General panel from scrolling at 1024x640.
  // At 800x500 both panels scroll either way.
  const struct {
    irr::u32 width, height;
    bool sound;
    bool duel_scrolls, general_scrolls;
  } cases[] = {
      {1024, 640, true, false, true}, {1024, 640, false, false, false}, {800, 500, true, true, true},
      {800, 500, false, true, true},  {1280, 800, true, false, false},
  };
  for (const auto& [width, height, sound, duel_scrolls, general_scrolls] : cases) {
    SetVisible({options.opt_sound_check, options.opt_music_check, options.opt_audio_extra_check,
                options.opt_sound_volume_scroll, options.opt_music_volume_scroll},
               sound);
    // Goes through another size first, so that the layout is made again with the changed elements
    // even when two cases have the same size.
    Resize(width - 1, height - 1);
    Resize(width, height);
    const auto panels = {std::pair(options.options_panel1, options.options_panel1_scroll),
                         std::pair(options.options_panel2, options.options_panel2_scroll)};
    for (const auto& [panel, scroll] : panels) {
      SCOPED_TRACE(testing::Message() << width << "x" << height << (sound ? " with" : " without") << " sound, panel "
                                      << (panel == options.options_panel1 ? "Duel" : "General"));
      const bool scrolls = panel == options.options_panel1 ? duel_scrolls : general_scrolls;
      ASSERT_EQ(scroll->isVisible(), scrolls);
      if (!scrolls) continue;
      // The lower edge of the lowest visible child, measured inside the panel. Hidden children do
      // not count, or the panel would scroll into empty space.
      int lowest = 0;
      for (const irr::gui::IGUIElement* child : panel->getChildren()) {
        if (child->isVisible()) lowest = std::max(lowest, child->getRelativePosition().LowerRightCorner.Y);
      }
      const int height_shown = panel->getRelativePosition().getHeight();
      // At the end everything has moved up by the scroll bar's maximum, so the lowest edge must
      // then be within the panel's height.
      EXPECT_LE(lowest - scroll->getMax(), height_shown) << "the lowest element is in view at the end";
      EXPECT_GT(lowest, height_shown) << "at the start it is not";
      EXPECT_GE(scroll->getSmallStep(), options.opt_auto_chain_check->getRelativePosition().getHeight())
          << "an arrow click moves a row";
    }
  }
}

TEST_F(Frames, AMessageThreadWaitsForItsFramesAndQuickAnimationShortensThem) {
  app.config.quick_animation = 1;
  // A wait of 30 frames is cut to 12, while 11 is below that and stays as it is.
  for (const auto& [asked, drawn] : {std::pair{11, 11}, {30, 12}}) {
    auto waiter = std::async(std::launch::async, [&] { app.WaitFrames(asked); });
    // Stepping may begin only once the thread has set its wait, or frames would pass before it
    // counts them.
    ASSERT_TRUE(Eventually([this] { return app.frames_to_wait > 0; }));
    // Stops one frame short, where the thread must still be held; the next frame lets it go.
    Step(drawn - 1);
    EXPECT_EQ(waiter.wait_for(10ms), std::future_status::timeout);
    Step();
    waiter.get();
  }
}

TEST_F(Frames, ACloseRequestIsServedAndTakesAnOpeningWindowWithIt) {
  app.info.info_tabs->setVisible(true);
  app.AppendDuelLog(L"line", 7);
  app.ShowWithFade(window);
  // The request blocks until the frames drawn here have served it, so it needs a thread of its
  // own.
  auto closer = std::async(std::launch::async, [this] { app.RequestScreenClose(); });
  while (closer.wait_for(1ms) == std::future_status::timeout) Step();
  EXPECT_FALSE(app.info.info_tabs->isVisible());
  EXPECT_TRUE(app.log_codes.empty());
  // Enough frames for a ten-frame opening and a ten-frame closing after it.
  Step(21);
  EXPECT_FALSE(window->isVisible());
}

TEST_F(Frames, StoppingReleasesAThreadThatWaitsForFramesWhichNeverCome) {
  // No frame is drawn in this test, so both calls can return only because the app is stopping.
  auto waiter = std::async(std::launch::async, [this] {
    app.WaitFrames(100);
    app.RequestScreenClose();
  });
  // Makes sure the thread is already waiting when the stop comes, so the stop has to wake it.
  ASSERT_TRUE(Eventually([this] { return app.frames_to_wait > 0; }));
  app.StopThreads();
  EXPECT_EQ(waiter.wait_for(30s), std::future_status::ready);
}

}  // namespace
}  // namespace vantor
