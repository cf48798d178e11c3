/*
 * Compares events, and pairs of effect and event, field by field, with the effect deciding first
 * in a pair.
 */
#include "core/flow/raised_event.h"

#include <tuple>

#include "core/flow/flow_state.h"
#include "core/objects/card.h"
#include "core/objects/effect.h"
#include "core/objects/group.h"

namespace vantor {
namespace {

// Objects stand for their place in the order of creation, never for their address.
auto OrderKey(const RaisedEvent& event) {
  constexpr int64_t kNone = -1;
  return std::tuple(event.card ? event.card->card_id : kNone,
                    event.cards ? static_cast<int64_t>(event.cards->serial) : kNone,
                    event.reason_effect ? event.reason_effect->serial : kNone, event.code, event.value, event.reason,
                    event.event_player, event.reason_player);
}

}  // namespace

// The fields cause, raise and raiser are not compared, so two events that differ in nothing else
// count as equal, and a collection sorted this way keeps them as one entry.
bool CompareKey40(const RaisedEvent& a, const RaisedEvent& b) { return OrderKey(a) < OrderKey(b); }

bool DelayedQuickLess::operator()(const DelayedQuick& a, const DelayedQuick& b) const {
  return a.first != b.first ? EffectSerialLess()(a.first, b.first) : CompareKey40(a.second, b.second);
}

}  // namespace vantor
