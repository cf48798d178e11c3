#include "host/rooms/hidden_cards.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "host/message_fields.h"
#include "host/message_length.h"

namespace vantor {
namespace {

constexpr size_t kWord = sizeof(uint32_t);

// The entries of the lists that prompts offer. Each begins with a card's code and its controller.
constexpr size_t kPlacedEntry = 8;   // a code and a location, or for a tribute a short place and a count
constexpr size_t kCounterEntry = 9;  // a code, a short place and the counters on the card
constexpr size_t kSumEntry = 11;     // a code, a short place and the card's value

// Reads through a message's body while blanking parts of a copy of it.
class Censor {
 public:
  explicit Censor(ByteSpan message) : body_(BodyOf(message)), copy_(message.begin(), message.end()) {}

  ByteReader& body() { return body_; }
  ByteBuffer TakeCopy() { return std::move(copy_); }

  void HideFirstCode() { Blank(1, kWord); }
  void HideNextCode() {
    Blank(body_.position(), kWord);
    body_.Skip(kWord);
  }

  // Reads a card's code and location, and hides the code if `is_hidden(location)`.
  void HideCardIf(auto is_hidden) {
    const size_t start = body_.position();
    if (is_hidden(ReadCardPlace(body_))) Blank(start, kWord);
  }

  // Reads a counted list of entries, and hides the code of every card in it that `player` does not control.
  void HideOpposingCards(uint8_t player, size_t entry_size) {
    for (int count = body_.ReadU8(); count > 0; --count) {
      const size_t start = body_.position();
      body_.Skip(kWord);
      const uint8_t controller = body_.ReadU8();
      body_.Skip(entry_size - kWord - 1);
      if (body_.ok() && controller != player) Blank(start, kWord);
    }
  }

  // These three work on the rest of the body.

  void HideAll() { Blank(body_.position(), body_.remaining()); }

  void HideFaceDownCodes() {
    while (body_.remaining() > 0) {
      const size_t start = body_.position();
      if (!(body_.ReadU32() & CODE_FACE_UP)) Blank(start, kWord);
    }
  }

  void HideRecords(uint8_t location) {
    while (body_.remaining() > 0) {
      const size_t start = body_.position();
      const size_t length = ByteReader(body_).ReadU32();
      if (length < kWord) body_.Fail();
      const auto place = PlaceInRecord(body_.ReadBytes(length));
      if (!place) continue;
      const bool hidden = location == ZONE_HAND ? !(place->position & FACE_UP) : (place->position & FACE_DOWN) != 0;
      if (hidden) Blank(start + kWord, length - kWord);
    }
  }

 private:
  void Blank(size_t start, size_t size) {
    if (start + size <= copy_.size()) std::fill_n(copy_.begin() + start, size, 0);
  }

  ByteReader body_;
  ByteBuffer copy_;
};

bool IsFaceDown(PackedLocation place) { return place.position & FACE_DOWN; }

bool IsHiddenAt(PackedLocation place) {
  if (place.location & (ZONE_GRAVE | ZONE_OVERLAY)) return false;
  return (place.location & (ZONE_DECK | ZONE_HAND)) || IsFaceDown(place);
}

bool HidesItsCard(ByteSpan message) {
  switch (message.front()) {
    case DMSG_MOVE: return IsHiddenAt(MoveFields::Of(message).to);
    case DMSG_POSITION_CHANGE: {
      const auto change = PositionChangeFields::Of(message);
      return IsFaceDown(change.before) && (change.new_position & FACE_DOWN);
    }
    case DMSG_SPECIAL_SUMMONING: return IsFaceDown(PlaceOf(message));
    default: return message.front() == DMSG_CARD_SET;
  }
}

}  // namespace

ByteBuffer PublicCopy(ByteSpan message) {
  Censor censor(message);
  ByteReader& body = censor.body();
  switch (message.front()) {
    case DMSG_HAND_SHUFFLED:
    case DMSG_EXTRA_SHUFFLED:
      body.Skip(2);  // player and count
      censor.HideAll();
      break;
    case DMSG_DRAW:
      body.Skip(2);  // player and count
      censor.HideFaceDownCodes();
      break;
    case DMSG_PARTNERS_SWAPPED:
      body.Skip(5 + kWord);  // player, four counts, and the top of a deck that lies face-up
      censor.HideFaceDownCodes();
      break;
    case DMSG_ZONE_UPDATE:
      body.Skip(1);  // player
      censor.HideRecords(body.ReadU8());
      break;
    case DMSG_CARD_UPDATE: {
      body.Skip(1);  // player
      const uint8_t location = body.ReadU8();
      body.Skip(1);  // sequence
      censor.HideRecords(location);
      break;
    }
    default:
      if (HidesItsCard(message)) censor.HideFirstCode();
  }
  return censor.TakeCopy();
}

ByteBuffer CardSwapSeenBy(uint8_t viewer, ByteSpan message) {
  const auto is_hidden = [viewer](PackedLocation place) { return IsFaceDown(place) && place.controller != viewer; };
  Censor censor(message);
  censor.HideCardIf(is_hidden);
  censor.HideCardIf(is_hidden);
  return censor.TakeCopy();
}

ByteBuffer PromptForItsPlayer(ByteSpan prompt) {
  Censor censor(prompt);
  ByteReader& body = censor.body();
  const uint8_t player = PromptedPlayer(prompt);
  switch (prompt.front()) {
    case DMSG_PROMPT_CARDS:
    case DMSG_PROMPT_TRIBUTE:
      body.Skip(4);  // player, cancelable, minimum, maximum
      censor.HideOpposingCards(player, kPlacedEntry);
      break;
    case DMSG_PROMPT_PICK_UNPICK:
      body.Skip(5);  // player, finishable, cancelable, minimum, maximum
      censor.HideOpposingCards(player, kPlacedEntry);
      censor.HideOpposingCards(player, kPlacedEntry);
      break;
    case DMSG_PROMPT_COUNTERS:
      body.Skip(5);  // player, counter type, count
      censor.HideOpposingCards(player, kCounterEntry);
      break;
    case DMSG_PROMPT_SUM:
      body.Skip(4 + kWord);                         // mode, player, sum, minimum, maximum
      censor.HideOpposingCards(player, kSumEntry);  // the cards that must be used
      censor.HideOpposingCards(player, kSumEntry);  // and those that may be
      break;
  }
  return censor.TakeCopy();
}

ByteBuffer PositionPromptForItsChooser(ByteSpan prompt, PackedLocation card_place) {
  Censor censor(prompt);
  const uint8_t chooser = PromptedPlayer(prompt);
  // Whoever picks a card of its own deck sees that deck's cards in the prompt already.
  const bool own_deck = card_place.controller == chooser && (card_place.location & ZONE_DECK);
  if (!own_deck && !MayKnowCardAt(chooser, card_place)) {
    censor.body().Skip(1);  // player
    censor.HideNextCode();
  }
  return censor.TakeCopy();
}

ByteBuffer CaptionForItsChooser(ByteSpan caption, ByteSpan next_message) {
  Censor censor(caption);
  const auto [kind, chooser] = HintFields::Of(caption);
  if (kind != HINT_SELECT_TEXT || next_message.empty() || next_message.front() != DMSG_PROMPT_ZONE) {
    return censor.TakeCopy();
  }
  ByteReader prompt = BodyOf(next_message);
  prompt.Skip(2);  // player and count
  const uint32_t offered = ~prompt.ReadU32();
  if (prompt.ok() && PromptedPlayer(next_message) == chooser && (offered & ZMASK_OWN_SIDE) == 0) {
    censor.body().Skip(2);  // kind and player
    censor.HideAll();
  }
  return censor.TakeCopy();
}

bool MayKnowMovedCard(ByteSpan move) {
  const auto [from, to] = MoveFields::Of(move);
  return !(to.location & ZONE_DECK) || MayKnowCardAt(to.controller, from);
}

bool MayKnowCardAt(uint8_t viewer, PackedLocation place) {
  if (!IsHiddenAt(place)) return true;
  return viewer == place.controller && (place.location & ZONE_DECK) == 0;
}

bool WaitingPartnerMayKnowCardAt(uint8_t viewer, PackedLocation place) {
  if (!IsHiddenAt(place)) return true;
  return viewer == place.controller && (place.location & (ZONE_ONFIELD | ZONE_REMOVED)) != 0;
}

std::optional<PackedLocation> PlaceInRecord(ByteSpan record) {
  ByteReader reader(record);
  reader.Skip(2 * kWord);  // length and flags
  const PackedLocation place = ReadCardPlace(reader);
  if (!reader.ok()) return std::nullopt;
  return place;
}

}  // namespace vantor
