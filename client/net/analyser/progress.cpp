// The course of a duel: its start, its turns and phases, waiting for the other player, and its end.
#include <algorithm>
#include <utility>

#include "client/field/input/handlers.h"
#include "client/net/analyser/analyser.h"
#include "client/net/analyser/duel_message.h"
#include "core/constants/turn.h"
#include "host/protocol.h"

namespace vantor {
namespace {

void OnWaiting(DuelMessage& m) {
  m.app.wait_text_counter = 0;
  m.ShowFieldHint(SystemText(kTextFirstWaiting));
}

// A watcher who has swapped sides keeps that view. Everything but the names has just been set up unswapped.
void KeepSwappedSides(DuelMessage& m) {
  // The names are the one thing still swapped. Swapping them back first gives SwapSides a
  // consistent view to turn around.
  if (!std::exchange(m.screen.sides_swapped, false)) return;
  std::swap(m.screen.player_names[0], m.screen.player_names[1]);
  std::swap(m.screen.player_names[2], m.screen.player_names[3]);
  m.field.SwapSides();
}

void OnDuelStart(DuelMessage& m) {
  struct Piles {
    int deck, extra;
  };
  const uint8_t player_type = m.ReadU8();
  const uint8_t rule = m.ReadU8();
  const int32_t life_points[] = {m.ReadI32(), m.ReadI32()};
  // The order is deck and extra deck of player 0, then the same for player 1. Nested braces keep
  // this order of reading.
  const Piles piles[] = {{m.ReadI16(), m.ReadI16()}, {m.ReadI16(), m.ReadI16()}};
  if (!m.ok()) return;

  m.ShowBanner(kBannerDuelStart);
  m.field.ResetField();
  // Captions, event text and the card that ended a match must not carry over from an earlier duel.
  m.memory = {};
  DuelScreenInfo& screen = m.screen;
  screen.room_duel_started = true;
  // The remainder gives the point of view and the size tells players from watchers. A type of
  // exactly kWatcherStartType is a watcher who sees the duel as player 0 does.
  screen.local_is_player0 = player_type % kWatcherStartType == 0;
  if (player_type >= kWatcherStartType) screen.self_slot = SEAT_WATCHER;
  // The team that moves second opens with its other member.
  if (screen.four_player) screen.tag_partner_active[m.app.ViewSideOf(1)] = true;
  screen.rule = rule;
  screen.turn_count = 0;
  // The message counts by player, while the field and the life points are kept by side of the
  // screen.
  for (const int player : {0, 1}) {
    const int side = m.app.ViewSideOf(player);
    m.SetLifePoints(side, life_points[player]);
    m.field.SetupPiles(side, piles[player].deck, piles[player].extra);
  }
  KeepSwappedSides(m);
}

// The chain buttons belong to keyboard control. With any other control mode they are hidden, and
// so is the cancel button.
void ShowTurnControls(DuelMessage& m) {
  const DuelControls& gui = m.app.controls;
  if (!m.screen.four_player) {
    gui.quit_screen_button->setText(card_database.SystemString(kTextConcede));
    gui.quit_screen_button->setVisible(true);
  }
  const bool with_buttons = m.app.config.control_mode == kKeyboardControl;
  SetVisible({gui.chain_never_button, gui.chain_always_button, gui.chain_possible_button}, with_buttons);
  if (with_buttons) {
    m.field.SyncChainButtons();
  } else {
    gui.cancel_or_finish_button->setVisible(false);
  }
}

void OnNewTurn(DuelMessage& m) {
  const int side = m.ReadSide();
  if (!m.ok()) return;
  DuelScreenInfo& screen = m.screen;
  ++screen.turn_count;
  m.app.HideWithFade(m.app.prompts.concede_window);
  if (screen.self_slot != SEAT_WATCHER && !screen.replay_playing) ShowTurnControls(m);
  // The count has already been raised, so the first turn flips nothing. The flag that OnDuelStart
  // sets for the second team is cleared when that team's first turn comes, and from then on the
  // members alternate.
  if (screen.four_player && screen.turn_count > 1) screen.tag_partner_active[side] = !screen.tag_partner_active[side];
  m.Sound(SFX_NEW_TURN);
  m.ShowBanner(kBannerNextTurn);
}

struct PhaseLook {
  uint16_t phase;
  const wchar_t* label;
  Banner banner;
};

constexpr PhaseLook kPhaseLooks[] = {
    {STEP_DRAW, L"ＤＰ", kBannerDrawPhase},   {STEP_STANDBY, L"ＳＰ", kBannerStandbyPhase},
    {STEP_MAIN1, L"Ｍ１", kBannerMainPhase1}, {STEP_BATTLE_START, L"ＢＰ", kBannerBattlePhase},
    {STEP_MAIN2, L"Ｍ２", kBannerMainPhase2}, {STEP_END, L"ＥＰ", kBannerEndPhase},
};

void OnNewPhase(DuelMessage& m) {
  const uint16_t phase = m.ReadU16();
  if (!m.ok()) return;
  // A phase that is not in the table, such as a step within battle, keeps the label's last text
  // and passes on the current animation code as its banner.
  const auto* look = std::ranges::find(kPhaseLooks, phase, &PhaseLook::phase);
  const bool has_look = look != std::end(kPhaseLooks);
  irr::gui::IGUIButton* label = m.app.controls.phase_current_button;
  // Comes before the label is made visible, so that hiding the group cannot undo it.
  HidePhaseButtons(m.app.controls);
  if (has_look) label->setText(look->label);
  label->setPressed(true);
  label->setVisible(true);
  m.Sound(SFX_NEW_PHASE);
  m.ShowBanner(has_look ? look->banner : m.app.anim_code);
}

void OnMatchWinByCard(DuelMessage& m) {
  const uint32_t code = m.ReadU32();
  // Kept until the duel is won, when VictoryText puts it before the reason.
  if (m.ok()) m.memory.match_end_card = code;
}

// A card that wins the match decides the text whatever the reason is. Otherwise reasons up to 15
// are put after the loser's name, and from 16 on the text stands alone.
std::wstring VictoryText(const DuelMessage& m, int losing_side, uint8_t reason) {
  constexpr uint32_t kMatchWonByCard = 0xffff;
  constexpr uint8_t kLastReasonAboutLoser = 15;
  if (const uint32_t code = m.memory.match_end_card) {
    return FormatWide(card_database.VictoryString(kMatchWonByCard), card_database.CardName(code));
  }
  if (reason > kLastReasonAboutLoser) return card_database.VictoryString(reason);
  const std::wstring loser =
      m.app.config.hide_player_name ? L"********" : ClientApp::ShownName(m.screen.player_names[losing_side]);
  return FormatWide(L"[%ls] %ls", loser, card_database.VictoryString(reason));
}

void OnWin(DuelMessage& m) {
  constexpr int kFadeOutAt = 110, kFrames = 120;
  const uint8_t winner = m.ReadU8();
  const uint8_t reason = m.ReadU8();
  // A winner equal to PLAYER_NONE is a draw, which gets a banner but no victory text. Anything
  // above is ignored.
  if (!m.ok() || winner > PLAYER_NONE) return;

  m.screen.duel_finished = true;
  Banner banner = kBannerDrawGame;
  if (winner != PLAYER_NONE) {
    const int side = m.SideOf(winner);
    banner = side == kLocalSide ? kBannerWin : kBannerLose;
    // The text speaks about the loser, hence the other side.
    m.screen.victory_text = VictoryText(m, OtherSide(side), reason);
  }
  m.StartAnimation(AnimationState::kBanner, banner, kFadeOutAt);
  // The wait outlasts the start of the fade by ten frames. The text has to stay until it is over,
  // because it belongs to the banner on the screen.
  m.Wait(kFrames);
  m.screen.victory_text.clear();
  m.app.anim_state = AnimationState::kNone;
}

constexpr MessageHandler kHandlers[] = {
    {DMSG_WAITING, OnWaiting},
    {DMSG_DUEL_START, OnDuelStart},
    {DMSG_NEW_TURN, OnNewTurn},
    {DMSG_NEW_PHASE, OnNewPhase},
    {DMSG_MATCH_WIN_BY_CARD, OnMatchWinByCard},
    {DMSG_WIN, OnWin},
};

}  // namespace

MessageHandlers ProgressHandlers() { return kHandlers; }

}  // namespace vantor
