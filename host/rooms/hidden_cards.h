// Copies of duel messages without the cards that their receivers may not know. A copy always keeps the message's
// length: a hidden code becomes 0, and a hidden query record keeps only its length word.
#pragma once

#include <cstdint>
#include <optional>

#include "common/byte_reader.h"
#include "common/byte_writer.h"

namespace vantor {

// A report or a refresh, for those who do not control its cards.
ByteBuffer PublicCopy(ByteSpan message);

// DMSG_CARDS_SWAPPED for one duel player's side, or for the watchers (PLAYER_NONE).
ByteBuffer CardSwapSeenBy(uint8_t viewer, ByteSpan message);

// A prompt without the codes of the opposing cards that it offers. The client knows the face-up ones already. A player
// who puts cards in order is meant to see them, so DMSG_PROMPT_ORDER goes as it is.
ByteBuffer PromptForItsPlayer(ByteSpan prompt);

// DMSG_PROMPT_POSITION names the card to be placed, which lies at `card_place`: its code is hidden unless its chooser
// may know the card there, or it comes from the chooser's own deck.
ByteBuffer PositionPromptForItsChooser(ByteSpan prompt, PackedLocation card_place);

// The caption of a zone prompt names the card to be placed. Where it is placed on the other side alone, the card may
// come from where its chooser could not see it, such as the top of the opponent's deck to be set there face-down, so
// the chooser is told no name. Any other caption goes as it is.
ByteBuffer CaptionForItsChooser(ByteSpan caption, ByteSpan next_message);

// Whether the controller of the place where DMSG_MOVE puts its card may know the card: not when it goes into a deck
// from where that player could not see it, such as the opponent's hand or the middle of the player's own deck.
bool MayKnowMovedCard(ByteSpan move);

// Whether `viewer`, a duel player or PLAYER_NONE for the watchers, may know which card lies at `place`. Nobody knows
// the cards of a deck, and only their controller a card in the hand or face-down.
bool MayKnowCardAt(uint8_t viewer, PackedLocation place);
// The same for a tag duelist whose partner plays now: it shares its team's field, not the hand or the Extra Deck.
bool WaitingPartnerMayKnowCardAt(uint8_t viewer, PackedLocation place);

// Where the card of a query record is; nothing for an empty slot. The record was made with QF_CODE and QF_PLACE.
std::optional<PackedLocation> PlaceInRecord(ByteSpan record);

}  // namespace vantor
