// F1 to F4 show the local graveyard, banished pile, extra deck and overlay materials; F5 to F8 the opponent's.
#include <iterator>

#include "client/field/input/handlers.h"
#include "host/protocol.h"
#include "shell/client_app.h"

namespace vantor {
namespace {

// In the order of the keys: F1 and F5 take the first entry, F4 and F8 the last.
constexpr uint32_t kKeyLocations[] = {ZONE_GRAVE, ZONE_REMOVED, ZONE_EXTRA, ZONE_OVERLAY};

// Gathers the materials of all the side's monsters into one list, slot by slot; empty slots are
// null and are skipped.
CardViewList MaterialsOf(const FieldView& field, int side) {
  CardViewList materials;
  for (const CardView* host : field.monster_slots[side]) {
    if (host) materials.insert(materials.end(), host->attached_cards.begin(), host->attached_cards.end());
  }
  return materials;
}

}  // namespace

void OnPileKey(FieldView& field, const KeyInput& key) {
  const DuelScreenInfo& screen = client_app->screen_info;
  irr::gui::IGUIWindow* viewer = client_app->prompts.card_view_window;
  // Acts on the release, so holding a key down does not open the viewer repeatedly. An open viewer
  // keeps its list until it is closed.
  if (key.Key < irr::KEY_F1 || key.Key > irr::KEY_F8 || key.PressedDown || viewer->isVisible()) return;
  if (!screen.duel_running || screen.replay_playing || screen.self_slot == SEAT_WATCHER) return;

  const int side = key.Key < irr::KEY_F5 ? kLocalSide : kOpponentSide;
  // F6 is 5 keys after F1, and 5 % 4 = 1 picks ZONE_REMOVED; being past F4, it means the
  // opponent's.
  const uint32_t location = kKeyLocations[(key.Key - irr::KEY_F1) % std::size(kKeyLocations)];
  if (location == ZONE_GRAVE && field.grave_hidden) return;
  // ListPlace gives the materials of a single monster, so the whole side's are collected here
  // instead.
  field.viewer_cards = location == ZONE_OVERLAY ? MaterialsOf(field, side) : ListPlace(field, side, location, 0);
  if (field.viewer_cards.empty()) return;
  viewer->setText(ListTitle(location, field.viewer_cards).c_str());
  field.OpenPileViewer();
}

}  // namespace vantor
