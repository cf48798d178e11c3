// The search controls: reading them into a filter, and keeping them consistent with each other.
#include <algorithm>
#include <array>
#include <cwchar>
#include <span>
#include <string>

#include "content/card_database.h"
#include "core/constants/cards.h"
#include "shell/client_app.h"
#include "shell/deck_editor/deck_editor.h"
#include "shell/windows/widget_builder.h"

namespace vantor {
namespace {

// One entry of the sub-type list, named after its one or two type bits.
struct Subtype {
  uint32_t first;
  uint32_t second = 0;
};

// clang-format off
constexpr Subtype kMonsterSubtypes[] = {
    {CTYPE_NORMAL}, {CTYPE_EFFECT}, {CTYPE_FUSION}, {CTYPE_RITUAL}, {CTYPE_SYNCHRO}, {CTYPE_XYZ}, {CTYPE_PENDULUM},
    {CTYPE_LINK}, {CTYPE_SPECIAL_SUMMON}, {CTYPE_NORMAL, CTYPE_TUNER}, {CTYPE_NORMAL, CTYPE_PENDULUM},
    {CTYPE_SYNCHRO, CTYPE_TUNER}, {CTYPE_TUNER}, {CTYPE_DUAL}, {CTYPE_UNION}, {CTYPE_WANDERER}, {CTYPE_FLIP},
    {CTYPE_MIRAGE}};
constexpr Subtype kSpellSubtypes[] = {
    {CTYPE_NORMAL}, {CTYPE_QUICK_PLAY}, {CTYPE_CONTINUOUS}, {CTYPE_RITUAL}, {CTYPE_EQUIP}, {CTYPE_FIELD}};
constexpr Subtype kTrapSubtypes[] = {{CTYPE_NORMAL}, {CTYPE_CONTINUOUS}, {CTYPE_COUNTER}};
// clang-format on

// By button.
constexpr std::array kMarkerBits = {MARKER_TOP_LEFT, MARKER_TOP,         MARKER_TOP_RIGHT, MARKER_LEFT,
                                    MARKER_RIGHT,    MARKER_BOTTOM_LEFT, MARKER_BOTTOM,    MARKER_BOTTOM_RIGHT};

// The "any" entry goes in first, so index 0 always means no particular sub-type. The bits stored
// with an entry are what ChosenBits returns later: the second entry for tuners carries
// CTYPE_MONSTER | CTYPE_TUNER, the field spell CTYPE_SPELL | CTYPE_FIELD, and a normal trap
// CTYPE_TRAP alone.
void FillSubtypes(irr::gui::IGUIComboBox* combo, uint32_t kind_bit, std::span<const Subtype> subtypes) {
  combo->clear();
  AddItem(combo, kTextAnySubtype);
  for (const auto [first, second] : subtypes) {
    std::wstring name = card_database.TypeText(first);
    if (second != 0) name += L"|" + card_database.TypeText(second);
    // A normal spell or trap has no bit but its kind's.
    const uint32_t absent = kind_bit == CTYPE_MONSTER ? 0 : CTYPE_NORMAL;
    AddItem(combo, name, (kind_bit | first | second) & ~absent);
  }
}

// The position in the combo box is cast straight to the enumeration, so the entries must stand in
// the order of KindFilter's values.
KindFilter ChosenKind(const SearchWindows& panel) { return KindFilter{panel.filter_type_combo->getSelected()}; }

uint32_t ChosenBits(const irr::gui::IGUIComboBox* combo) { return combo->getItemData(combo->getSelected()); }

// RunSearch reads these controls even while they are disabled, so FollowKind empties them at every
// change of kind; an attack value left behind would otherwise go into the filter of a spell
// search.
void ClearMonsterControls(const SearchWindows& panel) {
  panel.filter_attribute_combo->setSelected(0);
  panel.filter_race_combo->setSelected(0);
  for (auto* edit :
       {panel.filter_attack_edit, panel.filter_defense_edit, panel.filter_star_edit, panel.filter_scale_edit}) {
    edit->setText(L"");
  }
}

void FollowKind(const SearchWindows& panel) {
  const KindFilter kind = ChosenKind(panel);
  if (kind == KindFilter::kMonster) FillSubtypes(panel.filter_type2_combo, CTYPE_MONSTER, kMonsterSubtypes);
  if (kind == KindFilter::kSpell) FillSubtypes(panel.filter_type2_combo, CTYPE_SPELL, kSpellSubtypes);
  if (kind == KindFilter::kTrap) FillSubtypes(panel.filter_type2_combo, CTYPE_TRAP, kTrapSubtypes);
  // For KindFilter::kAny the list is not refilled and keeps the entries of the last kind, so the
  // selection has to leave the old sub-type here.
  panel.filter_type2_combo->setSelected(0);
  panel.filter_type2_combo->setEnabled(kind != KindFilter::kAny);
  ClearMonsterControls(panel);
  SetEnabled({panel.filter_attribute_combo, panel.filter_race_combo, panel.filter_attack_edit,
              panel.filter_defense_edit, panel.filter_star_edit, panel.filter_scale_edit},
             kind == KindFilter::kMonster);
}

// Switches the defense field off and empties it for a link sub-type, and on again for other
// monsters. The early return matters for spells and traps: their bits lack CTYPE_LINK, so the
// field that FollowKind has disabled would come back on.
void FollowSubtype(const SearchWindows& panel) {
  if (ChosenKind(panel) != KindFilter::kMonster) return;
  const bool has_defense = !(ChosenBits(panel.filter_type2_combo) & CTYPE_LINK);
  panel.filter_defense_edit->setEnabled(has_defense);
  if (!has_defense) panel.filter_defense_edit->setText(L"");
}

uint32_t CheckedCategories(const SearchWindows& panel) {
  uint32_t bits = 0;
  // Check i gives bit i: the first and the fourth together give 1 | 8 = 9. The mask has room for
  // 32 checks.
  for (size_t i = 0; i < panel.category_filter_checks.size(); ++i) {
    if (panel.category_filter_checks[i]->isChecked()) bits |= 1u << i;
  }
  return bits;
}

uint32_t PressedMarkers(const SearchWindows& panel) {
  uint32_t bits = 0;
  // The buttons must stand in the order of kMarkerBits: the one at index 4 gives MARKER_RIGHT.
  for (size_t i = 0; i < kMarkerBits.size(); ++i) {
    if (panel.marker_buttons[i]->isPressed()) bits |= kMarkerBits[i];
  }
  return bits;
}

}  // namespace

void DeckEditor::OnSearchButton(int id) {
  const SearchWindows& panel = app.search;
  // The caller stores the new mask in the filter first, because both ShowFilterMasks and the
  // search read it from there. Ticks that are not confirmed with OK never reach the filter.
  const auto apply_masks = [this](irr::gui::IGUIWindow* window) {
    app.HideWithFade(window);
    ShowFilterMasks();
    AutoSearch();
  };
  switch (id) {
    case GID_SEARCH_START:
      RunSearch();
      // Resetting has to follow the search, which still needs the conditions. The results stay on
      // screen, and so do the keyword, the kind and the sub-type.
      if (!app.config.separate_clear_button) ResetFilters();
      break;
    case GID_FILTER_CLEAR: EmptyResults(); break;
    case GID_CATEGORY_FILTER_OPEN: app.PopupWithFade(panel.category_filter_window); break;
    case GID_MARKER_FILTER_OPEN: app.PopupWithFade(panel.marker_filter_window); break;
    case GID_CATEGORY_FILTER_OK:
      filter.effect_filter = CheckedCategories(panel);
      apply_masks(panel.category_filter_window);
      break;
    case GID_MARKER_FILTER_OK:
      filter.marker_filter = PressedMarkers(panel);
      apply_masks(panel.marker_filter_window);
      break;
  }
}

void DeckEditor::OnSearchCombo(int id) {
  switch (id) {
    case GID_FILTER_TYPE: FollowKind(app.search); break;
    case GID_FILTER_TYPE2: FollowSubtype(app.search); break;
    case GID_FILTER_ATTRIBUTE:
    case GID_FILTER_RACE:
    case GID_FILTER_LIMIT:
    case GID_RESULT_ORDER: break;
    default: return;
  }
  // A combo box that kept the focus would take the wheel from the results.
  app.gui_environment->setFocus(nullptr);
  // A new order needs no new search: the stored matches are sorted again, and the range of the
  // scroll bar is left as it is.
  if (id == GID_RESULT_ORDER) {
    SortResults();
  } else {
    AutoSearch();
  }
}

// A negative limit switches the automatic search off, 0 searches even with an empty keyword, and 2
// waits until the keyword has two characters.
void DeckEditor::AutoSearch() {
  const int32_t shortest = app.config.auto_search_limit;
  if (shortest >= 0 && std::wcslen(app.search.search_keyword_edit->getText()) >= static_cast<size_t>(shortest))
    RunSearch();
}

// Collects the conditions from the controls, except for the category and marker masks, which
// OnSearchButton has already stored. The sorting must come before the scroll bar, which takes its
// range from search_results.
void DeckEditor::RunSearch() {
  if (!card_search) return;
  const SearchWindows& panel = app.search;
  filter.kind_filter = ChosenKind(panel);
  filter.subtype_filter = ChosenBits(panel.filter_type2_combo);
  filter.limit_filter = LimitFilter{panel.filter_limit_combo->getSelected()};
  filter.attribute_filter = ChosenBits(panel.filter_attribute_combo);
  filter.race_filter = ChosenBits(panel.filter_race_combo);
  filter.attack_test = ParseFilterValue(panel.filter_attack_edit->getText());
  filter.defense_test = ParseFilterValue(panel.filter_defense_edit->getText());
  filter.level_test = ParseFilterValue(panel.filter_star_edit->getText());
  filter.scale_test = ParseFilterValue(panel.filter_scale_edit->getText());

  const auto keywords = ParseKeywords(panel.search_keyword_edit->getText(), app.config.search_multiple_keywords);
  matches = card_search->CollectMatches(filter, keywords, *ban_limits);
  SortResults();
  ShowResultScrollBar();
}

void DeckEditor::SortResults() {
  if (!card_search) return;
  // A combo box with nothing selected reports -1, which becomes the first order.
  const ResultOrder order{std::max(app.search.result_order_combo->getSelected(), 0)};
  search_results = card_search->SortResults(matches, order, app.search.search_keyword_edit->getText());
}

void DeckEditor::ShowResultScrollBar() {
  // The size becomes an int before the subtraction, since an unsigned difference would wrap round
  // for a short list. Three results more than fit give a range of 0 to 3.
  const int hidden = std::max(static_cast<int>(search_results.size()) - kVisibleResults, 0);
  app.search.result_scroll->setVisible(hidden > 0);
  app.search.result_scroll->setMax(hidden);
  app.search.result_scroll->setPos(0);
}

void DeckEditor::EmptyResults() {
  app.search.filter_type_combo->setSelected(0);
  // Selecting an entry from code raises no event in Irrlicht, so the dependent controls are
  // brought into line by hand.
  FollowKind(app.search);
  app.search.search_keyword_edit->setText(L"");
  ResetFilters();
  matches.clear();
  search_results.clear();
  ShowResultScrollBar();
}

// Touches neither the keyword nor the kind and sub-type; EmptyResults clears those itself. The
// numeric tests in the filter keep their old values until the next RunSearch reads the emptied
// fields.
void DeckEditor::ResetFilters() {
  ClearMonsterControls(app.search);
  app.search.filter_limit_combo->setSelected(0);
  for (irr::gui::IGUICheckBox* check : app.search.category_filter_checks) check->setChecked(false);
  for (irr::gui::IGUIButton* button : app.search.marker_buttons) button->setPressed(false);
  filter.effect_filter = filter.marker_filter = 0;
  ShowFilterMasks();
}

// A button stays down while its window sets a condition.
void DeckEditor::ShowFilterMasks() {
  app.search.category_filter_open_button->setPressed(filter.effect_filter != 0);
  app.search.marker_filter_open_button->setPressed(filter.marker_filter != 0);
}

}  // namespace vantor
