// The chain as it is built and resolved, and the cards that its links pick out.
#include <utility>

#include "client/net/analyser/chain_links.h"

namespace vantor {
namespace {

// Plays a chain from announcement to end. OnChainAdding shows the activation and announces the
// link, OnCardsTargeted collects targets in pending_chain_entry, and OnChainAdded calls
// AddPendingLink. Later messages name a link by its number in chain_entries, so that list must
// keep its order until OnChainFinished clears it.
bool IsInOpenPile(const CardView& card) { return (card.location & (ZONE_GRAVE | ZONE_REMOVED)) != 0; }

void StepAside(DuelMessage& m, CardView& card, int side) {
  m.Move(card, SlideAside(side), {}, kShortMove);
  m.Wait(kPictureWait);
  // Without an offset, this move brings the card back to its own place.
  m.Move(card, kShortMove);
}

void ShowActivation(DuelMessage& m, CardView& card, const ClientChainEntry& entry) {
  // A card whose code was unknown or different is moved first, so that the highlight comes after
  // the change.
  if (std::exchange(card.code, entry.code) != entry.code) m.Move(card, kLongMove);
  card.highlighted = true;
  if (IsInOpenPile(card)) {
    m.Wait(kPictureWait);
  } else {
    StepAside(m, card, entry.controller);
  }
  card.highlighted = false;
}

void OnChainAdding(DuelMessage& m) {
  const LinkRecord link = ReadLinkRecord(m);
  // Location 0 means that the link has no card to show; the picture is still played and given its
  // time.
  CardView* card = link.card_place.location != 0 ? m.CardAt(link.card_place) : nullptr;
  if (!m.ok()) return;
  m.Sound(SFX_ACTIVATE);
  m.StartAnimation(AnimationState::kWipeIn, link.entry.code);
  if (card) {
    ShowActivation(m, *card, link.entry);
  } else {
    m.Wait(kPictureWait);
  }
  AnnounceLink(m.field, link, card);
}

void OnChainAdded(DuelMessage& m) {
  constexpr int kResponseWait = 20;
  const int number = m.ReadU8();
  // Links are numbered by one byte in later messages, so a 256th entry could not be named.
  if (!m.ok() || m.field.chain_entries.size() >= UINT8_MAX) return;
  AddPendingLink(m);
  if (number > 1) m.Wait(kResponseWait);
}

ClientChainEntry* ReadLink(DuelMessage& m) {
  const size_t number = m.ReadU8();
  // Numbers start at 1: link 3 is entry 2. A number of 0 or one past the end gives null.
  m.Require(number >= 1 && number <= m.field.chain_entries.size());
  return m.ok() ? &m.field.chain_entries[number - 1] : nullptr;
}

void OnChainResolving(DuelMessage& m) {
  constexpr int kBlinks = 5, kBlinkFrames = 3;
  ClientChainEntry* link = ReadLink(m);
  if (!m.ok()) return;
  // The flag is taken before the early return, so a single link that is not drawn still uses it
  // up.
  const bool just_added = std::exchange(m.field.chain_just_added, false);
  if (m.field.chain_entries.size() == 1 && !m.app.config.draw_single_chain) return;
  if (just_added) m.Wait(kLongMoveWait);
  for (int blink = 0; blink < kBlinks; ++blink) {
    // True comes last, so the link ends as solved. Five rounds of two waits of 3 make 30 frames.
    for (const bool solved : {false, true}) {
      link->solved = solved;
      m.Wait(kBlinkFrames);
    }
  }
}

void OnChainFinished(DuelMessage& m) {
  // The marks must be cleared while the entries still lead to the targets.
  for (const ClientChainEntry& entry : m.field.chain_entries) {
    for (CardView* target : entry.targets) target->chain_target_mark = false;
    if (entry.card) entry.card->chain_target_mark = false;
  }
  m.field.chain_entries.clear();
}

void OnNegated(DuelMessage& m) {
  // A bad link number gives null, so no picture is shown.
  if (const ClientChainEntry* link = ReadLink(m)) m.ShowPicture(AnimationState::kNegatedStamp, link->code);
}

void OnRandomPicked(DuelMessage& m) {
  m.SkipPlayer();
  const CardViewList cards = m.ReadList(&DuelMessage::ReadCard);
  if (!m.ok()) return;
  m.Sound(SFX_DICE);
  // Separate loops light all the cards together for one shared wait.
  for (CardView* card : cards) card->highlighted = true;
  m.Wait(kPictureWait);
  for (CardView* card : cards) card->highlighted = false;
}

void Blink(DuelMessage& m, CardView& card) {
  constexpr int kBlinks = 3;
  for (int blink = 0; blink < kBlinks; ++blink) {
    // Opaque comes last, so the card does not stay faded. Each wait lasts as long as its fade,
    // which lets it finish before the next.
    for (const int alpha : {kFaded, CardView::kOpaque}) {
      FieldModel::AnimateFade(card, alpha, kShortMove);
      m.Wait(kShortMove);
    }
  }
}

void ShowTargeted(DuelMessage& m, CardView& card) {
  card.highlighted = true;
  // Field cards blink and those in open piles step aside; any others are only highlighted for the
  // wait.
  if (card.location & ZONE_ONFIELD) {
    Blink(m, card);
  } else if (IsInOpenPile(card)) {
    StepAside(m, card, card.controller);
  } else {
    m.Wait(kPictureWait);
  }
  const wchar_t* place = card_database.LocationText(card.location, static_cast<uint32_t>(card.Sequence()));
  // Sequences count from 0 and the log from 1, so sequence 2 is written as 3.
  m.app.AppendDuelLog(SystemText(kTextLogTargeted, card_database.CardName(card.code), place, card.Sequence() + 1),
                      card.code);
  card.highlighted = false;
}

void OnCardsTargeted(DuelMessage& m) {
  const CardViewList cards = m.ReadList(&DuelMessage::ReadCard);
  if (!m.ok()) return;
  for (CardView* card : cards) {
    // Recorded before the fast-forward test, so that skipping the animation loses no target.
    m.field.pending_chain_entry.targets.insert(card);
    if (!m.FastForward()) ShowTargeted(m, *card);
  }
}

void OnTriggerMissed(DuelMessage& m) {
  // The place is not used but must be read to reach the code after it.
  m.ReadLocation();
  const uint32_t code = m.ReadU32();
  if (m.ok()) m.app.AppendDuelLog(SystemText(kTextLogTriggerMissed, card_database.CardName(code)), code);
}

constexpr MessageHandler kHandlers[] = {
    {DMSG_CHAIN_ADDING, OnChainAdding},       {DMSG_CHAIN_ADDED, OnChainAdded},
    {DMSG_CHAIN_RESOLVING, OnChainResolving}, {DMSG_CHAIN_FINISHED, OnChainFinished},
    {DMSG_ACTIVATION_NEGATED, OnNegated},     {DMSG_EFFECT_NEGATED, OnNegated},
    {DMSG_RANDOM_PICKED, OnRandomPicked},     {DMSG_CARDS_TARGETED, OnCardsTargeted},
    {DMSG_TRIGGER_MISSED, OnTriggerMissed},
};

}  // namespace

MessageHandlers ChainHandlers() { return kHandlers; }

}  // namespace vantor
