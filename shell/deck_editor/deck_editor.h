// The deck builder's screen, which also serves for side decking, and the receiver of its events. It edits
// `deck_store.current_deck` in place. Everything here is called with `gui_mutex` held.
#pragma once

#include <irrlicht.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <random>
#include <string_view>

#include "content/ban_list.h"
#include "shell/deck_editor/card_search.h"
#include "shell/deck_editor/deck_grid.h"
#include "shell/deck_editor/deck_library.h"
#include "shell/gui_ids.h"
#include "shell/system_strings.h"

namespace vantor {

class ClientApp;

class DeckEditor : public irr::IEventReceiver {
 public:
  explicit DeckEditor(ClientApp& application);

  // Opens on the deck that the command line names, or else on the one last used.
  void Open();
  void Close();
  // The editor's share of the screen between the duels of a match. The deck must end with the sizes it has now.
  void BeginSideDecking();
  bool OnEvent(const irr::SEvent& event) override;
  // Searches, if the settings ask for a search at every change.
  void AutoSearch();

  DeckGrid Grid() const;
  // The search results, or a part of the deck.
  const DeckList::Cards& CardsShownIn(DeckPart part) const;

  NameList pack_deck_paths;           // of the decks inside content packages
  const BanList::Limits* ban_limits;  // for the copy limit and the limit filter; never null

  Point pointer_pos;  // in pixels
  DeckSpot hover;
  bool is_dragging = false;
  const CardRecord* dragged_card = nullptr;

 private:
  using PartSizes = std::array<size_t, 3>;
  using PartChoices = std::initializer_list<DeckPart>;

  // deck_editor.cpp
  bool IsPopupOpen() const;
  bool IsBlocked(int id) const;
  bool IsReadOnly() const;
  void ShowEditorPanels(bool shown);
  void OnGuiEvent(const irr::SEvent::SGUIEvent& event);
  void OnButton(int id);
  void Ask(GuiId action, std::wstring_view question);
  bool HoldWindowClose();
  void DoOrAskToDropChanges(GuiId action);
  void TakeAnswer(bool yes);
  void DoConfirmed(GuiId action);
  void FinishSideDecking();

  // mouse.cpp
  void OnMouse(const irr::SEvent::SMouseInput& mouse);
  irr::gui::IGUIElement* ElementAtPointer() const;
  bool IsOverBareScreen() const;
  const CardRecord* CardAt(const DeckSpot& spot) const;
  void UpdateHover();
  void ResetPointer();
  bool Insert(DeckPart part, const CardRecord& card, int index = kAtEnd);
  bool AppendToFirst(PartChoices parts, const CardRecord& card);
  bool AppendToOtherSide(DeckPart from, const CardRecord& card);
  void Remove(const DeckSpot& spot);
  void ArmDrag();
  void StartDrag();
  void OnLeftRelease();
  void OnRightRelease();
  void SwapHoveredCard();
  void TakeOrAddHoveredCard();
  void AddCopyOfHoveredCard();
  void OnWheel(float delta);

  // preview.cpp
  void ShowPreview(uint32_t code, float zoom = 1);
  void RescalePreview(float zoom_change, std::optional<Point> anchor = std::nullopt);
  void ClosePreview();
  void ShowPreviewButtons(bool shown);

  // search_panel.cpp
  void OnSearchButton(int id);
  void OnSearchCombo(int id);
  void RunSearch();
  void SortResults();
  void ShowResultScrollBar();
  void EmptyResults();
  void ResetFilters();
  void ShowFilterMasks();

  // deck_files.cpp
  void LoadOpeningDeck();
  void ShowLibrary();
  void RefreshReadOnly();
  void ShowPackScrollBar();
  void OnDeckCombo(GuiId id);
  void OnManagerList(int id);
  void SelectCategory(int index);
  void SelectDeck(int index);
  void Report(FileResult result, SystemStringId failure);
  void ReportSave(FileResult result);
  void AskToDeleteDeck();
  void DeleteDeck();
  void OpenManageWindow();
  void AskForManagerInput(GuiId action);
  void TakeManagerInput(bool confirmed);

  ClientApp& app;
  DeckLibrary library;
  GuiId pending_action = GID_NONE;  // waits for the query or for the manager's input window
  PartSizes side_start_sizes{};
  std::mt19937 shuffle_engine;

  uint32_t hover_code = 0;
  bool drag_armed = false;  // the left button went down on `dragged_card`, and the next movement lifts it
  DeckSpot drag_source;

  uint32_t preview_code = 0;
  float preview_zoom = 1;

  std::optional<CardSearch> card_search;  // prepared when the screen first opens, as all cards are loaded by then
  SearchFilter filter;
  CardSearch::Matches matches;
  DeckList::Cards search_results;
};

}  // namespace vantor
