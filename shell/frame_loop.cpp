// The main thread's loop: events, drawing, the waits of the message threads, pacing and the turn clock.
#include "shell/frame_loop.h"

#include <bit>
#include <chrono>
#include <cmath>
#include <thread>

#include "client/net/screen_hold.h"
#include "common/wide_format.h"
#include "content/card_database.h"
#include "shell/audio_player.h"
#include "shell/client_app.h"
#include "shell/menus/menu_event_receiver.h"
#include "shell/picture_cache.h"
#include "shell/system_strings.h"

namespace vantor {
namespace {

using namespace std::chrono_literals;

// Left-handed, with the eye off the centre of the picture.
irr::core::matrix4 BuildOffCentrePerspective(float left, float right, float bottom, float top, float near, float far) {
  // A new matrix4 is the identity, so only the elements that differ are set, including the last
  // one, which must become 0. Element 11 copies the depth into w for the perspective division;
  // elements 10 and 14 map `near` to depth 0 and `far` to 1. With left -0.90 and right 0.45,
  // element 8 is 1/3, which puts the line of sight two thirds of the way across the window.
  irr::core::matrix4 projection;
  projection[0] = 2 * near / (right - left);
  projection[5] = 2 * near / (top - bottom);
  projection[8] = (left + right) / (left - right);
  projection[9] = (bottom + top) / (bottom - top);
  projection[10] = far / (far - near);
  projection[11] = 1;
  projection[14] = near * far / (near - far);
  projection[15] = 0;
  return projection;
}

bool DeliverEvents(ClientApp& app) {
  // The lock spans run(), which passes the window's events to their receiver, so the handlers
  // already run under it.
  const auto lock = LockGuiBesidePile();
  app.menu_receiver->TendBots(app);
  return app.engine_device->run();
}

// These counters advance by frames, not by time. The tick runs from 0 to 29, and the sine takes
// about 63 frames for one full swing.
void AdvanceCounters(ClientApp& app) {
  constexpr int kTicksPerCycle = 30;
  app.anim_tick = static_cast<uint16_t>((app.anim_tick + 1) % kTicksPerCycle);
  app.stipple_pattern = std::rotl(app.stipple_pattern, 1);
  app.pulse_phase += 0.1f;
  app.pulse_sine = std::sin(app.pulse_phase);
}

// A finished duel still counts as undecided until its result banner is up, so the music changes
// together with the banner.
DuelOutcome OutcomeOnScreen(const ClientApp& app) {
  if (!app.screen_info.duel_finished) return DuelOutcome::kUndecided;
  if (app.anim_code == kBannerWin) return DuelOutcome::kWon;
  if (app.anim_code == kBannerLose || app.anim_code == kBannerDrawGame) return DuelOutcome::kLostOrDrawn;
  return DuelOutcome::kUndecided;
}

void DrawDuelScreen(ClientApp& app) {
  const auto& [own_life_points, opposing_life_points] = app.screen_info.life_points;
  audio_player.SelectMusicCategory(DuelMusicCategory(OutcomeOnScreen(app), own_life_points, opposing_life_points));
  app.PaintBackdropImage(picture_cache.background);
  app.DrawFieldBackdrop();
  app.DrawCardViews();
  app.DrawDuelOverlays();
  app.scene_manager->drawAll();
  // Whatever is drawn from here on lies over the field.
  app.video_driver->setMaterial(irr::video::IdentityMaterial);
  // Without this, later drawing that tests depth could vanish behind the field.
  app.video_driver->clearZBuffer();
}

void DrawActiveScreen(ClientApp& app) {
  if (app.screen_info.duel_running) {
    DrawDuelScreen(app);
  } else if (app.deck_editing) {
    audio_player.SelectMusicCategory(MUSIC_DECK);
    app.PaintBackdropImage(picture_cache.deck_background);
    app.DrawDeckScreen();
  } else {
    audio_player.SelectMusicCategory(MUSIC_MENU);
    app.PaintBackdropImage(picture_cache.menu_background);
  }
}

// A negative counter switches the text off. Otherwise it runs from 0 to 89 and the text changes
// only at 30, 60 and 0, to forms 1, 2 and 0; the three strings must therefore have consecutive
// numbers.
void CycleWaitingText(ClientApp& app) {
  constexpr int kFramesPerForm = 30;
  constexpr int kForms = 3;
  if (app.wait_text_counter < 0) return;
  app.wait_text_counter = (app.wait_text_counter + 1) % (kForms * kFramesPerForm);
  if (app.wait_text_counter % kFramesPerForm != 0) return;
  const int form = app.wait_text_counter / kFramesPerForm;
  app.controls.field_hint_text->setText(card_database.SystemString(kTextFirstWaiting + form));
}

void DrawFrame(ClientApp& app) {
  app.video_driver->beginScene(/*backBuffer=*/true, /*zBuffer=*/true, 0x00000000);
  {
    const auto lock = LockGuiBesidePile();
    // Comes first, so that everything drawn in this frame uses the new size and ratios.
    FollowWindowSize(app);
    app.controls.FitHint(app, app.skin_font.get());
    AdvanceCounters(app);
    DrawActiveScreen(app);
    app.StepWindowFades();
    app.DrawSpecialAnimation();
    // Signals once, as the count reaches zero: a count of 3 sets the flag in the third frame. A
    // count of 0 means that no one is waiting for frames.
    if (app.frames_to_wait > 0 && --app.frames_to_wait == 0) app.frame_tick.Set();
    CycleWaitingText(app);
  }
  // Outside the lock, so that other threads need not wait while the picture is presented.
  app.video_driver->endScene();
}

bool RunFrame(ClientApp& app, std::chrono::milliseconds close_request_wait) {
  BeginWindowFrame();
  const bool running = DeliverEvents(app);
  if (running) DrawFrame(app);
  EndWindowFrame();
  if (!running) return false;
  // No lock is held during this wait, so a thread that needs it before setting the flag can get
  // it. The teardown then takes the lock itself.
  if (WaitEventFlagFor(app.close_request_flag, close_request_wait)) {
    const auto lock = app.LockGui();
    app.TearDownDuelScreen();
  }
  return true;
}

void EndSecond(ClientApp& app, int frames_drawn) {
  const auto lock = app.LockGui();
  app.engine_device->setWindowCaption(FormatWide(L"Vantor FPS: %d", frames_drawn).c_str());
  DuelScreenInfo& duel = app.screen_info;
  // The first test also guards the index, as kTimerStopped lies just past the two sides. The
  // second keeps the unsigned count from wrapping below zero.
  if (duel.timer_side < kTimerStopped && duel.seconds_left[duel.timer_side] > 0) --duel.seconds_left[duel.timer_side];
}

}  // namespace

void SetUpCamera(ClientApp& app) {
  app.camera = app.scene_manager->addCameraSceneNode();
  // Never recomputed, so the field keeps its shape and stretches with the window.
  app.camera->setProjectionMatrix(BuildOffCentrePerspective(-0.90f, 0.45f, -0.42f, 0.42f, 1, 100));
  // The camera itself stays at the origin; this matrix is the whole view.
  irr::core::matrix4 view;
  view.buildCameraLookAtMatrixLH(/*position=*/{4.2f, 8.0f, 7.8f}, /*target=*/{4.2f, 0, 0}, /*upVector=*/{0, 0, 1});
  app.camera->setViewMatrixAffector(view);
  app.scene_manager->setAmbientLight(irr::video::SColorf(1, 1, 1));
}

void FollowWindowSize(ClientApp& app) {
  const irr::core::dimension2du size = app.video_driver->getScreenSize();
  if (size.Width == app.screen_width && size.Height == app.screen_height) return;
  app.screen_width = size.Width;
  app.screen_height = size.Height;
  // The ratios are 1 at the design size, and must be set before Relayout.
  app.width_ratio = static_cast<float>(static_cast<double>(size.Width) / kDesignWidth);
  app.height_ratio = static_cast<float>(static_cast<double>(size.Height) / kDesignHeight);
  app.Relayout();
}

bool ClientApp::StepFrame() { return RunFrame(*this, 0ms); }

void ClientApp::RunFrames() {
  using Clock = std::chrono::steady_clock;
  Clock::time_point second_start = Clock::now();
  int frames_drawn = 0;
  while (RunFrame(*this, 1ms)) {
    // About 60 frames a second; a slow machine is always behind, and never sleeps.
    const Clock::duration elapsed = Clock::now() - second_start;
    // After 10 frames the loop should be 170 ms into the second; if less than 167 ms have passed,
    // it sleeps.
    if (elapsed < frames_drawn * 17ms - 3ms) std::this_thread::sleep_for(20ms);
    ++frames_drawn;
    if (elapsed < 1s) continue;
    EndSecond(*this, frames_drawn);
    second_start = Clock::now();
    frames_drawn = 0;
  }
  // The threads stop before the settings are written.
  StopThreads();
  SaveSystemConfig();
}

}  // namespace vantor
