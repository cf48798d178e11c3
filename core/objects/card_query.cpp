// The record in which a card describes itself to a host.
#include "core/constants/messages.h"
#include "core/objects/card.h"

namespace vantor {
namespace {

// Writes the fields of one record, which must be asked for in the order of their flags.
class QueryWriter {
 public:
  // The record may follow others in the same buffer, so its start is kept for patching the header.
  // The memory is the card's own, held by reference, and so outlives this writer.
  QueryWriter(DuelCard& card, ByteBuffer& out, uint32_t flags, bool use_cache)
      : card_(card), memory_(card.query_memory), out_(out), start_(out.size()), flags_(flags), use_cache_(use_cache) {}

  void Write() {
    // One calculation serves both fields, and is skipped when neither is wanted.
    const AttackDefense values = Wants(QF_ATTACK | QF_DEFENSE) ? card_.CalculateAttackDefense() : AttackDefense();
    const AttackDefense base =
        Wants(QF_BASE_ATTACK | QF_BASE_DEFENSE) ? card_.CalculateBaseAttackDefense() : AttackDefense();
    out_.U32(0).U32(0);  // The length and the flags are known at the end.

    if (Wants(QF_CODE)) out_.U32(card_.profile.code);
    if (Wants(QF_PLACE)) WritePlace();
    Computed(QF_CURRENT_CODE, memory_.code, &DuelCard::GetCode);
    Computed(QF_TYPE, memory_.type, &DuelCard::GetType);
    Computed(QF_LEVEL, memory_.level, &DuelCard::GetLevel);
    Computed(QF_RANK, memory_.rank, &DuelCard::GetRank);
    Computed(QF_ATTRIBUTE, memory_.attribute, &DuelCard::GetAttribute);
    Computed(QF_RACE, memory_.race, &DuelCard::GetRace);
    Cached(QF_ATTACK, memory_.attack, static_cast<uint32_t>(values.attack));
    Cached(QF_DEFENSE, memory_.defense, static_cast<uint32_t>(values.defense));
    Cached(QF_BASE_ATTACK, memory_.base_attack, static_cast<uint32_t>(base.attack));
    Cached(QF_BASE_DEFENSE, memory_.base_defense, static_cast<uint32_t>(base.defense));
    Cached(QF_REASON, memory_.reason, card_.current.reason);
    WriteTies();
    if (Wants(QF_OWNER)) out_.U32(card_.owner);
    Cached(QF_STATUS, memory_.status, card_.status & CSTAT_PUBLIC);
    Computed(QF_LEFT_SCALE, memory_.left_scale, &DuelCard::GetLeftScale);
    Computed(QF_RIGHT_SCALE, memory_.right_scale, &DuelCard::GetRightScale);
    if (Wants(QF_LINK)) WriteLink();

    // The length counts the two header words too: a record with only the code is 12 bytes long.
    out_.PatchU32(start_, static_cast<uint32_t>(out_.size() - start_));
    // Patched last because fields drop their flags on the way. The reader can thus tell from the
    // flags which fields really follow.
    out_.PatchU32(start_ + sizeof(uint32_t), flags_);
  }

 private:
  bool Wants(uint32_t flags) const { return (flags_ & flags) != 0; }
  void Drop(uint32_t flag) { flags_ &= ~flag; }

  // With the cache on, a value equal to the remembered one costs the field its flag and writes
  // nothing: level 4 after 4 is left out, 6 after 4 is written. With it off, the value is still
  // remembered for the next query.
  void Cached(uint32_t flag, uint32_t& remembered, uint32_t value) {
    if (!Wants(flag)) return;
    if (use_cache_ && value == remembered) return Drop(flag);
    remembered = value;
    out_.U32(value);
  }

  // Computing may run scripts, so it happens only on request.
  void Computed(uint32_t flag, uint32_t& remembered, uint32_t (DuelCard::*compute)()) {
    if (Wants(flag)) Cached(flag, remembered, (card_.*compute)());
  }

  void WritePlace() {
    const uint32_t place = card_.GetPackedLocation().Word();
    out_.U32(place);
    // Must run before the cached fields, since a move changes how all of them are treated.
    if (place == memory_.place) return;
    // Clients forget what they knew of a card when it moves.
    memory_ = {.place = place};
    // Clearing the memory is not enough: a value that happens to equal a cleared field would still
    // be taken as known and left out.
    use_cache_ = false;
  }

  void WriteTies() {
    if (Wants(QF_REASON_CARD)) {
      const DuelCard* reason_card = card_.current.reason_card;
      // A missing reason card is written as a default location under a flag that stays set,
      // whereas a missing equip target drops its flag.
      out_.Location(reason_card ? reason_card->GetPackedLocation() : PackedLocation());
    }
    if (!card_.equip_target) Drop(QF_EQUIP_CARD);
    if (Wants(QF_EQUIP_CARD)) out_.Location(card_.equip_target->GetPackedLocation());
    if (Wants(QF_TARGET_CARDS)) {
      // The count precedes the entries, so an empty list is written as a single 0.
      out_.U32(static_cast<uint32_t>(card_.targets.size()));
      for (const DuelCard* target : card_.targets) out_.Location(target->GetPackedLocation());
    }
    if (Wants(QF_OVERLAY_CARDS)) {
      out_.U32(static_cast<uint32_t>(card_.overlay_materials.size()));
      for (const DuelCard* material : card_.overlay_materials) out_.U32(material->profile.code);
    }
    if (Wants(QF_COUNTERS)) {
      out_.U32(static_cast<uint32_t>(card_.counters.size()));
      for (const auto& [type, counts] : card_.counters) out_.U16(type).U16(counts.Total());
    }
  }

  void WriteLink() {
    const uint32_t link = card_.GetLink();
    const uint32_t marker = card_.GetLinkMarker();
    // Rating and markers share one flag, so a change in either writes both.
    if (use_cache_ && link == memory_.link && marker == memory_.link_marker) return Drop(QF_LINK);
    memory_.link = link;
    memory_.link_marker = marker;
    out_.U32(link).U32(marker);
  }

  DuelCard& card_;
  QueryMemory& memory_;
  ByteWriter out_;
  size_t start_;
  uint32_t flags_;
  bool use_cache_;
};

}  // namespace

// The remembered values are updated even without the cache, so a full query also sets what a later
// cached one compares with.
void DuelCard::WriteQuery(ByteBuffer& out, uint32_t flags, bool use_cache) {
  QueryWriter(*this, out, flags, use_cache).Write();
}

}  // namespace vantor
