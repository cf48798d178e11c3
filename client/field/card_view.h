// The client's picture of one card on the duel screen: what is known about it, where it lies, how it is linked to other
// cards, and how it is drawn and moved.
#pragma once

#include <irrlicht.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace vantor {

class CardView;
class FieldModel;

using CardViewList = std::vector<CardView*>;
using CardViewSet = std::set<CardView*, std::less<>>;

// Displayed sides. Core players are mapped to them before they touch the field model.
inline constexpr int kLocalSide = 0;
inline constexpr int kOpponentSide = 1;
inline constexpr int kNoSide = 2;
inline constexpr int kSides[] = {kLocalSide, kOpponentSide};

// What is not a side stays as it is.
constexpr int OtherSide(int side) { return side == kLocalSide || side == kOpponentSide ? 1 - side : side; }

// The commands a card offers in the open prompt, one button of the command menu each.
enum CommandFlag : uint32_t {
  CMD_ACTIVATE = 0x1,
  CMD_SUMMON = 0x2,
  CMD_SPSUMMON = 0x4,
  CMD_MSET = 0x8,
  CMD_SSET = 0x10,
  CMD_REPOS = 0x20,
  CMD_ATTACK = 0x40,
  CMD_LIST = 0x80,
  CMD_PILE_ACTIVATE = 0x100,
  CMD_ACTIVATE_ALT = 0x200,
};

// The part of a card that is forgotten when the card becomes hidden.
struct CardViewInfo {
  uint32_t current_code = 0;
  uint32_t type = 0;
  uint32_t level = 0;
  uint32_t rank = 0;
  uint32_t link_rating = 0;
  uint32_t attribute = 0;
  uint32_t race = 0;
  int32_t attack = 0;  // Negative values are shown as "?".
  int32_t defense = 0;
  int32_t base_attack = 0;
  int32_t base_defense = 0;
  uint32_t left_scale = 0;
  uint32_t right_scale = 0;
  uint32_t link_marker = 0;
  uint32_t status = 0;
  std::map<int32_t, int32_t> counter_table;  // Counter type to count.
  // Each kind of counter is a line of the card's tip, built again at every frame while the pointer rests on the card. A
  // card carries a kind or two; those past this many are left out.
  static constexpr size_t kMostCounterKinds = 16;
  // Where the count of a kind goes, or null when the card already holds as many other kinds as it may.
  int32_t* CounterCount(int32_t type) {
    if (counter_table.size() >= kMostCounterKinds && !counter_table.contains(type)) return nullptr;
    return &counter_table[type];
  }

  std::wstring attack_text;
  std::wstring defense_text;
  std::wstring level_text;
  std::wstring link_text;
  std::wstring left_scale_text;
  std::wstring right_scale_text;
};

// Made by FieldModel::NewCard and destroyed by FieldModel::DeleteCard; every pointer to one is borrowed.
class CardView : public CardViewInfo {
 public:
  static constexpr int kOpaque = 255;

  explicit CardView(FieldModel& field) : field_(field) {}
  CardView(const CardView&) = delete;
  CardView& operator=(const CardView&) = delete;
  ~CardView() { ReleaseLinks(); }

  bool IsFaceUp() const;
  bool IsFaceDown() const;
  // The host of an overlay material that has one, else the card itself: whose place stands for this card's.
  const CardView& Holder() const { return overlay_host ? *overlay_host : *this; }
  // The side whose card back it has.
  int BackSide() const { return controller == kOpponentSide ? kOpponentSide : kLocalSide; }

  // A hand card lies face up exactly when its code is known, so it turns when the code changes.
  void AssignCode(uint32_t new_code);
  void ResetInfo() { static_cast<CardViewInfo&>(*this) = {}; }
  // Whether the body of a query record (what follows its length) holds every field that its flag word announces.
  static bool IsWholeQuery(std::span<const uint8_t> body);
  // Applies a body for which IsWholeQuery holds.
  void ApplyQuery(std::span<const uint8_t> body);

  // Links are kept on both cards; change them only through these and FieldModel's material operations.
  void EquipTo(CardView& host);
  void Unequip();  // Also clears the former host's equip mark.
  void LinkTarget(CardView& target);
  void UnlinkTarget(CardView& target);
  void DropTargetLinks();
  void ReleaseLinks();

  // Starts a move by the given steps per frame, wherever that leads.
  void StartMove(const irr::core::vector3df& place_per_frame, const irr::core::vector3df& turn_per_frame, int frames);
  // Advances the running move or fade by one drawn frame.
  void StepAnimation();
  void RebuildMatrix();

  irr::core::matrix4 world_matrix;
  irr::core::vector3df place_xyz;
  irr::core::vector3df turn_xyz;  // Radians.
  irr::core::vector3df place_step;
  irr::core::vector3df turn_step;
  int alpha = kOpaque;
  int alpha_step = 0;
  int alpha_target = kOpaque;
  int anim_frames_left = 0;
  bool moving = false;
  bool fading = false;

  bool hovered = false;
  bool pickable = false;
  bool picked = false;
  bool equip_mark = false;
  bool target_mark = false;
  bool chain_target_mark = false;
  bool highlighted = false;
  bool shown_reversed = false;  // A deck card that lies the other way up from the rest of its deck.

  uint32_t code = 0;             // 0 while hidden from this client.
  uint32_t activation_code = 0;  // Shown for an activation offered through the activation marker.
  uint32_t reason = 0;
  uint8_t hint_kind = 0;
  int32_t hint_value = 0;
  std::map<int32_t, int32_t> desc_hints;  // Description id to the number of times it was added.
  // Each hint is a line of the card's tip, which is built again at every frame while the pointer rests on the card. A
  // card carries one or two at a time; those past this many are left out.
  static constexpr size_t kMostDescriptionHints = 16;

  int owner = kNoSide;
  int controller = kNoSide;
  uint32_t location = 0;
  // Index in the container, or under the host for an overlay material.
  int Sequence() const;
  // For a card whose controller and location are set.
  void SetSequence(int sequence);
  uint32_t position = 0;

  int pick_index = 0;       // Position in the open prompt's own list.
  uint32_t pick_value = 0;  // Two 16-bit values: see PickValue.
  uint32_t command_flags = 0;

  CardView* overlay_host = nullptr;  // Null also for a material whose host has left the duel.
  CardViewList attached_cards;
  CardView* equip_host = nullptr;
  CardViewSet equipped_cards;
  CardViewSet targets;
  CardViewSet targeted_by;

 private:
  friend class FieldModel;

  void LeaveHost();

  FieldModel& field_;
  // The sequence, plus the base of the pile or hand that the card lies in (FieldModel::SequenceBase).
  int sequence_key_ = 0;
};

}  // namespace vantor
