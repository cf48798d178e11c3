// The steps that every duel message passes through on the way to its handler, and the way back to a rejected prompt.
#include "client/net/analyser/analyser.h"

#include <array>

#include "client/net/analyser/duel_message.h"
#include "client/net/pending_reply.h"
#include "client/net/server_link.h"
#include "client/net/start_window.h"
#include "host/message_fields.h"
#include "host/message_length.h"

namespace vantor {
namespace {

AnalyserMemory memory;

using HandlerByType = std::array<decltype(MessageHandler::handle), UINT8_MAX + 1>;

HandlerByType GatherHandlers() {
  HandlerByType handlers{};
  for (const MessageHandlers topic :
       {BattleHandlers(), CardPromptHandlers(), CardStateHandlers(), ChainHandlers(), ChanceHandlers(),
        CommandPromptHandlers(), DeclarationHandlers(), HintHandlers(), LifePointHandlers(), MovementHandlers(),
        PlacePromptHandlers(), ProgressHandlers(), QuestionHandlers(), RebuildHandlers(), RevealHandlers(),
        ShuffleHandlers(), SummonHandlers()}) {
    for (const MessageHandler& handler : topic) handlers[handler.type] = handler.handle;
  }
  return handlers;
}

// Every window that a prompt opens. A message that follows the prompt means that the server has moved on, whether or
// not it was answered, and an answer given in the old window would reach a later question.
std::array<irr::gui::IGUIWindow*, 10> WindowsOfPrompts(const ClientApp& app) {
  const PromptWindows& prompts = app.prompts;
  return {prompts.card_pick_window,     prompts.choice_window,        prompts.position_window,
          prompts.hand_game_window,     prompts.first_turn_window,    prompts.announce_attribute_window,
          prompts.announce_race_window, prompts.announce_card_window, prompts.announce_number_window,
          app.dialogs.query_window};
}

void ClosePromptWindows(ScreenHold& hold) {
  bool closed = false;
  for (irr::gui::IGUIWindow* window : WindowsOfPrompts(hold.app)) {
    if (!window->isVisible()) continue;
    hold.app.HideWithFade(window);
    closed = true;
  }
  if (closed) hold.Wait(kWindowFadeWait);
}

void ClearWaitingText(ClientApp& app) {
  app.wait_text_counter = kWaitTextOff;
  app.controls.field_hint_text->setVisible(false);
}

// Every message closes what a prompt left open, whatever its type; those that keep the player waiting keep the text
// that says so.
void PrepareScreen(ScreenHold& hold, uint8_t type) {
  hold.screen.message_type = type;
  AbandonPrompt();
  hold.field.CloseCommandMenus();
  if (!hold.screen.replay_playing) {
    ClosePromptWindows(hold);
    if (type != DMSG_WAITING && type != kReservedListMessage) ClearWaitingText(hold.app);
  }
  if (hold.screen.timer_side == kOpponentSide) hold.screen.timer_side = kTimerStopped;
  if (TakeSideSwapRequest()) hold.field.SwapSides();
}

uint32_t RejectionText(uint8_t prompt_type) {
  switch (prompt_type) {
    case DMSG_PROMPT_EFFECT_YESNO:
    case DMSG_PROMPT_YESNO:
    case DMSG_PROMPT_OPTION: return kTextRejectedOption;
    case DMSG_PROMPT_CARDS:
    case DMSG_PROMPT_TRIBUTE:
    case DMSG_PROMPT_SUM:
    case DMSG_PROMPT_ORDER:
    case DMSG_PROMPT_PICK_UNPICK: return kTextRejectedCards;
    case DMSG_PROMPT_CHAIN: return kTextRejectedChain;
    case DMSG_PROMPT_ZONE:
    case DMSG_PROMPT_ZONE_DISABLE: return kTextRejectedZone;
    case DMSG_PROMPT_POSITION: return kTextRejectedPosition;
    case DMSG_PROMPT_COUNTERS: return kTextRejectedCounters;
    case DMSG_PROMPT_RACE: return kTextRejectedRace;
    case DMSG_PROMPT_ATTRIBUTE: return kTextRejectedAttribute;
    case DMSG_PROMPT_CARD_CODE: return kTextRejectedCard;
    case DMSG_PROMPT_NUMBER: return kTextRejectedNumber;
    default: return kTextRejectedReply;
  }
}

// The duel screen goes with the duel log, so the notice waits for the player however far the screen has fallen behind.
void AbandonDuel(ScreenHold& hold) {
  const PlayedInFull in_full;
  hold.ShowNotice(L"Error occurs.");
  if (hold.screen.puzzle_mode) return;
  hold.CloseDuelScreen();
  ReturnFromRoomDuel();
  ServerLink::EndLoop();
  hold.app.ExitIfDone();
}

// Tells the user, and gives the message to play again: an empty one when there is none.
std::vector<uint8_t> TakeRejection() {
  ScreenHold hold;
  PrepareScreen(hold, DMSG_REPLY_REJECTED);
  if (memory.retry_message.empty()) {
    AbandonDuel(hold);
    return {};
  }
  hold.ShowNotice(SystemText(RejectionText(memory.retry_message.front())));
  memory.choice_caption = memory.choice_caption_saved;
  return memory.retry_message;
}

bool PlayMessage(ByteSpan bytes) {
  static const HandlerByType handlers = GatherHandlers();
  const uint8_t type = bytes.front();
  DuelMessage message(bytes.subspan(1), memory);
  // The notices before a prompt are read before it opens. Any other message ends their run only once it shows
  // something that waits, so that those in between, which show nothing, leave them in one window.
  if (IsPrompt(type)) message.SettleNotices();
  memory.retry_message.assign(bytes.begin(), bytes.end());
  PrepareScreen(message, type);
  if (handlers[type]) handlers[type](message);
  return !message.caller_waits;
}

}  // namespace

bool AnalyzeDuelMessage(ByteSpan message) {
  if (message.empty()) return true;
  const PileMessage in_pile(message.front());
  // Cards that a hurried pile moved lie where it left them, with the gaps it made.
  if (in_pile.EndsHurriedPile()) ScreenHold().field.RelayoutAll();
  if (message.front() != DMSG_REPLY_REJECTED) return PlayMessage(message);
  const std::vector<uint8_t> prompt = TakeRejection();
  return !prompt.empty() && PlayMessage(prompt);
}

void ResetAnalyser() {
  memory = {};
  AbandonPrompt();
  TakeSideSwapRequest();
}

void HidePhaseButtons(const DuelControls& controls) {
  SetVisible({controls.phase_current_button, controls.phase_battle_button, controls.phase_main2_button,
              controls.phase_end_button, controls.shuffle_hand_button},
             false);
}

}  // namespace vantor
