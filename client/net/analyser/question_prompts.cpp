// The prompts with a fixed set of answers: yes or no, or one of several options.
#include <string_view>
#include <utility>

#include "client/net/analyser/duel_message.h"

namespace vantor {
namespace {

// The server chooses the description, so it is no format: only its first place for a text takes the name.
std::wstring WithCardName(std::wstring description, std::wstring_view name) {
  constexpr std::wstring_view kPlaceForText = L"%ls";
  const size_t place = description.find(kPlaceForText);
  if (place != std::wstring::npos) description.replace(place, kPlaceForText.size(), name);
  return description;
}

std::wstring EffectQuestion(const DuelMessage& m, uint32_t description, uint32_t code, PackedLocation place) {
  const wchar_t* name = card_database.CardName(code);
  const wchar_t* where = card_database.LocationText(place.location, place.sequence);
  const std::wstring event = m.memory.event_line + L"\n";
  switch (description) {
    case 0: return event + SystemText(kTextAskUseEffect, where, name);
    case kTextAskUseTrigger:
      return event + SystemText(kTextAskUseTrigger, where, name) + L"\n" + SystemText(kTextTriggerChanceNote);
    default: return WithCardName(card_database.DescriptionText(description), name);
  }
}

void OnEffectYesNoPrompt(DuelMessage& m) {
  m.SkipPlayer();
  const uint32_t code = m.ReadU32();
  const PackedLocation place = m.ReadLocation();
  const uint32_t description = m.ReadU32();
  // An effect can outlast its card's stay in the duel.
  CardView* card = place.location != 0 ? m.CardAt(place) : nullptr;
  if (!m.ok()) return;
  if (card) card->AssignCode(code);
  if (card && card->location != ZONE_DECK) {
    card->highlighted = true;
    m.field.prompt_card = card;
  }
  m.app.ShowQuery(EffectQuestion(m, description, code, place));
  m.AwaitReply();
}

void OnYesNoPrompt(DuelMessage& m) {
  m.SkipPlayer();
  const uint32_t description = m.ReadU32();
  if (!m.ok()) return;
  m.field.prompt_card = nullptr;
  m.app.ShowQuery(card_database.DescriptionText(description));
  m.AwaitReply();
}

void OnOptionPrompt(DuelMessage& m) {
  m.SkipPlayer();
  auto options = m.ReadList(&DuelMessage::ReadU32);
  if (!m.ok() || options.empty()) return;
  m.field.option_list = std::move(options);
  m.field.OpenOptionPicker(std::exchange(m.memory.choice_caption, 0));
  m.AwaitReply();
}

constexpr MessageHandler kHandlers[] = {
    {DMSG_PROMPT_EFFECT_YESNO, OnEffectYesNoPrompt},
    {DMSG_PROMPT_YESNO, OnYesNoPrompt},
    {DMSG_PROMPT_OPTION, OnOptionPrompt},
};

}  // namespace

MessageHandlers QuestionHandlers() { return kHandlers; }

}  // namespace vantor
