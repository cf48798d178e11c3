// The client's model of the duel field: the cards of both sides, the chain, the open prompt's lists and what the
// pointer is over. It knows no window; FieldView adds those. Every thread holds `gui_mutex` while it uses the model.
#pragma once

#include <irrlicht.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "client/field/card_view.h"
#include "core/constants/cards.h"

namespace vantor {

struct DuelScreenInfo;

// The locations that have a container on each side.
inline constexpr uint32_t kContainerLocations[] = {ZONE_DECK,  ZONE_HAND,    ZONE_MONSTER, ZONE_SPELL,
                                                   ZONE_GRAVE, ZONE_REMOVED, ZONE_EXTRA};
inline constexpr uint32_t kPileLocations = ZONE_DECK | ZONE_GRAVE | ZONE_REMOVED | ZONE_EXTRA;
// How far each card of a pile lies above the one before.
inline constexpr float kCardThickness = 0.01f;
// The `hover_location` of the area in the middle of the field that offers activations apart from their cards.
inline constexpr uint32_t kMarkerLocation = 0x8000;
// The player hint that forbids the local side to look through the graveyards.
inline constexpr int32_t kGraveHiddenHint = 38723936;

struct ClientChainEntry {
  bool Targets(const CardView& target) const { return targets.contains(&target); }

  irr::core::vector3df mark_pos;
  CardView* card = nullptr;  // Null once the card has left the duel.
  uint32_t code = 0;
  uint32_t description = 0;
  int controller = kLocalSide;
  uint32_t location = 0;
  int sequence = 0;
  bool solved = false;
  CardViewSet targets;
};

enum class ActivationKind : uint8_t { kPlain = 0, kMarker = 1, kAlternative = 2 };

// One effect that the open prompt offers to activate.
struct Activation {
  CardView* card = nullptr;
  uint32_t description = 0;
  ActivationKind kind = ActivationKind::kPlain;
};

// Indexes of `pile_marks`.
enum PileMark {
  kMarkGrave,
  kMarkBanished,
  kMarkDeck,
  kMarkExtra,
  kMarkPendulum,  // Plus the displayed side.
  kMarkActivationMarker = kMarkPendulum + 2,
  kPileMarkCount,
};

// What the open command menu or card picker serves.
enum CommandMode { CMDM_CARD = 0, CMDM_PILE = 1, CMDM_SPSUMMON_PICK = 4, CMDM_LIST_VIEW = 0x80, CMDM_MARKER = 0x100 };

// What a prompt handler fills and the player's input works on.
struct PromptState {
  // Command and chain prompts, in message order: replies are indexes into these.
  CardViewList summon_list;
  CardViewList spsummon_list;
  CardViewList mset_list;
  CardViewList sset_list;
  CardViewList reposition_list;
  CardViewList attack_list;
  std::vector<Activation> activate_list;
  CardViewList marker_activations;
  std::array<bool, kPileMarkCount> pile_marks{};
  bool chain_forced = false;
  CommandMode command_mode = CMDM_CARD;
  bool continuous_pick = false;  // The picker lists the marker's activations instead of places.

  std::vector<uint32_t> option_list;  // Description ids.
  std::vector<int> option_sources;    // For a choice among activations: each option's index in `activate_list`.
  size_t option_cursor = 0;
  CardView* prompt_card = nullptr;  // Highlighted while a yes/no question about it stands.

  CardViewList pickable_cards;
  CardViewList picked_cards;  // In the order chosen, the forced ones first.
  CardViewList sum_candidates;
  CardViewList addable_cards;
  std::vector<int> sort_numbers;  // Ordering prompt: one per pickable card, 0 while it has none.
  int pick_min = 0;               // Ordering prompt: numbers given. Zone prompt: zones still to choose.
  int pick_max = 0;
  int forced_pick_count = 0;
  int32_t sum_target = 0;
  int sum_mode = 0;  // 0: exactly the target, else at least the target.
  bool pick_cancelable = false;
  bool pick_in_window = false;
  bool ready_to_confirm = false;
  int counters_left = 0;
  int counter_type = 0;

  // Zone masks hold the local side in their low half.
  uint32_t selectable_zones = 0;
  uint32_t picked_zones = 0;

  int declare_count = 0;
  std::vector<uint32_t> announce_program;
  std::vector<uint32_t> declarable_codes;  // One per line of the list box.
};

// What the pointer is over and what it last clicked.
struct PointerState {
  int hover_controller = kLocalSide;
  uint32_t hover_location = 0;  // 0: nothing.
  int hover_sequence = 0;
  int click_controller = kLocalSide;
  uint32_t click_location = 0;
  int click_sequence = 0;
  CardView* hovered_card = nullptr;
  CardView* clicked_card = nullptr;
  CardView* menu_card = nullptr;
  // The card whose tip stands beside the pointer, and where the pointer stood: the tip follows the card's changes.
  CardView* tipped_card = nullptr;
  // Where the tipped card lay when the pointer came to it: a move takes the tip away with it.
  int tipped_controller = 0;
  uint32_t tipped_location = 0;
  irr::core::vector2di tip_pointer;
  // The button of the left panel whose tip stands beside the pointer: the tip goes with the button.
  const irr::gui::IGUIElement* tipped_button = nullptr;
  CardViewList viewer_cards;
  // The window last popped up. While it is visible the field takes no clicks.
  irr::gui::IGUIElement* modal_window = nullptr;
};

class FieldModel : public PromptState, public PointerState {
 public:
  explicit FieldModel(DuelScreenInfo& screen_info);
  FieldModel(const FieldModel&) = delete;
  FieldModel& operator=(const FieldModel&) = delete;

  // Ownership. The model owns every card view from NewCard to DeleteCard or ResetField.
  // A duel of four players holds a few hundred cards, tokens and all, but a puzzle may lay as many as the core's cap of
  // 5,000 allows, and the counters of its piles must show them all. Every move and frame walks a pile, so no card comes
  // into a field that holds more: NewCard gives null.
  static constexpr size_t kMostCards = 5'000;
  CardView* NewCard();
  bool IsFull() const { return cards_.size() >= kMostCards; }
  // Whether `added` cards more would fit.
  bool HasRoomFor(size_t added) const { return added <= kMostCards - std::min(cards_.size(), kMostCards); }
  // Takes the card out of its container, forgets it in every list, link and chain entry, and destroys it.
  void DeleteCard(CardView& card);
  void ResetField();
  void SetupPiles(int side, int deck_count, int extra_count);

  // Containers. Any side, location, sequence or index may be passed: what does not exist gives null or false.
  CardViewList* Container(int side, uint32_t location);
  const CardViewList* Container(int side, uint32_t location) const;
  int CardCount(int side, uint32_t location) const;  // Of a pile or a hand.
  // With ZONE_OVERLAY in `location`: the material at `overlay_index` under the card there.
  CardView* FindCard(int side, uint32_t location, int sequence, int overlay_index = 0) const;
  // The same for a place as a message names it: by core player, the position byte being a material's index.
  CardView* FindPlayerCard(int player, uint32_t location, int sequence, int overlay_index = 0) const;
  bool CanInsert(int side, uint32_t location, int sequence) const;  // A pile, a hand or an empty slot.
  // Puts a card that lies in no container into one. Changes nothing unless CanInsert.
  bool InsertCard(CardView& card, int side, uint32_t location, int sequence);
  CardView* TakeCard(int side, uint32_t location, int sequence);
  // A card of a pile or a hand keeps its sequence plus its container's base. A card that joins or leaves a container
  // nearer its bottom moves the base and the numbers of the cards below it, one nearer the top those of the cards
  // above, so that a pile of thousands moved card by card from either end costs no renumbering. Zero elsewhere.
  int SequenceBase(int side, uint32_t location) const;
  // Numbers a container's cards afresh from the bottom, for one that was filled or exchanged whole.
  void RenumberContainer(int side, uint32_t location);
  // Puts a card that lies in no container under `host`, and into `overlay_pool`.
  void AttachMaterial(CardView& host, CardView& material);
  // Leaves the material in no container; its host's other materials close the gap.
  void DetachMaterial(CardView& material);
  void SwapSides();

  // Query records, each starting with its length. False, with nothing changed, when one is cut short.
  bool ApplyCardQuery(int side, uint32_t location, int sequence, std::span<const uint8_t> record);
  bool ApplyZoneQuery(int side, uint32_t location, std::span<const uint8_t> records);

  // Placement.
  int Layout() const;  // The layout index of FieldGeometry for the duel's rule.
  // Stands the card at its place at once.
  void PlaceCard(CardView& card) const;
  void RelayoutAll();
  // For a screen that catches up: every card is laid out once, before the next frame or the next message that is
  // animated, however many messages move cards before that.
  void RelayoutBeforeNextFrame() { relayout_pending_ = true; }
  void RelayoutIfPending();
  void AnimateMove(CardView& card, int frames) const;
  static void AnimateFade(CardView& card, int alpha, int frames);
  irr::core::vector3df LocateChainMark(int side, uint32_t location, int sequence) const;
  // Sets the hover place to what lies at a point of the 1024 x 640 base layout.
  void PickZoneAt(int x, int y);

  // Marks and selections.
  void ResetCommandLists();
  void ResetChainMarks();
  void ResetSelectMarks();
  void MarkRelations(const CardView& card, bool marked);
  bool SelectListLess(const CardView& a, const CardView& b) const;
  void SortCardPointers(CardViewList& cards) const;  // By SelectListLess.
  // Whether the picked cards satisfy the prompt. Both leave the cards worth adding in `addable_cards` and
  // `pickable_cards`.
  bool EvaluateSumPick();
  bool RefreshTributePick();

  // Per displayed side. A card's `sequence` is its index: piles run bottom to top, empty slots are null.
  std::array<CardViewList, 2> deck_pile;
  std::array<CardViewList, 2> hand_row;
  std::array<CardViewList, 2> monster_slots;
  std::array<CardViewList, 2> spell_slots;
  std::array<CardViewList, 2> grave_pile;
  std::array<CardViewList, 2> banish_pile;
  std::array<CardViewList, 2> extra_pile;  // The face-up cards lie on top.
  std::array<int, 2> extra_face_up_count{};
  std::array<std::map<int32_t, int32_t>, 2> player_desc_hints;
  CardViewList overlay_pool;  // Every overlay material of both sides.

  std::vector<ClientChainEntry> chain_entries;
  ClientChainEntry pending_chain_entry;
  bool chain_just_added = false;
  CardView* attacker_card = nullptr;
  CardView* attacked_card = nullptr;
  uint32_t disabled_zones = 0;
  bool deck_top_shown = false;  // The decks are turned over.
  bool grave_hidden = false;

 private:
  friend class CardView;

  void ForgetCard(CardView* card);
  int* BaseOf(int side, uint32_t location);
  // After `card` came into `side`'s container at `index`, or the card at `index` left it.
  void NumberJoined(CardViewList& cards, int side, uint32_t location, int index);
  void NumberLeft(CardViewList& cards, int side, uint32_t location, int index);
  int SideOf(int player) const;  // kNoSide for what is not a player.
  void SwapPlayerHints();

  DuelScreenInfo& screen_;
  bool relayout_pending_ = false;
  // Of the deck, hand, graveyard, banished pile and extra deck of each side.
  std::array<std::array<int, 5>, 2> sequence_bases_{};
  std::unordered_map<const CardView*, std::unique_ptr<CardView>> cards_;
};

}  // namespace vantor
